#include "platform/OutputFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/ForwardingSystem.h"
#include "platform/TextCodec.h"
#include "platform/native/PosixFiles.h"

namespace deck {
namespace {

struct HostFolder : ::testing::Test {
  std::unique_ptr<Files> sys = MakePosixFiles();
  std::string dir;
  void SetUp() override {
    char name[] = "/tmp/deck-output-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string At(const char* name) const { return dir + "/" + name; }
  void Put(const char* name, const std::string& bytes) const { std::ofstream(At(name), std::ios::binary) << bytes; }
  std::string Get(const char* name) const {
    std::ifstream f(At(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
};

TEST_F(HostFolder, KindsAndIdentities) {
  Put("a.bin", "a");
  Put("copy.bin", "a");
  ASSERT_EQ(::link(At("a.bin").c_str(), At("hard.bin").c_str()), 0);
  ASSERT_EQ(::symlink("a.bin", At("soft.bin").c_str()), 0);
  ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0600), 0);
  const struct {
    std::string path;
    FileKind kind;
  } cases[] = {{At("a.bin"), FileKind::Regular}, {dir, FileKind::Folder},      {At("soft.bin"), FileKind::Link},
               {At("pipe"), FileKind::Pipe},     {"/dev/null", FileKind::Device}, {At("none"), FileKind::Missing},
               {At("none/x"), FileKind::Missing}, {dir + "/" + std::string(300, 'n'), FileKind::Missing}};
  for (const auto& c : cases) EXPECT_EQ(sys->Examine(c.path).kind, c.kind) << c.path;

  // The same file by another name or through a link is the same file; equal bytes are not.
  EXPECT_TRUE(SameFile(*sys, At("a.bin"), At("hard.bin")));
  EXPECT_TRUE(SameFile(*sys, At("a.bin"), At("soft.bin")));
  EXPECT_TRUE(SameFile(*sys, At("a.bin"), dir + "/./a.bin"));
  EXPECT_FALSE(SameFile(*sys, At("a.bin"), At("copy.bin")));
  EXPECT_FALSE(SameFile(*sys, At("none"), At("none")));
}

// Files of a machine whose image drives read the given ones.
class WithImages : public ForwardingFiles {
 public:
  WithImages(Files& inner, std::vector<std::string> files) : ForwardingFiles(inner), files_(std::move(files)) {}
  std::vector<std::string> ImageFiles() override { return files_; }

 private:
  std::vector<std::string> files_;
};

TEST_F(HostFolder, RefusedTargetsAreLeftAsTheyWere) {
  Put("disc.bin", "the image");
  ASSERT_EQ(::link(At("disc.bin").c_str(), At("alias.bin").c_str()), 0);
  ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0600), 0);
  WithImages files(*sys, {At("disc.bin")});
  const struct {
    std::string path;
    OutputRefusal refusal;
  } cases[] = {{At("alias.bin"), OutputRefusal::ImageFile},
               {At("pipe"), OutputRefusal::NotRegular},
               {dir, OutputRefusal::NotRegular},
               {"/dev/null", OutputRefusal::NotRegular}};
  for (const auto& c : cases) {
    PartFile part(files);
    EXPECT_EQ(part.Create(c.path).refusal, c.refusal) << c.path;
    EXPECT_FALSE(part.IsOpen());
    EXPECT_NE(sys->Examine(c.path + kPartSuffix).kind, FileKind::Regular) << "nothing written for " << c.path;
  }
  EXPECT_EQ(Get("disc.bin"), "the image");
}

TEST_F(HostFolder, ShortAndLongContentsReplaceTheOldFileOnlyWhenComplete) {
  for (const std::string& contents : {std::string("tiny"), std::string(40, 'x') + "end"}) {
    Put("out", "the older file");
    PartFile part(*sys);
    ASSERT_TRUE(part.Create(At("out")));
    // Written in two pieces, the first inside the mark, with a step back into it.
    ASSERT_TRUE(part.Write(contents.data(), 3).ok);
    ASSERT_TRUE(part.Write(contents.data() + 3, static_cast<std::uint32_t>(contents.size() - 3)).ok);
    ASSERT_TRUE(part.Seek(1).ok);
    ASSERT_TRUE(part.Write("Y", 1).ok);
    EXPECT_EQ(Get("out"), "the older file");
    ASSERT_TRUE(part.Close());
    ASSERT_TRUE(part.Replace());
    std::string expected = contents;
    expected[1] = 'Y';
    EXPECT_EQ(Get("out"), expected);
    EXPECT_EQ(sys->Examine(At("out.part")).kind, FileKind::Missing);
  }
}

TEST_F(HostFolder, ATargetThatBecameAPipeMeanwhileIsNotReplaced) {
  PartFile part(*sys);
  ASSERT_TRUE(part.Create(At("out")));
  ASSERT_TRUE(part.Write("data", 4).ok);
  ASSERT_EQ(::mkfifo(At("out").c_str(), 0600), 0);
  EXPECT_FALSE(part.Replace());
  EXPECT_EQ(part.check().refusal, OutputRefusal::NotRegular);
  EXPECT_EQ(sys->Examine(At("out")).kind, FileKind::Pipe);
  EXPECT_TRUE(part.Remove());
  EXPECT_EQ(sys->Examine(At("out.part")).kind, FileKind::Missing);
}

// A name as long as a file system takes (255 bytes) is written: its part file's name is
// cut to fit, differs for names that differ only at their end (track numbers), and is the
// same again for the next run, which removes one a killed run left.
TEST_F(HostFolder, NamesTooLongForThePartSuffixAreWrittenAllTheSame) {
  const std::string kana = "\xE3\x81\x82";  // あ: three bytes in UTF-8
  std::string japanese;
  for (int i = 0; i < 82; ++i) japanese += kana;
  const std::string names[] = {std::string(247, 'x') + "01.WAV", std::string(247, 'x') + "02.WAV",
                               japanese + "01.WAV"};
  std::vector<std::string> parts;
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    ASSERT_LE(name.size(), 255u);
    std::string partPath;
    {
      // Left by a run killed half-way: the next run's part file has the same name and
      // takes its place.
      PartFile killed(*sys);
      ASSERT_TRUE(killed.Create(At(name.c_str()))) << killed.lastError();
      partPath = killed.partPath();
      ASSERT_TRUE(killed.Write("data", 4).ok);
      ASSERT_TRUE(killed.Drain().ok);
    }
    const std::string partName = partPath.substr(dir.size() + 1);
    EXPECT_LE(partName.size(), 255u);
    EXPECT_TRUE(IsUtf8(partName));
    parts.push_back(partName);
    PartFile next(*sys);
    ASSERT_TRUE(next.Create(At(name.c_str())));
    EXPECT_EQ(next.partPath(), partPath);
    ASSERT_TRUE(next.Write("whole", 5).ok);
    ASSERT_TRUE(next.Close());
    ASSERT_TRUE(next.Replace());
    EXPECT_EQ(Get(name.c_str()), "whole");
  }
  EXPECT_NE(parts[0], parts[1]);
  // A name too long itself fails at once, before anything would be read for it.
  PartFile tooLong(*sys);
  tooLong.Create(At(std::string(256, 'z').c_str()));
  EXPECT_FALSE(tooLong.IsOpen());
  EXPECT_NE(tooLong.lastError(), 0u);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left.size(), 3u) << "only the finished files";
}

