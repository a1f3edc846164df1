// The reading worker over an emulated drive: its requests, addresses, retries, stop,
// results and what each result leaves on disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "RipRig.h"
#include "platform/ForwardingSystem.h"
#include "wavexport/RipThread.h"
#include "wavexport/WavWriter.h"

namespace deck::test {
namespace {

// Track lengths of the test disc: 13*k, 13*k + m, shorter than a block, one block, then a
// track that ends the audio.
emu::DiscImage Disc() { return emu::GeneratedDisc({26, 30, 5, 13, 40}); }
constexpr std::uint32_t kStarts[] = {0, 26, 56, 61, 74};

std::vector<std::uint8_t> DiscBytes(std::uint32_t lba, std::uint32_t count) {
  std::vector<std::uint8_t> out(std::size_t{count} * 2352);
  for (std::uint32_t i = 0; i < count; ++i) emu::FillPatternSector(lba + i, out.data() + std::size_t{i} * 2352);
  return out;
}

// A complete file of the given sectors: sizes, and samples equal to the disc's.
void ExpectWholeFile(emu::EmulatedSystem& sys, const std::string& path, std::uint32_t lba, std::uint32_t count) {
  auto bytes = sys.FileBytes(path);
  ASSERT_TRUE(bytes) << path;
  ASSERT_EQ(bytes->size(), 44 + std::size_t{count} * 2352) << path;
  std::uint32_t riff, data;
  std::memcpy(&riff, bytes->data() + 4, 4);
  std::memcpy(&data, bytes->data() + 40, 4);
  EXPECT_EQ(data, count * 2352) << path;
  EXPECT_EQ(riff, 36 + count * 2352) << path;
  EXPECT_TRUE(std::equal(bytes->begin() + 44, bytes->end(), DiscBytes(lba, count).begin())) << path;
}

std::string PathOf(int i) { return "C:\\WAV\\TRACK0" + std::to_string(i + 1) + ".WAV"; }

TEST(RipWorker, BlocksAddressesAndProgressPerFamily) {
  for (Family f : {Family::Nt, Family::Win98}) {
    SCOPED_TRACE(f == Family::Nt ? "NT" : "95/98");
    RipRig rig(f, Disc());
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      RipJob job = rig.Job(i, PathOf(i));
      // The NT class driver gives frame numbers: the worker still reads at the LBA.
      EXPECT_EQ(job.start, static_cast<std::int32_t>(kStarts[i] + (f == Family::Nt ? 150 : 0)));
      rig.log.reads.clear();
      rig.notices.notices.clear();
      ASSERT_EQ(rig.Run({job}), RipDone);

      std::vector<ReadCall> expected;
      const auto length = static_cast<std::uint32_t>(job.length);
      for (std::uint32_t at = 0; at + 13 <= length; at += 13) expected.push_back({kStarts[i] + at, 13});
      if (length % 13) expected.push_back({kStarts[i] + length / 13 * 13, length % 13});
      EXPECT_EQ(rig.log.reads, expected);
      ExpectWholeFile(*rig.sys, job.path, kStarts[i], length);

      // One progress notice per block, counting the block about to be read; then the end.
      const auto& n = rig.notices.notices;
      ASSERT_EQ(n.size(), expected.size() + 1);
      std::uint32_t done = 0;
      for (std::size_t b = 0; b < expected.size(); ++b) {
        done += expected[b].count;
        EXPECT_EQ(n[b].message, WM_RIP_NOTIFY);
        EXPECT_EQ(n[b].wParam, kRipNoticeProgress);
        EXPECT_EQ(n[b].lParam, reinterpret_cast<std::intptr_t>(&rig.progress));
        EXPECT_EQ(n[b].trackDone, done);
        EXPECT_EQ(n[b].totalDone, done);
        EXPECT_EQ(n[b].trackIndex, i);
      }
      EXPECT_EQ(n.back().wParam, kRipNoticeEnd);
      EXPECT_EQ(n.back().lParam, RipDone);
    }
  }
}

// The reads stay 13-sector blocks; what reaches the file comes a megabyte at a time (as
// large as the file's buffer, so it is not copied again), the track's tail last.
TEST(RipWorker, BlocksReachTheFileAMegabyteAtATime) {
  RipRig rig(Family::Win98, emu::GeneratedDisc({13 * 80 + 5}));
  struct Sizes : RipBlockSink {
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint8_t> bytes;
    bool Append(const std::uint8_t* data, std::uint32_t n) override {
      sizes.push_back(n);
      bytes.insert(bytes.end(), data, data + n);
      return true;
    }
  } sink;
  RipWorker worker(rig.context);
  ASSERT_EQ(worker.ReadTrack(sink, 0, 13 * 80 + 5), RipDone);
  const std::uint32_t block = 13 * 2352;
  EXPECT_EQ(sink.sizes, (std::vector<std::uint32_t>{35 * block, 35 * block, 10 * block + 5 * 2352}));
  EXPECT_TRUE(sink.bytes == DiscBytes(0, 13 * 80 + 5));
  EXPECT_EQ(rig.log.reads.size(), 81u);
  for (const ReadCall& r : rig.log.reads) EXPECT_LE(r.count, 13u);
}

TEST(RipWorker, SeveralJobsCountTheWholeRun) {
  RipRig rig(Family::Nt, Disc());
  RipJobList jobs = {rig.Job(0, PathOf(0)), rig.Job(1, PathOf(1)), rig.Job(2, PathOf(2))};
  jobs[1].row = 7;
  ASSERT_EQ(rig.Run(jobs), RipDone);
  for (int i = 0; i < 3; ++i) ExpectWholeFile(*rig.sys, PathOf(i), kStarts[i], static_cast<std::uint32_t>(jobs[i].length));
  EXPECT_EQ(rig.progress.totalDone, 26u + 30u + 5u);
  EXPECT_EQ(rig.progress.trackDone, 5u);
  EXPECT_EQ(rig.progress.trackIndex, 2);
  EXPECT_EQ(rig.notices.notices.size(), 2u + 3u + 1u + 1u);
}

TEST(RipWorker, RetriesUpToFiveTimes) {
  struct Case {
    const char* label;
    std::uint32_t failures;
    emu::FaultKind kind;
    RipResult result;
  };
  const Case cases[] = {
      {"fifth try reads", 4, emu::FaultKind::MediumError, RipDone},
      {"five failures", 5, emu::FaultKind::MediumError, RipReadError},
      {"bus failure, fifth try reads", 4, emu::FaultKind::TransportFailure, RipDone},
      // Good status over half the bytes: never taken for the sectors.
      {"short transfer once", 1, emu::FaultKind::ShortTransfer, RipDone},
      {"short transfer every time", 5, emu::FaultKind::ShortTransfer, RipReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RipRig rig(Family::Nt, Disc());
    rig.drive.AddReadFault({.firstLba = kStarts[1] + 13, .count = 1, .times = c.failures, .kind = c.kind});
    RipJobList jobs = {rig.Job(0, PathOf(0)), rig.Job(1, PathOf(1)), rig.Job(2, PathOf(2))};
    EXPECT_EQ(rig.Run(jobs), c.result);
    const auto& r = rig.log.reads;
    const auto tries = std::count(r.begin(), r.end(), ReadCall{kStarts[1] + 13, 13});
    EXPECT_EQ(tries, std::min<std::uint32_t>(c.failures + 1, 5));
    ExpectWholeFile(*rig.sys, PathOf(0), kStarts[0], 26);
    if (c.result == RipDone) {
      ExpectWholeFile(*rig.sys, PathOf(1), kStarts[1], 30);
      ExpectWholeFile(*rig.sys, PathOf(2), kStarts[2], 5);
    } else {
      EXPECT_FALSE(rig.sys->Exists(PathOf(1)));  // the failing track leaves nothing
      EXPECT_FALSE(rig.sys->Exists(PathOf(2)));  // and the run ends there
      EXPECT_EQ(r.size(), 2u + 1u + 5u);         // track 1, then track 2 up to its failing block
    }
    EXPECT_EQ(rig.notices.notices.back().lParam, static_cast<std::intptr_t>(c.result));
  }
}

TEST(RipWorker, DriveThatCannotReadAudio) {
  RipRig rig(Family::Win98, Disc(), "no-audio");
  RipJobList jobs = {rig.Job(0, PathOf(0)), rig.Job(1, PathOf(1))};
  EXPECT_EQ(rig.Run(jobs), RipAudioUnsupported);
  EXPECT_FALSE(rig.sys->Exists(PathOf(0)));
  EXPECT_FALSE(rig.sys->Exists(PathOf(1)));
  EXPECT_EQ(rig.notices.notices.size(), 2u);  // one block tried, then the end
  EXPECT_EQ(rig.notices.notices.back().lParam, RipAudioUnsupported);
}

TEST(RipWorker, StopDuringTheLastBlockOfAJob) {
  for (bool lastJob : {false, true}) {
    SCOPED_TRACE(lastJob ? "last job" : "middle job");
    RipRig rig(Family::Nt, Disc());
    RipJobList jobs = {rig.Job(0, PathOf(0)), rig.Job(1, PathOf(1)), rig.Job(2, PathOf(2))};
    const std::uint32_t lastBlock = lastJob ? kStarts[2] : kStarts[1] + 26;
    rig.log.duringRead = [&](const ReadCall& c) {
      if (c.lba == lastBlock) rig.cancel = 1;
    };
    RipResult r = rig.Run(jobs);
    ExpectWholeFile(*rig.sys, PathOf(0), kStarts[0], 26);
    ExpectWholeFile(*rig.sys, PathOf(1), kStarts[1], 30);
    if (lastJob) {
      EXPECT_EQ(r, RipDone);
      ExpectWholeFile(*rig.sys, PathOf(2), kStarts[2], 5);
    } else {
      EXPECT_EQ(r, RipCancelled);
      EXPECT_FALSE(rig.sys->Exists(PathOf(2)));  // created, then removed
      EXPECT_EQ(rig.log.reads.back().lba, lastBlock);
      const auto& n = rig.notices.notices;
      ASSERT_GE(n.size(), 2u);
      EXPECT_EQ(n[n.size() - 2].trackIndex, 2);  // the next job's first block was announced
      EXPECT_EQ(n[n.size() - 2].trackDone, 5u);
      EXPECT_EQ(n.back().lParam, RipCancelled);
    }
  }
}

// A full disk at each write call of a track of two megabytes and more. The file gets the
// unfinished file's mark, the rest of the header before the first megabyte of samples,
// the second, the rest when it is finished, the data size, and the first bytes when it is
// closed.
TEST(RipWorker, FullDiskAtEveryWrite) {
  struct Case {
    RipResult result;
    bool partStays;  // what a failed Create left
  };
  const Case cases[] = {{RipCreateError, false}, {RipWriteError, false}, {RipWriteError, false},
                        {RipWriteError, false},  {RipWriteError, false},  {RipFinishError, false},
                        {RipFinishError, false}};
  for (std::uint32_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("write " + std::to_string(i + 1));
    RipRig rig(Family::Win98, emu::GeneratedDisc({1000, 30}));
    RipJobList jobs = {rig.Job(0, PathOf(0)), rig.Job(1, PathOf(1))};
    rig.sys->ArmFileFaults({.failWriteNumber = i + 1});
    EXPECT_EQ(rig.Run(jobs), cases[i].result);
    EXPECT_FALSE(rig.sys->Exists(PathOf(0)));
    EXPECT_EQ(rig.sys->Exists(PathOf(0) + ".part"), cases[i].partStays);
    EXPECT_FALSE(rig.sys->Exists(PathOf(1)));
  }
  RipRig rig(Family::Win98, emu::GeneratedDisc({1000, 30}));
  rig.sys->ArmFileFaults({.failWriteNumber = 8});  // the second track's mark: the first is whole
  EXPECT_EQ(rig.Run({rig.Job(0, PathOf(0)), rig.Job(1, PathOf(1))}), RipCreateError);
  ExpectWholeFile(*rig.sys, PathOf(0), 0, 1000);
}

// Files that were there before a run: the finished track's is replaced, the one of the
// track whose read failed stays as it was, and nothing unfinished is left beside it.
TEST(RipWorker, AFailedTrackLeavesTheFileItWouldHaveReplaced) {
  RipRig rig(Family::Nt, Disc());
  rig.sys->PutFile(PathOf(0), "older 1");
  rig.sys->PutFile(PathOf(1), "older 2");
  rig.drive.AddReadFault({.firstLba = kStarts[1] + 13, .count = 1, .times = 5, .kind = emu::FaultKind::MediumError});
  EXPECT_EQ(rig.Run({rig.Job(0, PathOf(0)), rig.Job(1, PathOf(1))}), RipReadError);
  ExpectWholeFile(*rig.sys, PathOf(0), kStarts[0], 26);
  const std::string older = "older 2";
  EXPECT_EQ(rig.sys->FileBytes(PathOf(1)), std::vector<std::uint8_t>(older.begin(), older.end()));
  EXPECT_FALSE(rig.sys->Exists(PathOf(1) + ".part"));
}

// The image drive's own files are never written over, whatever name reaches them.
TEST(RipWorker, NeverWritesOverTheImagesOwnFiles) {
  RipRig rig(Family::Nt, Disc());
  rig.sys->PutFile("C:\\WAV\\TRACK01.WAV", "the image's own track");
  struct Images : ForwardingFiles {
    using ForwardingFiles::ForwardingFiles;
    std::vector<std::string> ImageFiles() override { return {"C:\\WAV\\track01.wav"}; }
  } files(*rig.sys);
  rig.context.files = &files;
  EXPECT_EQ(rig.Run({rig.Job(0, "C:\\WAV\\TRACK01.WAV")}), RipCreateError);
  EXPECT_TRUE(rig.log.reads.empty());
  EXPECT_EQ(rig.sys->FileBytes("C:\\WAV\\TRACK01.WAV")->size(), 21u);
  EXPECT_FALSE(rig.sys->Exists("C:\\WAV\\TRACK01.WAV.part"));
}

TEST(RipWorker, CreateFailureLeavesAnUnopenableFileAlone) {
  RipRig rig(Family::Win98, Disc());
  RipJobList jobs = {rig.Job(0, "C:\\NOWHERE\\A.WAV"), rig.Job(1, PathOf(1))};
  EXPECT_EQ(rig.Run(jobs), RipCreateError);
  EXPECT_TRUE(rig.log.reads.empty());
  EXPECT_FALSE(rig.sys->Exists(PathOf(1)));
}

// What stopped a run, for a caller that names it: the block and the drive's last result,
// or the file call's error.
TEST(RipWorker, FailureSaysWhereAndWhy) {
  {
    SCOPED_TRACE("read");
    RipRig rig(Family::Nt, Disc());
    RipFailure failure;
    rig.context.failure = &failure;
    rig.drive.AddReadFault({.firstLba = kStarts[1] + 20, .count = 1, .times = 5});
    EXPECT_EQ(rig.Run({rig.Job(0, PathOf(0)), rig.Job(1, PathOf(1))}), RipReadError);
    EXPECT_EQ(failure.lba, kStarts[1] + 13);
    EXPECT_EQ(failure.count, 13u);
    EXPECT_NE(failure.read, CdSuccess);
    EXPECT_EQ(failure.systemError, 0u);
    const ScsiOutcome* last = rig.engine->LastScsiOutcome();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->sense[2] & 0x0F, 0x03);  // still the failed read's sense for the caller
    EXPECT_EQ(last->sense[12], 0x11);
  }
  {
    SCOPED_TRACE("create");
    RipRig rig(Family::Win98, Disc());
    RipFailure failure;
    rig.context.failure = &failure;
    EXPECT_EQ(rig.Run({rig.Job(0, "C:\\NOWHERE\\A.WAV")}), RipCreateError);
    EXPECT_EQ(failure.systemError, win::kErrorPathNotFound);
    EXPECT_EQ(failure.count, 0u);
  }
  {
    SCOPED_TRACE("disk full");
    RipRig rig(Family::Win98, Disc());
    RipFailure failure;
    rig.context.failure = &failure;
    rig.sys->ArmFileFaults({.failWriteNumber = 2});  // the samples, as the file is finished
    EXPECT_EQ(rig.Run({rig.Job(0, PathOf(0))}), RipWriteError);
    EXPECT_EQ(failure.systemError, win::kErrorDiskFull);
  }
}

TEST(RipWorker, NegativeLengthIsNeverSaved) {
  RipRig rig(Family::Win98, Disc());
  RipJob job = rig.Job(0, PathOf(0));
  job.length = -13;
  EXPECT_EQ(rig.Run({job}), RipReadError);
  EXPECT_TRUE(rig.log.reads.empty());
  EXPECT_FALSE(rig.sys->Exists(PathOf(0)));
}

// The thread of a run: it works through the jobs on its own and posts the end last.
TEST(RipThread, RunsTheJobsAndPostsTheEnd) {
  RipRig rig(Family::Nt, Disc());
  RipJobList jobs = {rig.Job(0, PathOf(0)), rig.Job(4, PathOf(4))};
  rig.context.jobs = &jobs;
  {
    RipThread thread(rig.context);
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.Start());  // one run per thread object
  }  // waits for the thread
  ExpectWholeFile(*rig.sys, PathOf(0), 0, 26);
  ExpectWholeFile(*rig.sys, PathOf(4), kStarts[4], 40);
  ASSERT_FALSE(rig.notices.notices.empty());
  EXPECT_EQ(rig.notices.notices.back().wParam, kRipNoticeEnd);
  EXPECT_EQ(rig.notices.notices.back().lParam, RipDone);
}

