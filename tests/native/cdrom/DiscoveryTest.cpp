// Drive discovery on both families: classification, letters, reachability, the drive list.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Rig.h"
#include "cdrom/RawRead.h"

namespace deck::test {
namespace {

std::string Product(const DeviceEntry& e) { return std::string(reinterpret_cast<const char*>(e.inquiry() + 16), 16); }

// A machine of drives made from model rows, kept alive with it.
struct Bench {
  emu::ManualClock clock;
  std::vector<std::unique_ptr<emu::VirtualDrive>> drives;
  std::unique_ptr<emu::EmulatedSystem> sys;
  std::unique_ptr<Recorder> rec;

  emu::VirtualDrive& Drive(std::string_view model, std::uint8_t lun = 0) {
    drives.push_back(std::make_unique<emu::VirtualDrive>(emu::DriveModelOrDie(model), clock, emu::VirtualDriveOptions{.lun = lun}));
    return *drives.back();
  }
  // The recorder in front of the machine.
  Roles<Files, Devices, Process, Events, Libraries> Front() { return {*rec, *sys}; }
  void Boot(const emu::MachineBuilder& b) {
    sys = std::make_unique<emu::EmulatedSystem>(clock, b.Build());
    sys->PutFile(sys->ModulePath(), std::string("MZ"));
    rec = std::make_unique<Recorder>(*sys);
  }
  DriveDiscovery Discover(bool direct = false) {
    aspi = sys->Version().platformId == win::kPlatformWindows ? std::make_unique<AspiLibrary>(Front()) : nullptr;
    return DriveDiscovery(Front(), aspi.get(), 0, direct);
  }
  std::unique_ptr<AspiLibrary> aspi;
};

TEST(DiscoveryNt, PortScanMatchedToDeviceNamesAndLetters) {
  Bench b;
  emu::MachineBuilder m;
  m.Nt().ScsiPort(0).DiskTarget(0).Letter('C').Target(1, b.Drive("mmc")).Letter('D');
  m.ScsiPort(1).Target(3, b.Drive("mmc")).Letter('E');
  b.Boot(m);
  DriveDiscovery d = b.Discover();
  ASSERT_EQ(d.entries().size(), 3u);
  const DeviceEntry& disk = d.entries()[0];  // PhysicalDrive names come first
  EXPECT_EQ(disk.deviceKind, KindPhysicalDrive);
  EXPECT_EQ(disk.deviceClass, ClassFixedDisk);
  ASSERT_EQ(disk.letters.size(), 1u);
  EXPECT_EQ(disk.letters[0].letter, 2);
  for (int i : {1, 2}) {
    const DeviceEntry& cd = d.entries()[i];
    EXPECT_EQ(cd.deviceKind, KindCdRom);
    EXPECT_EQ(cd.deviceClass, ClassCdRom);
    EXPECT_EQ(cd.scanOnly, 0u);
    EXPECT_EQ(cd.scsiReachable, 1u);
    ASSERT_EQ(cd.letters.size(), 1u);
  }
  EXPECT_EQ(d.entries()[2].hostAdapter(), 1);
  EXPECT_EQ(d.entries()[2].targetId(), 3);
  EXPECT_EQ(d.entries()[2].letters[0].letter, 4);

  EXPECT_EQ(d.SelectByClass(FilterCdRom), 2u);
  std::vector<CdDevice> list = MakeCdDevices(d.entries(), d.family());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].transports, 7u);
  EXPECT_EQ(list[0].driveLetter, 3);
  EXPECT_EQ(list[0].deviceKind(), KindCdRom);
  EXPECT_EQ(list[0].deviceNumber(), d.entries()[0].deviceNumber);
  EXPECT_EQ(list[1].driveLetter, 4);
}

TEST(DiscoveryNt, DirectScanListsEveryDeviceWithoutLetters) {
  Bench b;
  b.Boot(emu::MachineBuilder().Nt().ScsiPort(0).DiskTarget(0).Letter('C').Target(1, b.Drive("mmc")).Letter('D'));
  DriveDiscovery d = b.Discover(true);
  ASSERT_EQ(d.entries().size(), 2u);
  for (const DeviceEntry& e : d.entries()) {
    EXPECT_EQ(e.scanOnly, 1u);
    EXPECT_TRUE(e.letters.empty());
  }
  d.SelectByClass(FilterCdRom);
  std::vector<CdDevice> list = MakeCdDevices(d.entries(), d.family());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].driveLetter, 255);
}

