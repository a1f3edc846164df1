#pragma once
// A machine description (system family, host adapters and the targets on them, drive
// letters, DOS device names, which libraries and drivers are installed, fixed disks) and
// the Machine that serves the device files and libraries of that description. The image
// drives' overlay describes its machine itself; tests use testmachine's MachineBuilder.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imagedrive/ScsiTarget.h"
#include "platform/System.h"

namespace deck::emu {

class Clock;

enum class Family { Win9x, Nt };

struct AdapterDesc {
  std::uint8_t scsiId = 7;                 // the adapter's own target id
  std::uint8_t targetCount = 8;            // byte 3 of the ASPI unique parameters
  std::string managerId = "ASPI for WIN32";
  std::string identifier = "ESDI_506";     // ASPI adapter identifier (16 bytes, NUL padded)
  std::string supervisorName = "ESDI_506"; // 95/98: the supervisor's adapter record name
  bool scsiPort = true;                    // 95/98: the supervisor shows its devices on a SCSI port
};

enum class TargetKind { CdRom, Disk };

struct TargetDesc {
  int adapter = 0;
  std::uint8_t targetId = 0;
  std::uint8_t lun = 0;
  TargetKind kind = TargetKind::CdRom;
  std::shared_ptr<ScsiTarget> target;  // answers the command blocks
  std::string letters;                 // drive letters of the target's volumes
  int deviceNumber = -1;               // N of "CdRomN" / "PhysicalDriveN"; -1: next free
  // 95/98 supervisor record.
  std::uint16_t supervisorType = 5;    // 5 CD-ROM, 0 disk
  std::uint16_t flags2 = 0;            // second flag word
  bool visibleToAspi = true;           // false: only the supervisor knows it (ATAPI behind ESDI_506)
};

struct FixedDiskDesc {
  char letter = 'C';
  std::uint64_t freeBytes = 0;
  std::uint64_t totalBytes = 0;
  std::uint8_t partitionType = 0x07;
  std::uint32_t driveType = win::kDriveFixed;  // kDriveRemovable for a floppy-like letter
};

struct MachineDescription {
  Family family = Family::Nt;
  VersionInfo version{5, 0, 2195, win::kPlatformNt};
  std::vector<AdapterDesc> adapters;
  std::vector<TargetDesc> targets;
  std::vector<FixedDiskDesc> disks;
  bool aspi = false;                 // "WNASPI32.DLL" installed
  std::string aspiMissingExport;     // name of an ASPI export the library lacks
  bool aspiCompletesLater = false;   // SCSI commands stay pending until the caller waits
  bool vendor = false;               // "DECKEX32.DLL" installed
  std::string vendorLetters;         // letters the vendor library serves
  std::string vendorMissingExport;
  bool supportDriver = false;        // "qsupport.vxd" beside the program (95/98)
  std::uint32_t supportDriverVersion = 0x0100;
  bool wine = false;                 // Wine's view of the same hardware (see MachineBuilder::Wine)
  // A file system is mounted on the CD volumes: the class driver fails the request that
  // meets a medium change with verify-required instead of counting it and retrying.
  bool verifyAfterChange = false;
};

// An open device file ("\\.\..."): answers control calls.
class DeviceFile {
 public:
  virtual ~DeviceFile() = default;
  virtual SysResult IoControl(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                              std::uint32_t outSize) = 0;
};

// A loaded emulated library: named exports called with 32-bit arguments.
struct LibraryExport {
  std::string name;
  CallConv conv = CallConv::Stdcall;
  std::size_t argCount = 0;
  std::function<std::uint32_t(const std::uintptr_t* args)> call;
};

// What the machine needs from the system it lives in (events for ASPI posting, the clock
// for the drives' own timing).
class MachineHost {
 public:
  virtual ~MachineHost() = default;
  virtual bool SignalEvent(Handle h) = 0;
  virtual std::string CurrentDirectory() = 0;
  virtual std::string ModulePath() = 0;
  // Free and total bytes of a disk letter, false when the machine has no such disk.
  virtual bool DiskBytes(char letter, std::uint64_t& freeBytes, std::uint64_t& totalBytes) = 0;
  virtual Clock& clock() = 0;
};

class MachineExtras;

class Machine {
 public:
  // Without extras the machine serves the drives' own paths only (SCSI ports, class
  // devices, drive letters, ASPI), which is all image drives need.
  Machine(MachineDescription d, MachineHost& host, MachineExtras* extras = nullptr);
  ~Machine();
  const MachineDescription& description() const { return d_; }

  // "\\.\name" opens; error is a Win32 error code when null.
  std::unique_ptr<DeviceFile> OpenDevice(const std::string& name, std::uint32_t access,
                                         std::uint32_t share, std::uint32_t disposition,
                                         std::uint32_t flags, std::uint32_t& error);
  // Exports of an installed library ("WNASPI32.DLL", "DECKEX32.DLL"); empty when absent.
  bool LoadLibrary(const std::string& name, std::vector<LibraryExport>& exports);
  // ASPI commands left pending (aspiCompletesLater) complete when their event is waited on.
  void CompletePending(Handle event);

  std::vector<std::string> DosDeviceNames() const;
  std::uint32_t LogicalDrives() const;
  std::uint32_t DriveType(char letter) const;
  const FixedDiskDesc* Disk(char letter) const;
  // Index of the target serving a drive letter, -1 when none.
  int TargetOfLetter(char letter) const;

  struct Impl;

 private:
  MachineDescription d_;
  std::unique_ptr<Impl> impl_;
};

// What an emulated test machine adds: the 95/98 drivers and the vendor library.
class MachineExtras {
 public:
  virtual ~MachineExtras() = default;
  // A 95/98 device file by its folded name; null (error set) when it is not there.
  virtual std::unique_ptr<DeviceFile> OpenWin9xDevice(Machine::Impl& m, const std::string& name,
                                                      std::uint32_t& error) = 0;
  // Exports of a library other than ASPI by its folded file name; false when absent.
  virtual bool LoadLibrary(Machine::Impl& m, const std::string& name, std::vector<LibraryExport>& exports) = 0;
};

}  // namespace deck::emu
