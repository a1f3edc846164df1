#include "platform/OutputFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/ForwardingSystem.h"
#include "platform/native/PosixFiles.h"

namespace deck {
namespace {

struct HostFolder : ::testing::Test {
  std::unique_ptr<System> sys = MakePosixFiles();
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
               {At("none/x"), FileKind::Missing}};
  for (const auto& c : cases) EXPECT_EQ(sys->Examine(c.path).kind, c.kind) << c.path;

  // The same file by another name or through a link is the same file; equal bytes are not.
  EXPECT_TRUE(SameFile(*sys, At("a.bin"), At("hard.bin")));
  EXPECT_TRUE(SameFile(*sys, At("a.bin"), At("soft.bin")));
  EXPECT_TRUE(SameFile(*sys, At("a.bin"), dir + "/./a.bin"));
  EXPECT_FALSE(SameFile(*sys, At("a.bin"), At("copy.bin")));
  EXPECT_FALSE(SameFile(*sys, At("none"), At("none")));
}

// A system whose image drives read the given files.
class WithImages : public ForwardingSystem {
 public:
  WithImages(System& inner, std::vector<std::string> files) : ForwardingSystem(inner), files_(std::move(files)) {}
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

}  // namespace
}  // namespace deck