// Wine shows no SCSI ports: the drive is found through its letter and reached on it.
TEST(DiscoveryNt, WineFindsTheDriveThroughItsLetterAlone) {
  Rig rig(Profile::Wine);
  ASSERT_EQ(rig.devices.size(), 1u);
  const CdDevice& dev = rig.devices[0];
  EXPECT_EQ(dev.deviceKind(), KindDriveLetter);
  EXPECT_EQ(dev.deviceNumber(), 3);
  EXPECT_EQ(dev.driveLetter, 3);
  EXPECT_EQ(dev.transports, 7u);
  EXPECT_EQ(rig.transports, TransportScsi | TransportClass);

  rig.engine->SelectDrive(dev);
  EXPECT_EQ(rig.rec->opens.front(), "\\\\.\\D: rw");
  DiscInfo info;
  ASSERT_EQ(rig.engine->ReadDiscInfo(info, 0), CdSuccess);
  EXPECT_EQ(info.tracks.size(), 4u);
  EXPECT_EQ(info.tracks[0].start, 150);
  DriveStatus s;
  EXPECT_EQ(rig.engine->GetStatus(s), CdSuccess);
  EXPECT_EQ(rig.engine->IsUnitReady(), 1);
  // The speed command needs the handle opened for writing.
  rig.engine->SetReadSpeed(0xFFFF);
  EXPECT_EQ(rig.engine->ReadMethod(), ReadMethodMmc);
  EXPECT_EQ(rig.drive.ReadSpeed(), 0xFFFF);
  // A refused raw read is a failed read, not a drive without the command.
  std::vector<std::uint8_t> buf(2352);
  EXPECT_NE(rig.engine->ReadAudio({.startLba = 0, .sectorCount = 1, .buffer = buf.data(), .bufferSize = 2352}),
            CdInvalidRequest);
  EXPECT_EQ(rig.engine->ReadMethod(), ReadMethodMmc);
}

TEST(DiscoveryNt, FloppyLetterIsClassSeven) {
  Bench b;
  b.Boot(emu::MachineBuilder().Nt().RemovableLetter('A'));
  DriveDiscovery d = b.Discover();
  auto floppy = std::find_if(d.entries().begin(), d.entries().end(),
                             [](const DeviceEntry& e) { return e.deviceClass == ClassFloppy; });
  ASSERT_NE(floppy, d.entries().end());
  EXPECT_EQ(floppy->peripheralType, 0x1Fu);
  ASSERT_EQ(floppy->letters.size(), 1u);
  EXPECT_EQ(floppy->letters[0].letter, 0);
  EXPECT_EQ(d.SelectByClass(FilterCdRom), 0u);
}

TEST(Classification, ModelTablesAndPeripheralTypes) {
  struct Case {
    const char* model;
    std::uint32_t classNt;    // NT: no ASPI, so the PD/CD test always fails
    std::uint32_t class98;    // 95/98 behind a SCSI card, supervisor device type 7
  };
  const Case cases[] = {
      {"mmc", ClassCdRom, ClassCdRom},
      {"nec-odx658", ClassPdDrive, ClassPdDrive},  // listed, optical
      {"pd-1", ClassPdDrive, ClassPdDrive},        // PD prefix, 4 characters
      {"pd-2", ClassPdDrive, ClassPdDrive},
      {"teac-cd-p520e", ClassCdRom, ClassCdRom},   // listed, but only "PD-2 LF" has the PD/CD test
      {"pd-2-lf-cd", ClassCdRom, ClassPdCd},       // the PD/CD test passes in CD mode
      {"pd-2-lf-pd", ClassCdRom, ClassCdRom},      // and fails in PD mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    {
      Bench b;
      b.Boot(emu::MachineBuilder().Nt().ScsiPort(0).Target(1, b.Drive(c.model)).Letter('D'));
      DriveDiscovery d = b.Discover();
      ASSERT_EQ(d.entries().size(), 1u);
      EXPECT_EQ(d.entries()[0].deviceClass, c.classNt);
    }
    {
      Bench b;
      b.Boot(emu::MachineBuilder().Win98().Aspi().SupportDriver().Adapter(kScsiCard).Target(1, b.Drive(c.model))
                 .Letter('D').Supervisor(7));
      DriveDiscovery d = b.Discover();
      auto e = std::find_if(d.entries().begin(), d.entries().end(),
                            [](const DeviceEntry& x) { return x.scsiBusDevice == 1; });
      ASSERT_NE(e, d.entries().end());
      EXPECT_EQ(e->deviceClass, c.class98);
      EXPECT_EQ(e->scsiReachable, 1u);
    }
  }
}

