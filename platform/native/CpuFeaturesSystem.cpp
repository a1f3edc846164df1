#include "platform/CpuFeatures.h"

namespace deck {

// Every system the host build runs on saves the SSE state of its threads.
bool SystemKeepsSseState() { return true; }

}  // namespace deck
