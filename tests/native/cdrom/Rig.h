#pragma once
// An emulated machine with one virtual drive, the recorder in front of it, and the
// engine pointed at the drive the way the player finds it (discovery, then the list).

#include <memory>
#include <string_view>
#include <vector>

#include "Recorder.h"
#include "cdrom/AspiLibrary.h"
#include "cdrom/CdEngine.h"
#include "cdrom/DriveDiscovery.h"
#include "imagedrive/DiscImage.h"
#include "testmachine/EmulatedSystem.h"
#include "imagedrive/Machine.h"
#include "imagedrive/VirtualDrive.h"
#include "native/platform/SoundRecorder.h"

namespace deck::test {

// Three audio tracks of 40, 60 and 30 seconds and a data track, starting at LBA 0.
inline emu::DiscImage SmallDisc() {
  return emu::GeneratedDisc({{.length = 3000}, {.length = 4500}, {.length = 2250}, {.length = 1500, .control = 0x04}});
}

// One pack: the album title "ALBUM" and track 1's title "ONE", block 0, single-byte.
inline emu::CdTextPack TitlePack() {
  return {0x80, 0x00, 0x00, 0x00, 'A', 'L', 'B', 'U', 'M', 0, 'O', 'N', 'E', 0, 0, 0, 0, 0};
}

// A SCSI card the supervisor and ASPI both name alike, and an ATAPI channel that the
// supervisor does not show as a SCSI port.
inline const emu::AdapterDesc kScsiCard{.identifier = "AHA2940UW", .supervisorName = "AHA2940UW"};
inline const emu::AdapterDesc kAtapi{.scsiPort = false};

enum class Profile { NtClassAndPassThrough, Win98AspiAndVendor, Win98VendorOnly, Win98AspiOnly, Wine, NoTransport };

struct Rig {
  explicit Rig(Profile p, std::string_view model = "mmc", emu::DiscImage disc = SmallDisc()) : drive(emu::DriveModelOrDie(model), clock) {
    drive.InsertDisc(std::make_shared<emu::DiscImage>(std::move(disc)));
    emu::MachineBuilder b;
    switch (p) {
      case Profile::NtClassAndPassThrough: b.Nt().ScsiPort(0).Target(1, drive).Letter('D'); break;
      case Profile::Win98AspiAndVendor: b.Win98().Aspi().Vendor("D").SupportDriver().Adapter(kScsiCard).Target(1, drive).Letter('D'); break;
      case Profile::Win98VendorOnly: b.Win98().Vendor("D").SupportDriver().Adapter(kAtapi).Target(1, drive).Letter('D'); break;
      case Profile::Win98AspiOnly: b.Win98().Aspi().SupportDriver().Adapter(kScsiCard).Target(1, drive).Letter('D'); break;
      case Profile::Wine: b.Wine().ScsiPort(0).Target(1, drive).Letter('D'); break;
      case Profile::NoTransport: b.Win98(); break;  // neither ASPI nor the vendor library
    }
    sys = std::make_unique<emu::EmulatedSystem>(clock, b.Build());
    sys->PutFile(sys->ModulePath(), std::string("MZ"));  // the program's folder exists
    rec = std::make_unique<Recorder>(*sys);
    sound = std::make_unique<SoundRecorder>(clock);
    titles = std::make_unique<DatabaseTitleStore>(front());
    engine = std::make_unique<CdEngine>(front(), *titles);
    if (p == Profile::NoTransport) {
      device.transports = TransportScsi | TransportVendor | TransportClass;
      device.driveLetter = 3;
    } else {
      std::unique_ptr<AspiLibrary> aspi;
      if (engine->Family() == SystemFamily::Win9x) aspi = std::make_unique<AspiLibrary>(front());
      DriveDiscovery discovery(front(), aspi.get());
      discovery.SelectByClass(FilterCdRom);
      devices = MakeCdDevices(discovery.entries(), discovery.family());
      if (!devices.empty()) device = devices.front();
    }
    transports = engine->SelectDrive(device);
    // As the player does before reading a disc: this also takes the drive's report of the
    // newly inserted disc.
    engine->IsUnitReady();
    rec->calls.clear();
    rec->opens.clear();
    rec->cdbs.clear();
  }

  // What the engine is given: the sound device, the recorder in front of the machine's
  // files, devices and libraries, and the machine.
  CdEngine::Uses front() { return {*sound, *rec, *sys}; }

  emu::ManualClock clock;
  emu::VirtualDrive drive;
  std::unique_ptr<emu::EmulatedSystem> sys;
  std::unique_ptr<Recorder> rec;
  std::unique_ptr<DatabaseTitleStore> titles;
  std::unique_ptr<SoundRecorder> sound;  // a sound device on the clock, for digital playback
  std::unique_ptr<CdEngine> engine;
  std::vector<CdDevice> devices;
  CdDevice device;
  std::uint32_t transports = 0;
};

}  // namespace deck::test
