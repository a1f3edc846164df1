#pragma once
// "\\.\vwin32" on the 95/98 family: DOS requests carried in a register block.

#include <cstdint>

#include "platform/Roles.h"

namespace deck {

inline constexpr const char* kVwin32Path = "\\\\.\\vwin32";
inline constexpr std::uint32_t kVwin32DosIoctl = 1;   // int 21h function 44xxh
inline constexpr std::uint32_t kVwin32DriveInfo = 6;  // int 21h function 73xxh
inline constexpr std::uint32_t kCarryFlag = 1;

struct Vwin32Registers {
  std::uint32_t ebx = 0, edx = 0, ecx = 0, eax = 0, edi = 0, esi = 0, flags = 0;
};

class Vwin32 {
 public:
  using Uses = Roles<Files, Devices>;
  explicit Vwin32(Uses sys);
  ~Vwin32();
  Vwin32(const Vwin32&) = delete;
  Vwin32& operator=(const Vwin32&) = delete;

  bool IsOpen() const { return handle_ != kInvalidHandle; }
  // Sets the carry before the call; false when the call fails or the carry comes back
  // set. regs holds the registers as returned in either case.
  bool Call(std::uint32_t code, Vwin32Registers& regs);

 private:
  Uses sys_;
  Handle handle_ = kInvalidHandle;
};

}  // namespace deck