// With the supervisor calling it a CD-ROM (device type 5), the PD/CD drive stays class 4.
TEST(Classification, SupervisorCdRomTypeNeverBecomesPdCd) {
  Bench b;
  b.Boot(emu::MachineBuilder().Win98().Aspi().SupportDriver().Adapter(kScsiCard).Target(1, b.Drive("pd-2-lf-cd"))
             .Letter('D').Supervisor(5));
  DriveDiscovery d = b.Discover();
  d.SelectByClass(FilterCdRom);
  ASSERT_EQ(d.entries().size(), 1u);
  EXPECT_EQ(d.entries()[0].deviceClass, ClassCdRom);
}

TEST(Discovery98, SupervisorAndAspiTogether) {
  struct Case {
    const char* label;
    emu::AdapterDesc adapter;
    bool aspi, support;
    std::uint32_t scanOnly, reachable, transports;
    std::uint8_t letter;
  };
  const Case cases[] = {
      {"SCSI card, both sources", kScsiCard, true, true, 0, 1, 7, 3},
      {"no support driver", kScsiCard, true, false, 1, 1, 7, 255},
      // An ATAPI drive the supervisor does not show on a SCSI port: the vendor library only.
      {"ATAPI channel, no ASPI", kAtapi, false, true, 0, 0, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bench b;
    emu::MachineBuilder m;
    m.Win98().Adapter(c.adapter).Target(1, b.Drive("mmc")).Letter('D');
    if (c.aspi) m.Aspi();
    if (c.support) m.SupportDriver();
    b.Boot(m);
    DriveDiscovery d = b.Discover();
    EXPECT_EQ(d.supportDriverOpen(), c.support);
    d.SelectByClass(FilterCdRom);
    ASSERT_EQ(d.entries().size(), 1u);
    const DeviceEntry& e = d.entries()[0];
    EXPECT_EQ(e.deviceClass, ClassCdRom);
    EXPECT_EQ(e.scanOnly, c.scanOnly);
    EXPECT_EQ(e.scsiReachable, c.reachable);
    std::vector<CdDevice> list = MakeCdDevices(d.entries(), d.family());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].transports, c.transports);
    EXPECT_EQ(list[0].driveLetter, c.letter);
    if (c.reachable) {
      EXPECT_EQ(list[0].hostAdapter(), 0);
      EXPECT_EQ(list[0].targetId(), 1);
    }
    if (c.reachable) {
      EXPECT_EQ(Product(e).rfind("CD-ROM MMC", 0), 0u);
    }
  }
}

// ASPI sees the ATAPI drive that the supervisor keeps off its SCSI ports: the player gets
// it twice, by letter over the vendor library and without letter over SCSI.
TEST(Discovery98, AtapiDriveSeenByBothSourcesIsListedTwice) {
  Bench b;
  b.Boot(emu::MachineBuilder().Win98().Aspi().SupportDriver().Adapter(kAtapi).Target(1, b.Drive("mmc")).Letter('D'));
  DriveDiscovery d = b.Discover();
  d.SelectByClass(FilterCdRom);
  std::vector<CdDevice> list = MakeCdDevices(d.entries(), d.family());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].driveLetter, 3);
  EXPECT_EQ(list[0].transports, TransportVendor);
  EXPECT_EQ(list[1].driveLetter, 255);
  EXPECT_EQ(list[1].transports, 7u);
}

