#pragma once
// Inside of the emulated machine: the device files and libraries it serves. Not for
// callers above the seam; tests reach all of it through System.

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "imagedrive/Machine.h"
#include "platform/ByteOrder.h"
#include "platform/Thread.h"

namespace deck::emu {

// Sense key, ASC and ASCQ of a reply (0 when the command was good).
struct SenseCode {
  std::uint8_t key = 0, asc = 0, ascq = 0;
};
inline SenseCode SenseOf(const TargetReply& r) {
  if (r.status != 0x02) return {};
  return SenseCode{static_cast<std::uint8_t>(r.sense[2] & 0x0F), r.sense[12], r.sense[13]};
}

struct Machine::Impl {
  Impl(const MachineDescription& d, MachineHost& host, MachineExtras* extras);
  ~Impl();

  std::unique_ptr<DeviceFile> OpenDevice(const std::string& name, std::uint32_t access, std::uint32_t share,
                                         std::uint32_t disposition, std::uint32_t flags, std::uint32_t& error);
  bool LoadLibrary(const std::string& name, std::vector<LibraryExport>& exports);
  void CompletePending(Handle event);

  // One command block to a target of the description; serialised per machine.
  TargetReply Execute(int target, const std::uint8_t* cdb, std::size_t cdbLength, std::uint8_t* data,
                      std::uint32_t length, DataDir dir);
  // The 36-byte INQUIRY of a target, empty when it does not answer.
  std::vector<std::uint8_t> Inquiry(int target);
  int FindTarget(int adapter, int id, int lun) const;
  int CdRomNumber(int target) const;     // N of "CdRomN", -1 for other kinds
  int DiskNumber(int target) const;      // N of "PhysicalDriveN", -1 for other kinds
  bool Win9x() const { return d.family == Family::Win9x; }

  // The class driver's media change count of each target (survives closing the handle).
  std::map<int, std::uint32_t> changeCounts;

  // ASPI commands posted for later completion (aspiCompletesLater).
  struct PendingAspi {
    std::uint8_t* block;
    Handle event;
  };
  std::deque<PendingAspi> pendingAspi;
  void RunAspiExecute(std::uint8_t* block);

  // The vendor library's state of each drive letter.
  struct VendorState {
    std::uint32_t lastStart = 0, lastEnd = 0;
    std::uint16_t lastResult = 0;
  };
  std::map<char, VendorState> vendorState;
  std::uint16_t vendorLastResult = 0;

  const MachineDescription& d;
  MachineHost& host;
  MachineExtras* extras;
  Mutex lock;
  std::vector<std::vector<std::uint8_t>> inquiryCache;  // per target, filled on first use
  std::vector<bool> inquiryKnown;
};

// Device files, each in its own file.
std::unique_ptr<DeviceFile> MakeScsiPortDevice(Machine::Impl& m, int port, std::uint32_t access);
// A CD-ROM or disk target opened as "\\.\CdRomN", "\\.\PhysicalDriveN" or "\\.\X:";
// target -1 for a letter without a SCSI target (a plain fixed or removable disk).
std::unique_ptr<DeviceFile> MakeClassDevice(Machine::Impl& m, int target, char letter, std::uint32_t access);
void AspiExports(Machine::Impl& m, std::vector<LibraryExport>& out);

// The pass-through request: shared by the port, class and letter devices.
SysResult ServePassThrough(Machine::Impl& m, int target, bool writable, const void* in, std::uint32_t inSize,
                           void* out, std::uint32_t outSize);

}  // namespace deck::emu