// With a plan the worker reads as the plan says on either family: a drive reading 667
// samples early and a scratch that reads right one time in three still give the disc's
// own bytes; without one it keeps its 13-sector reads.
TEST(RipWorker, PlannedReadsCorrectOffsetAndRepairDamage) {
  for (Family f : {Family::Nt, Family::Win98}) {
    SCOPED_TRACE(f == Family::Nt ? "NT" : "98");
    RipRig rig(f, emu::GeneratedDisc({200, 300, 150}), "mmc-overread");
    rig.drive.SetReadOffset(667);
    rig.drive.SetDamage({{260, 4, emu::DamageKind::Unstable}});
    DiscInfo info;
    rig.engine->ReadDiscInfo(info, 0);
    rig.engine->SetReadSpeed(0xFFFF);
    ReadPlan plan = PlanForDisc(667, true, true, *rig.engine, info);
    EXPECT_TRUE(plan.c2);
    rig.context.plan = &plan;
    const RipJobList jobs{rig.Job(1, "C:\\WAV\\T2.WAV"), rig.Job(2, "C:\\WAV\\T3.WAV")};
    ASSERT_EQ(rig.Run(jobs), RipDone);
    std::vector<std::uint8_t> want(450 * 2352);
    rig.drive.Disc()->ReadSectors(200, 450, want.data());
    std::vector<std::uint8_t> got = rig.sys->FileBytes("C:\\WAV\\T2.WAV").value_or(std::vector<std::uint8_t>{});
    std::vector<std::uint8_t> got3 = rig.sys->FileBytes("C:\\WAV\\T3.WAV").value_or(std::vector<std::uint8_t>{});
    ASSERT_EQ(got.size(), 44u + 300 * 2352);
    ASSERT_EQ(got3.size(), 44u + 150 * 2352);
    EXPECT_TRUE(std::equal(got.begin() + 44, got.end(), want.begin()));
    EXPECT_TRUE(std::equal(got3.begin() + 44, got3.end(), want.begin() + 300 * 2352));
  }
}

