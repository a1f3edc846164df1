#include "native/platform/ThreadCases.h"
