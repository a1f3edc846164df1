// The emulated "WNASPI32.DLL": adapter inquiry, device type query and SCSI command
// execution with completion posted to an event.

#include <algorithm>

#include "imagedrive/MachineImpl.h"
#include "platform/WireAddress.h"

namespace deck::emu {

namespace {

constexpr std::uint8_t kCmdHaInquiry = 0x00, kCmdGetDevType = 0x01, kCmdExecScsi = 0x02;
constexpr std::uint8_t kPending = 0x00, kComplete = 0x01, kError = 0x04, kInvalidCmd = 0x80, kInvalidHa = 0x81,
                       kNoDevice = 0x82, kInvalidSrb = 0xE0, kNoAdapters = 0xE8;
constexpr std::uint8_t kFlagEventNotify = 0x40;
constexpr std::uint8_t kHaTimeout = 0x09, kHaSelectionTimeout = 0x11, kHaBusFree = 0x13;

void PutPadded(std::uint8_t* p, const std::string& s, std::size_t width) {
  std::memset(p, ' ', width);
  std::memcpy(p, s.data(), std::min(s.size(), width));
}

int AdapterCount(const Machine::Impl& m) { return m.d.wine ? 0 : static_cast<int>(m.d.adapters.size()); }

// A target the ASPI manager can see at (adapter, id, lun), -1 when none.
int AspiTarget(const Machine::Impl& m, int ha, int id, int lun) {
  int t = m.FindTarget(ha, id, lun);
  if (t < 0 || !m.d.targets[t].visibleToAspi) return -1;
  return t;
}

std::uint32_t SendCommand(Machine::Impl& m, std::uintptr_t arg) {
  auto* b = reinterpret_cast<std::uint8_t*>(arg);
  if (!b) return kInvalidSrb;
  Lock g(m.lock);
  const std::uint8_t ha = b[2];
  switch (b[0]) {
    case kCmdHaInquiry: {
      if (ha >= AdapterCount(m) && !(ha == 0 && AdapterCount(m) == 0)) return b[1] = kInvalidHa;
      b[8] = static_cast<std::uint8_t>(AdapterCount(m));
      if (AdapterCount(m) == 0) return b[1] = kComplete;  // the count alone
      const AdapterDesc& a = m.d.adapters[ha];
      b[9] = a.scsiId;
      PutPadded(b + 10, a.managerId, 16);
      // The identifier is NUL padded: the supervisor's adapter names compare with it
      // terminator included.
      std::memset(b + 26, 0, 16);
      std::memcpy(b + 26, a.identifier.data(), std::min<std::size_t>(a.identifier.size(), 16));
      std::memset(b + 42, 0, 16);
      b[42] = 0x03;  // buffer alignment: dwords
      b[45] = a.targetCount;
      PutLe32(b + 46, 0x10000);  // maximum transfer length
      return b[1] = kComplete;
    }
    case kCmdGetDevType: {
      if (ha >= AdapterCount(m)) return b[1] = kInvalidHa;
      int t = AspiTarget(m, ha, b[8], b[9]);
      if (t < 0) return b[1] = kNoDevice;
      std::vector<std::uint8_t> inq = m.Inquiry(t);
      if (inq.empty()) return b[1] = kNoDevice;
      b[10] = inq[0] & 0x1F;
      return b[1] = kComplete;
    }
    case kCmdExecScsi: {
      if (ha >= AdapterCount(m)) return b[1] = kInvalidHa;
      std::uint8_t cdbLength = b[21];
      if (cdbLength == 0 || cdbLength > 16) return b[1] = kInvalidSrb;
      b[1] = kPending;
      b[22] = b[23] = 0;
      Handle event = GetLe32(b + 24);
      bool notify = (b[3] & kFlagEventNotify) && event;
      if (m.d.aspiCompletesLater && notify) {
        m.pendingAspi.push_back(Machine::Impl::PendingAspi{b, event});
        return kPending;
      }
      m.RunAspiExecute(b);
      if (notify) m.host.SignalEvent(event);
      return b[1];
    }
    default:
      return b[1] = kInvalidCmd;
  }
}

}  // namespace

void Machine::Impl::RunAspiExecute(std::uint8_t* b) {
  int t = AspiTarget(*this, b[2], b[8], b[9]);
  if (t < 0) {
    b[22] = kHaSelectionTimeout;
    b[1] = kError;
    return;
  }
  std::uint32_t length = GetLe32(b + 12);
  auto* data = static_cast<std::uint8_t*>(FromWireAddress(GetLe32(b + 16)));
  if (length && !data) {
    b[1] = kInvalidSrb;
    return;
  }
  DataDir dir = (b[3] & 0x08) ? DataDir::In : (b[3] & 0x10) ? DataDir::Out : DataDir::None;
  if (dir == DataDir::None && length) dir = DataDir::In;
  TargetReply r = Execute(t, b + 48, b[21], data, length, dir);
  if (!r.answered || r.transportFailure) {
    b[22] = r.answered ? kHaBusFree : kHaTimeout;
    b[1] = kError;
    return;
  }
  b[23] = r.status;
  if (r.status == 0) {
    b[1] = kComplete;
    return;
  }
  if (r.status == 0x02) {
    std::size_t n = std::min<std::size_t>(b[20], r.sense.size());
    std::memcpy(b + 64, r.sense.data(), n);
  }
  b[1] = kError;
}

void AspiExports(Machine::Impl& m, std::vector<LibraryExport>& out) {
  out.push_back(LibraryExport{"GetASPI32SupportInfo", CallConv::Cdecl, 0, [&m](const std::uintptr_t*) -> std::uint32_t {
                                int n = AdapterCount(m);
                                // Wine answers "completed, no adapters"; a real manager without one says so.
                                if (n == 0 && !m.d.wine) return kNoAdapters << 8;
                                return (kComplete << 8) | static_cast<std::uint32_t>(n);
                              }});
  out.push_back(LibraryExport{"SendASPI32Command", CallConv::Cdecl, 1,
                              [&m](const std::uintptr_t* a) { return SendCommand(m, a[0]); }});
  out.push_back(LibraryExport{"GetASPI32DLLVersion", CallConv::Cdecl, 0,
                              [](const std::uintptr_t*) -> std::uint32_t { return 0x00000004u; }});
}

}  // namespace deck::emu
