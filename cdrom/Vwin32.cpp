#include "cdrom/Vwin32.h"

#include "platform/ByteOrder.h"

namespace deck {

Vwin32::Vwin32(Uses sys) : sys_(sys) {
  OpenResult r = sys_.files.OpenFile(kVwin32Path, win::kGenericRead, win::kFileShareRead | win::kFileShareWrite,
                               win::kOpenExisting, 0);
  if (r.ok()) handle_ = r.handle;
}

Vwin32::~Vwin32() {
  if (handle_ != kInvalidHandle) sys_.files.Close(handle_);
}

bool Vwin32::Call(std::uint32_t code, Vwin32Registers& regs) {
  if (handle_ == kInvalidHandle) return false;
  regs.flags = kCarryFlag;  // left set by a call that never reached DOS
  std::uint8_t b[28];
  const std::uint32_t in[7] = {regs.ebx, regs.edx, regs.ecx, regs.eax, regs.edi, regs.esi, regs.flags};
  for (int i = 0; i < 7; ++i) PutLe32(b + 4 * i, in[i]);
  SysResult r = sys_.devices.IoControl(handle_, code, b, sizeof b, b, sizeof b);
  std::uint32_t* outRegs[7] = {&regs.ebx, &regs.edx, &regs.ecx, &regs.eax, &regs.edi, &regs.esi, &regs.flags};
  for (int i = 0; i < 7; ++i) *outRegs[i] = GetLe32(b + 4 * i);
  return r.ok && (regs.flags & kCarryFlag) == 0;
}

}  // namespace deck