// The host's files with the calls that matter for what reaches the disk, in order.
class CallLog : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  std::vector<std::string> calls;
  std::uint32_t writes = 0;
  std::function<void()> beforeRename;
  SysResult Write(Handle h, const void* b, std::uint32_t n) override {
    ++writes;
    return inner().Write(h, b, n);
  }
  SysResult Flush(Handle h) override {
    calls.push_back("flush");
    return inner().Flush(h);
  }
  SysResult RenameFile(const std::string& f, const std::string& t, bool replace) override {
    calls.push_back(replace ? "replace" : "rename");
    if (beforeRename) std::exchange(beforeRename, nullptr)();
    return inner().RenameFile(f, t, replace);
  }
};

// Small writes reach the file in large pieces, with steps back into the mark, into bytes
// already written and past the buffer's end all landing where they belong.
TEST_F(HostFolder, SmallWritesGoOutInLargePieces) {
  CallLog log(*sys);
  PartFile part(log);
  ASSERT_TRUE(part.Create(At("out")));
  std::string expected;
  const std::uint32_t block = 30576;
  const std::uint32_t blocks = 3 * PartFile::kBufferBytes / block;
  for (std::uint32_t i = 0; i < blocks; ++i) {
    const std::string b(block, static_cast<char>('a' + i % 26));
    ASSERT_TRUE(part.Write(b.data(), block).ok);
    expected += b;
  }
  EXPECT_LE(log.writes, 1 + 3u);  // the mark, then a piece per buffer's worth
  for (const std::uint64_t at : {std::uint64_t{2}, std::uint64_t{40}, std::uint64_t{PartFile::kBufferBytes + 5},
                                 std::uint64_t{expected.size() - 3}}) {
    ASSERT_TRUE(part.Seek(at).ok);
    ASSERT_TRUE(part.Write("XYZ", 3).ok);
    expected.replace(at, 3, "XYZ");
  }
  ASSERT_TRUE(part.Seek(expected.size()).ok);
  ASSERT_TRUE(part.Write("end", 3).ok);
  expected += "end";
  ASSERT_TRUE(part.Replace());
  EXPECT_EQ(Get("out"), expected);
}

// A new name is taken without a flush: there is nothing to lose. An existing file gives
// way only to one that was flushed to disk first, also when it appeared while the new one
// is about to be renamed, and also when the contents were printed into the part file by
// other means.
TEST_F(HostFolder, FlushedOnlyBeforeReplacingAnExistingFile) {
  const struct {
    const char* label;
    bool before, meanwhile;
    std::vector<std::string> calls;
  } cases[] = {{"new name", false, false, {"rename"}},
               {"existing file", true, false, {"flush", "replace"}},
               {"appearing at the rename", false, true, {"rename", "flush", "replace"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ::unlink(At("out").c_str());
    if (c.before) Put("out", "the older file");
    CallLog log(*sys);
    PartFile part(log);
    ASSERT_TRUE(part.Create(At("out")));
    ASSERT_TRUE(part.Close());
    std::ofstream(At("out.part"), std::ios::binary) << "printed";
    if (c.meanwhile) log.beforeRename = [&] { Put("out", "someone else's"); };
    ASSERT_TRUE(part.Replace());
    EXPECT_EQ(log.calls, c.calls);
    EXPECT_EQ(Get("out"), "printed");
  }
}

}  // namespace
}  // namespace deck
