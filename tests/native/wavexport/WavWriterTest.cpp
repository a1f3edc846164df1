// The WAV file's bytes, its placeholders, and every failure of the writer on the
// emulated file system.

#include <gtest/gtest.h>

#include <vector>

#include "testmachine/EmulatedSystem.h"
#include "wavexport/WavWriter.h"

namespace deck::test {
namespace {

// The header written out by hand, sizes given.
std::vector<std::uint8_t> Header(std::uint32_t riffSize, std::uint32_t dataSize) {
  std::vector<std::uint8_t> h = {
      'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0,
      0x44, 0xAC, 0, 0,      // 44100
      0x10, 0xB1, 0x02, 0,   // 176400
      4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    h[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    h[40 + i] = static_cast<std::uint8_t>(dataSize >> (8 * i));
  }
  return h;
}

std::vector<std::uint8_t> Sector(std::uint8_t seed) {
  std::vector<std::uint8_t> s(2352);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
  return s;
}

struct WriterTest : ::testing::Test {
  emu::ManualClock clock;
  emu::EmulatedSystem sys{clock};
  void SetUp() override { sys.MakeDirectory("C:\\WAV"); }
};

TEST_F(WriterTest, BytesForZeroAndSeveralSectors) {
  for (std::uint8_t n : {0, 1, 3}) {
    SCOPED_TRACE(int{n});
    std::vector<std::uint8_t> expected = Header(36 + 2352u * n, 2352u * n);
    {
      WavWriter w(sys);
      ASSERT_EQ(w.Create("C:\\WAV\\T.WAV"), WavOk);
      for (std::uint8_t i = 0; i < n; ++i) {
        std::vector<std::uint8_t> s = Sector(i);
        ASSERT_EQ(w.Write(s.data(), 2352), WavOk);
        expected.insert(expected.end(), s.begin(), s.end());
      }
      ASSERT_EQ(w.Finish(), WavOk);
      EXPECT_EQ(w.Finish(), WavOk);  // closed: nothing more happens
    }
    EXPECT_EQ(sys.FileBytes("C:\\WAV\\T.WAV"), expected);
    EXPECT_EQ(sys.OpenHandleCount(), 0u);
  }
}

TEST_F(WriterTest, PlaceholdersUntilFinishAndAfterAnUnfinishedWriter) {
  std::vector<std::uint8_t> s = Sector(9);
  {
    WavWriter w(sys);
    ASSERT_EQ(w.Create("C:\\WAV\\T.WAV"), WavOk);
    ASSERT_EQ(w.Write(s.data(), 2352), WavOk);
  }  // never finished: closed as it stands
  // The unfinished file keeps its mark where the RIFF header will go; the name is untouched.
  std::vector<std::uint8_t> expected = {0x00, 'D', 'E', 'C', 'K', ' ', 'P', 'A', 'R', 'T', 0x00, 0xFF, 0x1A, 0x0D, 0x0A, 0x00};
  const std::vector<std::uint8_t> header = Header(0, 16);
  expected.insert(expected.end(), header.begin() + 16, header.end());
  expected.insert(expected.end(), s.begin(), s.end());
  EXPECT_EQ(sys.FileBytes("C:\\WAV\\T.WAV.part"), expected);
  EXPECT_FALSE(sys.Exists("C:\\WAV\\T.WAV"));
  EXPECT_EQ(sys.OpenHandleCount(), 0u);

  // The next writer of the name knows the mark as an unfinished file of its own and
  // takes its place; one without the mark is someone else's and stays.
  WavWriter again(sys);
  ASSERT_EQ(again.Create("C:\\WAV\\T.WAV"), WavOk);
  ASSERT_EQ(again.Finish(), WavOk);
  EXPECT_EQ(sys.FileBytes("C:\\WAV\\T.WAV"), Header(36, 0));
  EXPECT_FALSE(sys.Exists("C:\\WAV\\T.WAV.part"));
  sys.PutFile("C:\\WAV\\T.WAV.part", "a file of the user's");
  WavWriter refused(sys);
  EXPECT_EQ(refused.Create("C:\\WAV\\T.WAV"), WavOpenFailed);
  const std::string users = "a file of the user's";
  EXPECT_EQ(sys.FileBytes("C:\\WAV\\T.WAV.part"), std::vector<std::uint8_t>(users.begin(), users.end()));
  EXPECT_EQ(sys.FileBytes("C:\\WAV\\T.WAV"), Header(36, 0));
}

TEST_F(WriterTest, CreateReplacesAnOldFileAndRemoveDeletesIt) {
  sys.PutFile("C:\\WAV\\T.WAV", std::string(100000, 'x'));
  WavWriter w(sys);
  ASSERT_EQ(w.Create("C:\\WAV\\T.WAV"), WavOk);
  ASSERT_EQ(w.Finish(), WavOk);
  EXPECT_EQ(sys.FileBytes("C:\\WAV\\T.WAV"), Header(36, 0));
  EXPECT_TRUE(w.Remove());
  EXPECT_FALSE(sys.Exists("C:\\WAV\\T.WAV"));
  EXPECT_FALSE(w.Remove());  // already gone

  WavWriter fresh(sys);
  EXPECT_TRUE(fresh.Remove());  // no name: nothing to delete
}

TEST_F(WriterTest, MissingFolderFailsTheOpenAndLeavesNothing) {
  WavWriter w(sys);
  EXPECT_EQ(w.Create("C:\\NOWHERE\\T.WAV"), WavOpenFailed);
  EXPECT_EQ(w.lastError(), win::kErrorPathNotFound);
  EXPECT_EQ(w.name(), "C:\\NOWHERE\\T.WAV");
  EXPECT_FALSE(sys.Exists("C:\\NOWHERE\\T.WAV"));
  EXPECT_EQ(w.Finish(), WavOk);  // nothing open
  EXPECT_EQ(sys.OpenHandleCount(), 0u);
}

// A full disk at each write call in turn. The writes are gathered a megabyte at a time,
// so three pieces of 600,000 bytes reach the file as: the unfinished file's mark (Create),
// the header with the first piece (at the second), the second piece (at the third), the
// last piece and the data size (Finish), the first bytes when the file is closed.
TEST_F(WriterTest, FullDiskAtEveryWrite) {
  struct Case {
    const char* label;
    WavStatus create, write, finish;
  };
  const Case cases[] = {
      {"unfinished mark", WavOpenFailed, WavOk, WavOk},
      {"header and first piece", WavOk, WavWriteFailed, WavWriteFailed},
      {"second piece", WavOk, WavWriteFailed, WavWriteFailed},
      {"last piece", WavOk, WavOk, WavWriteFailed},
      {"data size", WavOk, WavOk, WavChunkFailed},
      {"first bytes at close", WavOk, WavOk, WavCloseFailed},
  };
  const std::vector<std::uint8_t> piece(600000, 0x5A);
  for (std::uint32_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    sys.ArmFileFaults({.failWriteNumber = i + 1});
    {
      WavWriter w(sys);
      std::uint32_t error = 0;
      auto note = [&](WavStatus r) {
        if (r != WavOk) error = w.lastError();
        return r;
      };
      WavStatus create = note(w.Create("C:\\WAV\\T.WAV")), write = WavOk, finish = WavOk;
      if (create == WavOk) {
        // After a failed write every later one fails too: a file that lost bytes is never
        // finished.
        for (int b = 0; b < 3; ++b) {
          if (WavStatus r = note(w.Write(piece.data(), static_cast<std::uint32_t>(piece.size()))); r != WavOk) write = r;
        }
        finish = note(w.Finish());
      }
      EXPECT_EQ(create, c.create);
      EXPECT_EQ(write, c.write);
      EXPECT_EQ(finish, c.finish);
      EXPECT_EQ(error, win::kErrorDiskFull);
    }
    sys.ClearFileFaults();
    EXPECT_EQ(sys.OpenHandleCount(), 0u);
    // A file takes the name only when Finish succeeds; the writer deletes nothing it wrote on.
    const bool finished = c.create == WavOk && c.finish == WavOk;
    EXPECT_EQ(sys.Exists("C:\\WAV\\T.WAV"), finished);
    EXPECT_EQ(sys.Exists("C:\\WAV\\T.WAV.part"), i > 0 && !finished);
    sys.RemoveFile("C:\\WAV\\T.WAV.part");
    sys.RemoveFile("C:\\WAV\\T.WAV");
  }
}

// A disk that fills up part-way: a block held in memory fails when the file is finished,
// one as large as the buffer at once; neither file takes the name.
TEST_F(WriterTest, DiskFillingUpFailsTheFile) {
  const struct {
    std::uint32_t bytes;
    WavStatus write, finish;
  } cases[] = {{30576, WavOk, WavWriteFailed}, {PartFile::kBufferBytes, WavWriteFailed, WavWriteFailed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    sys.SetFreeSpace('C', 3 * 4096);
    {
      WavWriter w(sys);
      ASSERT_EQ(w.Create("C:\\WAV\\T.WAV"), WavOk);
      std::vector<std::uint8_t> block(c.bytes);
      EXPECT_EQ(w.Write(block.data(), c.bytes), c.write);
      EXPECT_EQ(w.Finish(), c.finish);
      EXPECT_EQ(w.lastError(), win::kErrorDiskFull);
      EXPECT_TRUE(w.Remove());
    }
    EXPECT_FALSE(sys.Exists("C:\\WAV\\T.WAV"));
    EXPECT_FALSE(sys.Exists("C:\\WAV\\T.WAV.part"));
  }
}

}  // namespace
}  // namespace deck::test
