// Discovery run over emulated machines: checks that what the machine serves (port scan,
// DOS names, addresses, the ASPI scan, the supervisor's list, the overlay's extra port)
// fits together into the drives a user would see.

#include "cdrom/AspiLibrary.h"
#include "cdrom/DriveDiscovery.h"
#include "emulation/MachineOverlay.h"
#include "MachineFixture.h"

namespace deck::emu::test {
namespace {

std::string Letters(const DeviceEntry& e) {
  std::string s;
  for (const LetterEntry& l : e.letters) s.push_back(static_cast<char>('A' + l.letter));
  return s;
}

TEST(DiscoveryOverMachine, NtWithImageDriveAfterTheRealOne) {
  ManualClock clock;
  Drive realCd{clock};
  EmulatedSystem real{clock, MachineBuilder().Nt().ScsiPort(0).DiskTarget(0).Letter('C').Target(1, realCd.drive).Letter('D').Build()};
  Drive image{clock};
  MachineOverlay sys{real, {{std::shared_ptr<VirtualDrive>(&image.drive, [](VirtualDrive*) {}), "a.cue"}}};
  DriveDiscovery d(sys, nullptr);
  d.SelectByClass(FilterCdRom);
  ASSERT_EQ(d.entries().size(), 2u);
  EXPECT_EQ(Letters(d.entries()[0]), "D");
  EXPECT_EQ(Letters(d.entries()[1]), "E");
  EXPECT_EQ(d.entries()[1].deviceKind, KindCdRom);
  EXPECT_EQ(d.entries()[1].deviceNumber, 1);
  EXPECT_EQ(d.entries()[1].scsiReachable, 1u);
  EXPECT_EQ(d.entries()[1].hostAdapter(), 1);
}

TEST(DiscoveryOverMachine, WineFindsTheDriveThroughItsLetter) {
  ManualClock clock;
  Drive cd{clock};
  EmulatedSystem sys{clock, MachineBuilder().Wine().ScsiPort(0).Target(0, cd.drive).Letter('D').Build()};
  DriveDiscovery d(sys, nullptr);
  d.SelectByClass(FilterCdRom);
  ASSERT_EQ(d.entries().size(), 1u);
  EXPECT_EQ(d.entries()[0].deviceKind, KindDriveLetter);
  EXPECT_EQ(Letters(d.entries()[0]), "D");
  EXPECT_EQ(d.entries()[0].inquiry()[0], 0x05);
}

TEST(DiscoveryOverMachine, Win98AspiAndSupervisor) {
  ManualClock clock;
  Drive atapi{clock};
  Drive scsi{clock};
  EmulatedSystem sys{clock, MachineBuilder()
                                .Win98()
                                .Adapter(AdapterSpec{.identifier = "ESDI_506", .supervisorName = "ESDI_506"})
                                .Target(1, atapi.drive)
                                .Letter('D')
                                .Adapter(AdapterSpec{.identifier = "AHA-2940", .supervisorName = "AHA-2940"})
                                .Target(5, scsi.drive)
                                .Letter('E')
                                .Aspi()
                                .SupportDriver()
                                .Build()};
  sys.PutFile(sys.ModulePath(), "MZ");
  AspiLibrary aspi(sys);
  ASSERT_TRUE(aspi.usable());
  DriveDiscovery d(sys, &aspi);
  EXPECT_TRUE(d.supportDriverOpen());
  d.SelectByClass(FilterCdRom);
  ASSERT_EQ(d.entries().size(), 2u);
  EXPECT_EQ(Letters(d.entries()[0]), "D");
  EXPECT_EQ(d.entries()[0].hostAdapter(), 0);
  EXPECT_EQ(d.entries()[0].targetId(), 1);
  EXPECT_EQ(d.entries()[0].scsiReachable, 1u);
  EXPECT_EQ(Letters(d.entries()[1]), "E");
  EXPECT_EQ(d.entries()[1].hostAdapter(), 1);
  EXPECT_EQ(d.entries()[1].targetId(), 5);
}

}  // namespace
}  // namespace deck::emu::test
