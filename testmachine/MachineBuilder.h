#pragma once
// Builds the description of an emulated machine:
//
//   auto m = MachineBuilder().Nt()
//                .ScsiPort(0).Target(1, drive).Letter('D')
//                .FixedDisk('C', 2'000'000'000)
//                .Build();

#include <cstdint>
#include <memory>
#include <string>

#include "imagedrive/Machine.h"

namespace deck::emu {

class MachineBuilder {
 public:
  MachineBuilder();
  MachineBuilder& Nt();                     // Windows 2000, SP-less
  MachineBuilder& Win98();                  // Windows 98 SE, build 2222
  MachineBuilder& Version(VersionInfo v);
  // Wine 8 on Linux: a real drive is reached only through "\\.\D:"; "\\.\ScsiN:" does
  // not exist, "\\.\CdRomN" answers no audio or SCSI codes, ASPI reports no adapters,
  // CHECK_VERIFY fails with 87 when given an output buffer, READ_Q_CHANNEL wants exactly
  // a 24-byte output, pass-through reads its block from the output buffer, raw audio
  // reads fail with 5 (no root), SET CD SPEED and MODE SELECT need a writable handle.
  MachineBuilder& Wine();
  // Starts a host adapter (an NT SCSI port or an ASPI host adapter); targets go on the last.
  MachineBuilder& ScsiPort(int number, AdapterDesc adapter = {});
  MachineBuilder& Adapter(AdapterDesc adapter = {});
  MachineBuilder& Target(std::uint8_t id, ScsiTarget& drive, std::uint8_t lun = 0);
  MachineBuilder& Target(std::uint8_t id, std::shared_ptr<ScsiTarget> drive, std::uint8_t lun = 0);
  // A hard disk target answering INQUIRY as peripheral type 0 (no media commands).
  MachineBuilder& DiskTarget(std::uint8_t id, std::uint8_t lun = 0);
  // Adjusts the last target.
  MachineBuilder& Letter(char letter);
  MachineBuilder& DeviceNumber(int n);
  MachineBuilder& Supervisor(std::uint16_t type, std::uint16_t flags2 = 0);
  MachineBuilder& HiddenFromAspi();
  MachineBuilder& FixedDisk(char letter, std::uint64_t freeBytes, std::uint64_t totalBytes = 0);
  MachineBuilder& RemovableLetter(char letter);
  MachineBuilder& Aspi(bool completesLater = false);
  MachineBuilder& AspiWithout(std::string exportName);
  MachineBuilder& Vendor(std::string letters);
  MachineBuilder& VendorWithout(std::string exportName);
  MachineBuilder& SupportDriver(std::uint32_t version = 0x0100);
  MachineBuilder& VerifyAfterChange();
  MachineDescription Build() const { return d_; }

 private:
  MachineDescription d_;
  bool customDisks_ = false;
  int current_ = 0;
};

}  // namespace deck::emu
