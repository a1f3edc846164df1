/*
 * Resolves names to emulated device files and libraries, and runs commands on the targets behind
 * them. A name is folded first, then matched against ports, CD-ROM and disk numbers and drive
 * letters; the match decides which device file is made. Execute holds the machine's lock, so it
 * runs one command at a time across all targets, and the inquiry cache and the pending ASPI list
 * are used here under that same lock. On the 95/98 family the extras resolve device names instead.
 */
#include <algorithm>
#include <cstdio>
#include <limits>

#include "imagedrive/Paths.h"
#include "imagedrive/MachineImpl.h"

namespace deck::emu {

Machine::Impl::Impl(const MachineDescription& desc, MachineHost& h, MachineExtras* x)
    : d(desc), host(h), extras(x), inquiryCache(desc.targets.size()), inquiryKnown(desc.targets.size(), false) {}

Machine::Impl::~Impl() = default;

TargetReply Machine::Impl::Execute(int target, const std::uint8_t* cdb, std::size_t cdbLength, std::uint8_t* data,
                                   std::uint32_t length, DataDir dir) {
  Lock g(lock);
  return d.targets[target].target->Execute(cdb, cdbLength, data, length, dir);
}

std::vector<std::uint8_t> Machine::Impl::Inquiry(int target) {
  // Execute takes the same lock again below, so it has to be one that a thread may hold twice.
  Lock g(lock);
  if (!inquiryKnown[target]) {
    std::uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
    std::vector<std::uint8_t> reply(36);
    TargetReply r = Execute(target, cdb, 6, reply.data(), 36, DataDir::In);
    if (r.answered && !r.transportFailure && r.status == 0) {
      // A short answer is cut to what arrived, but not below 5 bytes: 2 transferred bytes leave a
      // 5-byte reply whose rest was zeroed beforehand. Until an inquiry succeeds, callers get an
      // empty vector.
      reply.resize(std::max<std::uint32_t>(r.transferred, 5));
      inquiryCache[target] = reply;
      inquiryKnown[target] = true;  // a drive that did not answer is asked again next time
    }
  }
  return inquiryCache[target];
}

int Machine::Impl::FindTarget(int adapter, int id, int lun) const {
  for (std::size_t i = 0; i < d.targets.size(); ++i) {
    const TargetDesc& t = d.targets[i];
    if (t.adapter == adapter && t.targetId == id && t.lun == lun) return static_cast<int>(i);
  }
  return -1;
}

namespace {
int NumberOf(const MachineDescription& d, int target, TargetKind kind) {
  if (d.targets[target].kind != kind) return -1;
  if (d.targets[target].deviceNumber >= 0) return d.targets[target].deviceNumber;
  // Targets without a number of their own count up from 0 among themselves: CD-ROMs given as -1,
  // 3, -1 become 0, 3 and 1.
  int n = 0;
  for (int i = 0; i < target; ++i)
    if (d.targets[i].kind == kind && d.targets[i].deviceNumber < 0) ++n;
  return n;
}

// A device number as the name spells it; a number too large for any device (it would
// overflow an int) names none.
bool ParseNumber(const std::string& s, std::size_t from, std::size_t stopBefore, int& n) {
  if (from >= stopBefore) return false;
  n = 0;
  for (std::size_t i = from; i < stopBefore; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    // With a 32-bit int the bound is 214748363, which one more digit turns into at most
    // 2147483639. A larger n is refused before it is multiplied, even where the next digit might
    // have fitted.
    if (n > (std::numeric_limits<int>::max() - 9) / 10) return false;
    n = n * 10 + (s[i] - '0');
  }
  return true;
}
}  // namespace

int Machine::Impl::CdRomNumber(int target) const { return NumberOf(d, target, TargetKind::CdRom); }
int Machine::Impl::DiskNumber(int target) const { return NumberOf(d, target, TargetKind::Disk); }

std::unique_ptr<DeviceFile> Machine::Impl::OpenDevice(const std::string& rawName, std::uint32_t access,
                                                      std::uint32_t, std::uint32_t, std::uint32_t flags,
                                                      std::uint32_t& error) {
  std::string name = FoldPath(rawName);
  error = win::kErrorFileNotFound;
  if (Win9x()) return extras ? extras->OpenWin9xDevice(*this, name, error) : nullptr;
  int n = 0;
  if (name.rfind("SCSI", 0) == 0 && name.size() > 5 && name.back() == ':' && ParseNumber(name, 4, name.size() - 1, n)) {
    if (d.wine || n >= static_cast<int>(d.adapters.size())) return nullptr;
    return MakeScsiPortDevice(*this, n, access);
  }
  if (name.rfind("CDROM", 0) == 0 && ParseNumber(name, 5, name.size(), n)) {
    // A target of another kind has number -1, which the parsed n cannot be, so a disk never
    // matches here.
    for (std::size_t i = 0; i < d.targets.size(); ++i)
      if (CdRomNumber(static_cast<int>(i)) == n) return MakeClassDevice(*this, static_cast<int>(i), 0, access);
    return nullptr;
  }
  if (name.rfind("PHYSICALDRIVE", 0) == 0 && ParseNumber(name, 13, name.size(), n)) {
    if (d.wine) return nullptr;
    for (std::size_t i = 0; i < d.targets.size(); ++i)
      if (DiskNumber(static_cast<int>(i)) == n) return MakeClassDevice(*this, static_cast<int>(i), 0, access);
    return nullptr;
  }
  if (name.size() == 3 && name[1] == ':' && name[2] == '\\' && name[0] >= 'A' && name[0] <= 'Z') {
    char letter = name[0];
    for (std::size_t i = 0; i < d.targets.size(); ++i)
      if (d.targets[i].letters.find(letter) != std::string::npos)
        return MakeClassDevice(*this, static_cast<int>(i), letter, access);
    for (const FixedDiskDesc& disk : d.disks)
      if (disk.letter == letter) return MakeClassDevice(*this, -1, letter, access);
    return nullptr;
  }
  (void)flags;
  return nullptr;
}

bool Machine::Impl::LoadLibrary(const std::string& rawName, std::vector<LibraryExport>& exports) {
  std::string name = FoldPath(rawName);
  std::size_t cut = LastSeparator(name);
  if (cut != std::string::npos) name = name.substr(cut + 1);
  if (name == "WNASPI32.DLL" || name == "WNASPI32") {
    if (!d.aspi) return false;
    AspiExports(*this, exports);
    // The load still succeeds; only the one export is absent from the list.
    std::erase_if(exports, [&](const LibraryExport& e) { return e.name == d.aspiMissingExport; });
    return true;
  }
  return extras && extras->LoadLibrary(*this, name, exports);
}

void Machine::Impl::CompletePending(Handle event) {
  Lock g(lock);
  for (auto it = pendingAspi.begin(); it != pendingAspi.end();) {
    if (it->event != event) {
      ++it;
      continue;
    }
    // The block pointer is copied out because erase invalidates the entry, which leaves the list
    // before its command runs. The event is signalled after the command has run, once for each
    // command that was waiting on it.
    std::uint8_t* block = it->block;
    it = pendingAspi.erase(it);
    RunAspiExecute(block);
    host.SignalEvent(event);
  }
}

}  // namespace deck::emu
