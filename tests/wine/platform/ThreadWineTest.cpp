// The Win32 thread, critical-section and event implementation.
#include "native/platform/ThreadCases.h"