// Damage is told by the file's sectors, at their place on the disc: with a correction
// that is not a whole sector, a damaged disc sector straddles two drive sectors, and a
// drive sector holding it marks only the file sectors its wrong samples land in, once each.
TEST(RipWorker, SecureReadingTellsTheFilesSuspectSectors) {
  struct Seen : ReadPlanObserver {
    explicit Seen(const RipProgress& p) : tally(p) {}
    void OnSuspect(std::int64_t lba, bool repaired, std::uint32_t reads) override {
      suspects.push_back({lba, repaired});
      tally.OnSuspect(lba, repaired, reads);
    }
    void OnEdgeSilence(std::uint32_t) override {}
    std::vector<std::pair<std::int64_t, bool>> suspects;
    SecureReadTally tally;
  };
  struct Case {
    std::int32_t offset;
    const char* model;
    emu::DamageKind kind;
    bool repaired;
  };
  const Case cases[] = {
      {667, "mmc", emu::DamageKind::C2, false},
      {-1164, "mmc", emu::DamageKind::C2, false},
      {0, "mmc", emu::DamageKind::C2, false},
      {-1164, "mmc-no-c2", emu::DamageKind::Unstable, true},
      {667, "mmc-no-c2", emu::DamageKind::Unstable, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + c.model);
    RipRig rig(Family::Win98, emu::GeneratedDisc({200, 300, 150}), c.model);
    rig.drive.SetReadOffset(c.offset);
    rig.drive.SetDamage({{300, 2, c.kind}});
    DiscInfo info;
    rig.engine->ReadDiscInfo(info, 0);
    rig.engine->SetReadSpeed(0xFFFF);
    ReadPlan plan = PlanForDisc(c.offset, true, false, *rig.engine, info);
    rig.context.plan = &plan;
    Seen seen(rig.progress);
    seen.tally.Reset(3);
    rig.context.planObserver = &seen;
    ASSERT_EQ(rig.Run({rig.Job(1, "C:\\WAV\\T2.WAV")}), RipDone);
    const std::vector<std::pair<std::int64_t, bool>> want{{300, c.repaired}, {301, c.repaired}};
    EXPECT_EQ(seen.suspects, want);
    EXPECT_EQ(seen.tally.Row(1).damaged, c.repaired ? 0u : 2u);
    EXPECT_EQ(seen.tally.Row(1).repaired, c.repaired ? 2u : 0u);
    // The file's wrong samples are those of the damaged sectors, no more.
    std::vector<std::uint8_t> disc(300 * 2352);
    rig.drive.Disc()->ReadSectors(200, 300, disc.data());
    const std::vector<std::uint8_t> file = rig.sys->FileBytes("C:\\WAV\\T2.WAV").value_or(std::vector<std::uint8_t>{});
    ASSERT_EQ(file.size(), 44u + disc.size());
    std::vector<std::int64_t> wrong;
    for (std::size_t i = 0; i < disc.size(); ++i) {
      if (file[44 + i] != disc[i] && (wrong.empty() || wrong.back() != 200 + static_cast<std::int64_t>(i / 2352)))
        wrong.push_back(200 + static_cast<std::int64_t>(i / 2352));
    }
    const std::vector<std::int64_t> damaged = c.repaired ? std::vector<std::int64_t>() : std::vector<std::int64_t>({300, 301});
    EXPECT_EQ(wrong, damaged);
  }
}

}  // namespace
}  // namespace deck::test
