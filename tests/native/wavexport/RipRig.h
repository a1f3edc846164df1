#pragma once
// An emulated machine with one drive holding a generated disc, the engine on that drive,
// and the drive's read commands noted on their way in: start LBA and sector count of
// every READ CD / READ CDDA, with a hook that runs while a read is under way.

#include <functional>
#include <memory>
#include <vector>

#include "cdrom/AspiLibrary.h"
#include "cdrom/CdEngine.h"
#include "cdrom/DriveDiscovery.h"
#include "imagedrive/DiscImage.h"
#include "testmachine/EmulatedSystem.h"
#include "imagedrive/Machine.h"
#include "imagedrive/VirtualDrive.h"
#include "wavexport/RipWorker.h"

namespace deck::test {

struct ReadCall {
  std::uint32_t lba = 0, count = 0;
  bool operator==(const ReadCall&) const = default;
};

class ReadLog : public emu::ScsiTarget {
 public:
  explicit ReadLog(emu::ScsiTarget& inner) : inner_(inner) {}
  emu::TargetReply Execute(const std::uint8_t* cdb, std::size_t n, std::uint8_t* data, std::uint32_t length,
                           emu::DataDir dir) override {
    if (cdb[0] == 0xBE || cdb[0] == 0xD8) {
      ReadCall c{static_cast<std::uint32_t>(cdb[2] << 24 | cdb[3] << 16 | cdb[4] << 8 | cdb[5]),
                 cdb[0] == 0xBE ? static_cast<std::uint32_t>(cdb[6] << 16 | cdb[7] << 8 | cdb[8])
                                : static_cast<std::uint32_t>(cdb[6] << 24 | cdb[7] << 16 | cdb[8] << 8 | cdb[9])};
      reads.push_back(c);
      if (duringRead) duringRead(c);
    }
    return inner_.Execute(cdb, n, data, length, dir);
  }
  std::vector<ReadCall> reads;
  std::function<void(const ReadCall&)> duringRead;

 private:
  emu::ScsiTarget& inner_;
};

enum class Family { Nt, Win98 };

// Records the worker's notices in order.
class NoticeLog : public RipNoticeTarget {
 public:
  struct Notice {
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    std::uint32_t trackDone, totalDone;
    std::int32_t trackIndex;
  };
  void Post(std::uint32_t message, std::uintptr_t w, std::intptr_t l) override {
    Notice n{message, w, l, 0, 0, -1};
    if (w == kRipNoticeProgress) {
      auto* p = reinterpret_cast<RipProgress*>(l);
      n.trackDone = p->trackDone;
      n.totalDone = p->totalDone;
      n.trackIndex = p->trackIndex;
    }
    notices.push_back(n);
  }
  std::vector<Notice> notices;
};

struct RipRig {
  explicit RipRig(Family f, emu::DiscImage disc, std::string_view model = "mmc")
      : drive(emu::DriveModelOrDie(model), clock), log(drive) {
    drive.InsertDisc(std::make_shared<emu::DiscImage>(std::move(disc)));
    emu::MachineBuilder b;
    if (f == Family::Nt) {
      b.Nt().ScsiPort(0).Target(1, log).Letter('D');
    } else {
      b.Win98().Aspi().SupportDriver().Adapter({.identifier = "AHA2940UW", .supervisorName = "AHA2940UW"})
          .Target(1, log).Letter('D');
    }
    sys = std::make_unique<emu::EmulatedSystem>(clock, b.Build());
    sys->MakeDirectory("C:\\WAV");
    titles = std::make_unique<DatabaseTitleStore>(*sys);
    engine = std::make_unique<CdEngine>(*sys, *titles);
    std::unique_ptr<AspiLibrary> aspi;
    if (engine->Family() == SystemFamily::Win9x) aspi = std::make_unique<AspiLibrary>(*sys);
    DriveDiscovery discovery(*sys, aspi.get());
    discovery.SelectByClass(FilterCdRom);
    auto devices = MakeCdDevices(discovery.entries(), discovery.family());
    if (!devices.empty()) engine->SelectDrive(devices.front());
    engine->IsUnitReady();
    log.reads.clear();
    context.engine = engine.get();
    context.files = sys.get();
    context.window = &notices;
    context.cancel = &cancel;
    context.progress = &progress;
  }

  // The job of one track of the disc as the dialog makes it: the TOC's start and length.
  RipJob Job(std::int32_t index, const std::string& path) {
    DiscInfo info;
    engine->ReadDiscInfo(info, 0);
    const TrackInfo& t = info.tracks.at(static_cast<std::size_t>(index));
    return {.trackIndex = index, .start = t.start, .length = t.length, .path = path, .row = index};
  }

  RipResult Run(const RipJobList& jobs) {
    context.jobs = &jobs;
    RipWorker worker(context);
    return worker.Run(jobs, progress);
  }

  emu::ManualClock clock;
  emu::VirtualDrive drive;
  ReadLog log;
  std::unique_ptr<emu::EmulatedSystem> sys;
  std::unique_ptr<DatabaseTitleStore> titles;
  std::unique_ptr<CdEngine> engine;
  NoticeLog notices;
  std::atomic<std::int32_t> cancel{0};
  RipProgress progress;
  RipContext context;
};

}  // namespace deck::test