TEST(Discovery98, DeviceHiddenFromAspiStaysOnlyWithSupervisorInquiry) {
  for (std::uint16_t flags2 : {0, 2}) {
    SCOPED_TRACE(flags2);
    Bench b;
    b.Boot(emu::MachineBuilder().Win98().Aspi().SupportDriver().Adapter(kScsiCard).Target(1, b.Drive("mmc"))
               .Letter('D').Supervisor(5, flags2).HiddenFromAspi());
    DriveDiscovery d = b.Discover();
    d.SelectByClass(FilterCdRom);
    ASSERT_EQ(d.entries().size(), flags2 ? 1u : 0u);
    if (flags2) {
      EXPECT_EQ(d.entries()[0].scsiReachable, 0u);
      EXPECT_EQ(d.entries()[0].peripheralType, 5u);  // from the supervisor's INQUIRY bytes
    }
  }
}

// An old target takes the LUN in CDB byte 1 for every LUN after the first.
TEST(Discovery98, ScsiOneTargetGetsTheLunInTheCommandBlock) {
  Bench b;
  b.Boot(emu::MachineBuilder().Win98().Aspi().Adapter(kScsiCard).Target(2, b.Drive("scsi1"), 0)
             .Target(2, b.Drive("scsi1", 1), 1));
  DriveDiscovery d = b.Discover();
  std::vector<std::uint8_t> lunBytes;
  for (const auto& cdb : b.rec->cdbs) {
    if (cdb[0] == 0x12) lunBytes.push_back(cdb[1]);
  }
  ASSERT_GE(lunBytes.size(), 2u);
  EXPECT_EQ(lunBytes[0], 0x00);
  EXPECT_EQ(lunBytes[1], 0x20);
  d.SelectByClass(FilterCdRom);
  EXPECT_EQ(d.entries().size(), 2u);
}

TEST(DriveLetters, CanEjectComesFromVwin32On98Only) {
  for (bool win98 : {true, false}) {
    SCOPED_TRACE(win98);
    Bench b;
    emu::MachineBuilder m;
    (win98 ? m.Win98() : m.Nt()).Adapter(kScsiCard).Target(1, b.Drive("mmc")).Letter('D');
    b.Boot(m);
    std::vector<DriveLetterInfo> letters = DriveLetterList(b.Front(), win98 ? SystemFamily::Win9x : SystemFamily::Nt);
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(letters[0].letter, 'C');
    EXPECT_EQ(letters[0].driveType, win::kDriveFixed);
    EXPECT_EQ(letters[0].canEject, 0u);
    EXPECT_EQ(letters[1].letter, 'D');
    EXPECT_EQ(letters[1].driveType, win::kDriveCdrom);
    EXPECT_EQ(letters[1].canEject, win98 ? 1u : 0u);
  }
}

TEST(DiskSpace, LargeDrivesAndTheQueryUsed) {
  struct Case {
    const char* label;
    VersionInfo version;
    bool vwin32;
  };
  const Case cases[] = {
      {"98, build above 1080", {4, 10, 2222, win::kPlatformWindows}, true},
      {"95, build 950", {4, 0, 950, win::kPlatformWindows}, false},
      {"NT", {5, 0, 2195, win::kPlatformNt}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bench b;
    emu::MachineBuilder m;
    (c.version.platformId == win::kPlatformWindows ? m.Win98() : m.Nt()).Version(c.version);
    b.Boot(m.FixedDisk('E', 10'000'000'000ull));
    DiskSpace s;
    ASSERT_TRUE(s.Query(b.Front(), 4));
    bool usedVwin32 = std::count(b.rec->calls.begin(), b.rec->calls.end(), "ioctl 6") > 0;
    EXPECT_EQ(usedVwin32, c.vwin32);
    EXPECT_EQ(s.bytesPerCluster, s.sectorsPerCluster * s.bytesPerSector);
    std::uint64_t room = std::uint64_t{s.bytesPerCluster} * s.freeClusters;
    if (c.vwin32) {
      EXPECT_GT(room, 4'294'967'296ull);  // past what 32 bits can tell
    }
    EXPECT_EQ(s.HasRoom(room), 1);
    EXPECT_EQ(s.HasRoom(room + 1), 0);
    EXPECT_FALSE(DiskSpace{}.Query(b.Front(), 27));
  }
}

}  // namespace
}  // namespace deck::test
