#pragma once
// The system's own words for an error number of the seam (a Windows error code on every
// build), for messages that name what went wrong: the system's message table on Windows,
// the C library's text for the matching errno natively.

#include <cstdint>
#include <string>

namespace deck {

// The system's message without its trailing line break, in the host's text form (code page
// 932 bytes on Windows); "error N" when the system has no words for it.
std::string SystemErrorText(std::uint32_t error);

}  // namespace deck
