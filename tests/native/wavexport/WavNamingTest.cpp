// Batch names, path splitting, the job list of a run and the two free-space checks.

#include <gtest/gtest.h>

#include <map>

#include "testmachine/EmulatedSystem.h"
#include "wavexport/WavNaming.h"

namespace deck::test {
namespace {

TEST(WavNaming, BatchPaths) {
  struct Case {
    const char* folder;
    const char* base;
    int track;
    const char* path;
    NameCode code = NameCode::Cp932;
  };
  const Case cases[] = {
      {"C:\\WAV", "TRACK", 5, "C:\\WAV\\TRACK05.WAV"},
      {"C:\\", "TRACK", 12, "C:\\TRACK12.WAV"},
      {"", "TRACK", 1, "\\TRACK01.WAV"},
      {"D:\\music\\", "Song", 99, "D:\\music\\Song99.WAV"},
      {"C:\\WAV", "T", 100, "C:\\WAV\\T100.WAV"},
      // The last character is a double-byte one whose trail byte is '\': not a separator.
      {"C:\\\x95\x5C", "TRACK", 3, "C:\\\x95\x5C\\TRACK03.WAV"},
      // UTF-8 "プ\" (E3 83 97 5C): read as code page 932, 97h would take the '\' along.
      {"C:\\\xE3\x83\x97\\", "TRACK", 4, "C:\\\xE3\x83\x97\\TRACK04.WAV", NameCode::Utf8},
  };
  for (const Case& c : cases) EXPECT_EQ(BatchPath(c.code, c.folder, c.base, ".WAV", c.track), c.path) << c.folder;
  EXPECT_EQ(SingleTrackName(5), "Track05");
  EXPECT_EQ(SingleTrackName(12), "Track12");
}

TEST(WavNaming, SplitPath) {
  struct Case {
    const char* path;
    PathParts parts;
    NameCode code = NameCode::Cp932;
  };
  const Case cases[] = {
      {"C:\\WAV\\TRACK05.WAV", {"C:", "\\WAV\\", "TRACK05", ".WAV"}},
      {"C:\\a.b\\name", {"C:", "\\a.b\\", "name", ""}},
      {"C:\\x.tar.wav", {"C:", "\\", "x.tar", ".wav"}},
      {"name.wav", {"", "", "name", ".wav"}},
      {"\\\\server\\share\\t.wav", {"", "\\\\server\\share\\", "t", ".wav"}},
      {"C:\\\x95\x5C.wav", {"C:", "\\", "\x95\x5C", ".wav"}},
      {"C:\\\xE3\x83\x97\\\xE3\x83\x97.wav", {"C:", "\\\xE3\x83\x97\\", "\xE3\x83\x97", ".wav"}, NameCode::Utf8},
  };
  for (const Case& c : cases) {
    PathParts p = SplitPath(c.code, c.path);
    EXPECT_EQ(p.drive, c.parts.drive) << c.path;
    EXPECT_EQ(p.directory, c.parts.directory) << c.path;
    EXPECT_EQ(p.name, c.parts.name) << c.path;
    EXPECT_EQ(p.extension, c.parts.extension) << c.path;
  }
  EXPECT_EQ(DriveIndexOf("c:\\x"), 2);
  EXPECT_EQ(DriveIndexOf("\\\\server\\x"), -1);
}

// Disks with the cluster size and free clusters a test wants.
class Disks : public emu::EmulatedSystem {
 public:
  explicit Disks(emu::Clock& c) : EmulatedSystem(c) {}
  struct Disk {
    std::uint32_t bytesPerCluster, freeClusters;
  };
  std::map<char, Disk> disks;
  int queries = 0;
  bool DiskFree(const std::string& root, DiskFreeSpace& out) override {
    ++queries;
    auto it = disks.find(root[0]);
    if (it == disks.end()) return false;
    out = {it->second.bytesPerCluster / 512, 512, it->second.freeClusters, 1000000};
    return true;
  }
};

// Scripted dialogs: what the user would choose, and what each dialog was opened with.
class Ui : public RipDestinationUi {
 public:
  bool confirm = true;
  std::vector<std::string> files;  // answers of the save-file dialog, in turn
  std::vector<bool> again;         // answers to "choose again?"
  Destination destination{"E:\\OUT", "Song", ".wav"};
  std::vector<std::string> log;

  bool ChooseDestination(std::uint64_t bytes, std::string& folder, std::string& base, std::string& ext) override {
    log.push_back("destination " + std::to_string(bytes) + " " + folder + " " + base + " " + ext);
    if (!confirm) return false;
    folder = destination.folder;
    base = destination.baseName;
    ext = destination.extension;
    return true;
  }
  bool ChooseFile(const std::string& folder, const std::string& initial, std::string& path) override {
    log.push_back("file " + folder + " " + initial);
    if (!confirm || files.empty()) return false;
    path = files.front();
    files.erase(files.begin());
    return true;
  }
  bool AskChooseAgain() override {
    log.push_back("again?");
    bool a = again.front();
    again.erase(again.begin());
    return a;
  }
};

DiscInfo ThreeTracks() {
  DiscInfo d;
  for (int i = 0; i < 3; ++i) d.tracks.push_back({.kind = 1, .number = i + 1, .start = 150 + 1000 * i, .length = 1000});
  return d;
}

struct NamingTest : ::testing::Test {
  emu::ManualClock clock;
  Disks sys{clock};
  Ui ui;
  RipNaming naming{"C:\\SAVE", ""};
  DiscInfo disc = ThreeTracks();
  void SetUp() override { sys.disks = {{'C', {4096, 1000000}}, {'D', {4096, 1000000}}, {'E', {4096, 1000000}}}; }
};

TEST_F(NamingTest, JobListNamesOnlyTheRowsWithoutAPath) {
  std::vector<RipRow> rows = {{0, true, ""}, {1, true, "D:\\KEEP.WAV"}, {2, true, ""}};
  RipJobList jobs;
  ASSERT_TRUE(BuildJobList(sys, naming, disc, rows, ui, jobs));
  // Two rows without a path: the destination dialog for their sectors only, "TRACK" first.
  EXPECT_EQ(ui.log, std::vector<std::string>{"destination 4704000 C:\\SAVE TRACK .WAV"});
  EXPECT_EQ(naming.folder, "E:\\OUT");
  EXPECT_EQ(naming.baseName, "Song");
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].path, "E:\\OUT\\Song01.wav");
  EXPECT_EQ(jobs[1].path, "D:\\KEEP.WAV");
  EXPECT_EQ(jobs[2].path, "E:\\OUT\\Song03.wav");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].path, jobs[i].path);
    EXPECT_EQ(jobs[i].trackIndex, i);
    EXPECT_EQ(jobs[i].row, i);
    EXPECT_EQ(jobs[i].start, 150 + 1000 * i);
    EXPECT_EQ(jobs[i].length, 1000);
  }
}

TEST_F(NamingTest, JobListWithOneRowWithoutAPathAsksForItsFile) {
  std::vector<RipRow> rows = {{0, false, ""}, {1, true, ""}, {2, true, "D:\\KEEP.WAV"}};
  ui.files = {"D:\\MINE\\two.wav"};
  RipJobList jobs;
  ASSERT_TRUE(BuildJobList(sys, naming, disc, rows, ui, jobs));
  EXPECT_EQ(ui.log, std::vector<std::string>{"file C:\\SAVE Track02"});
  EXPECT_EQ(naming.folder, "D:\\MINE\\");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].path, "D:\\MINE\\two.wav");
  EXPECT_EQ(jobs[0].row, 1);
  EXPECT_EQ(rows[0].path, "");  // unchecked: untouched
}

TEST_F(NamingTest, CancelledOrEmptyJobListStartsNothing) {
  for (int unnamed : {1, 2}) {
    std::vector<RipRow> rows = {{0, true, ""}, {1, unnamed == 2, ""}, {2, true, "D:\\K.WAV"}};
    ui.confirm = false;
    RipJobList jobs = {RipJob{}};
    EXPECT_FALSE(BuildJobList(sys, naming, disc, rows, ui, jobs)) << unnamed;
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(rows[0].path, "");
    EXPECT_EQ(naming.folder, "C:\\SAVE");
  }
  std::vector<RipRow> none = {{0, false, "C:\\A.WAV"}};
  RipJobList jobs;
  EXPECT_FALSE(BuildJobList(sys, naming, disc, none, ui, jobs));
}

TEST_F(NamingTest, EditingARowStartsFromItsPath) {
  RipRow row{1, false, "D:\\old\\Name.wav"};
  ui.files = {"E:\\new.wav"};
  ASSERT_TRUE(EditRowFileName(sys, naming, disc, row, ui));
  EXPECT_EQ(ui.log, std::vector<std::string>{"file D:\\old\\ Name.wav"});
  EXPECT_EQ(row.path, "E:\\new.wav");
  EXPECT_FALSE(row.checked);
  EXPECT_EQ(naming.folder, "E:\\");
}

// The single-track check compares bytes; "choose again" reopens the dialog as it was.
TEST_F(NamingTest, SaveFileSpaceCheck) {
  struct Case {
    const char* label;
    std::uint32_t freeClusters;
    std::vector<std::string> files;
    std::vector<bool> again;
    bool ok;
    const char* path;
    std::vector<std::string> log;
  };
  // 1000 sectors = 2,352,000 bytes = 574.2 clusters of 4096.
  const Case cases[] = {
      {"fits", 575, {"C:\\a.wav"}, {}, true, "C:\\a.wav", {"file C:\\SAVE Track01"}},
      {"too small, keep it", 574, {"C:\\a.wav"}, {false}, true, "C:\\a.wav", {"file C:\\SAVE Track01", "again?"}},
      {"too small, choose again", 574, {"C:\\a.wav", "D:\\b.wav"}, {true}, true, "D:\\b.wav",
       {"file C:\\SAVE Track01", "again?", "file C:\\SAVE Track01"}},
      {"unknown drive is not checked", 0, {"Q:\\a.wav"}, {}, true, "Q:\\a.wav", {"file C:\\SAVE Track01"}},
      {"network path is not checked", 0, {"\\\\srv\\a.wav"}, {}, true, "\\\\srv\\a.wav", {"file C:\\SAVE Track01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    sys.disks['C'].freeClusters = c.freeClusters;
    Ui u;
    u.files = c.files;
    u.again = c.again;
    RipNaming n = naming;
    std::string path;
    EXPECT_EQ(ChooseTrackFile(sys, n, n.folder, "Track01", 1000, u, path), c.ok);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(u.log, c.log);
  }
}

// Two tracks given one file: the later would replace the earlier's file.
TEST_F(NamingTest, AFileNamedByTwoJobsIsFound) {
  const struct {
    const char* label;
    std::vector<const char*> paths;
    int twice;
  } cases[] = {
      {"all apart", {"C:\\SAVE\\A.WAV", "C:\\SAVE\\B.WAV", "D:\\SAVE\\A.WAV"}, -1},
      {"the same in another case", {"C:\\SAVE\\A.WAV", "c:\\save\\a.wav"}, 1},
      {"the third as the first", {"C:\\A.WAV", "C:\\B.WAV", "C:\\A.WAV"}, 2},
      // ヂ (83 61) and ア (83 41): their trail bytes differ only in ASCII case.
      {"double-byte names", {"C:\\\x83\x61.WAV", "C:\\\x83\x41.WAV"}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RipJobList jobs;
    for (const char* path : c.paths) jobs.push_back({.length = 2, .path = path});
    EXPECT_EQ(FindJobNamedTwice(sys, jobs), c.twice);
  }
}

TEST_F(NamingTest, PreRunClusterCheck) {
  struct Case {
    const char* label;
    std::map<char, Disks::Disk> disks;
    std::vector<std::pair<const char*, std::int32_t>> jobs;  // path, sectors
    int failing;
  };
  // 2 sectors = 4,704 bytes = 2 clusters of 4096; 1000 sectors on 32 KB clusters = 72.
  const Case cases[] = {
      {"third of three fails", {{'C', {4096, 5}}}, {{"C:\\1", 2}, {"C:\\2", 2}, {"c:\\3", 2}}, 2},
      {"exactly enough", {{'C', {4096, 6}}}, {{"C:\\1", 2}, {"C:\\2", 2}, {"C:\\3", 2}}, -1},
      {"drives counted apart", {{'C', {4096, 2}}, {'D', {4096, 2}}}, {{"C:\\1", 2}, {"D:\\2", 2}}, -1},
      {"rounded up to 72", {{'C', {32768, 71}}}, {{"C:\\1", 1000}}, 0},
      {"72 clusters fit", {{'C', {32768, 72}}}, {{"C:\\1", 1000}}, -1},
      // 2,352,000 bytes fit into 574.22 clusters' bytes, but a file takes whole clusters.
      {"bytes fit, clusters do not", {{'C', {4096, 574}}}, {{"C:\\1", 1000}}, 0},
      {"unreadable drive and network path pass", {{'C', {4096, 0}}}, {{"Q:\\1", 2}, {"\\\\s\\2", 2}, {"C:\\3", 2}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    sys.disks = c.disks;
    RipJobList jobs;
    for (auto& [path, length] : c.jobs) jobs.push_back({.length = length, .path = path});
    EXPECT_EQ(FindJobWithoutRoom(sys, jobs), c.failing);
  }
  // Each drive is asked once, however many jobs it holds.
  sys.disks = {{'C', {4096, 100}}};
  sys.queries = 0;
  EXPECT_EQ(FindJobWithoutRoom(sys, {{.length = 2, .path = "C:\\1"}, {.length = 2, .path = "C:\\2"}}), -1);
  EXPECT_EQ(sys.queries, 1);
}

}  // namespace
}  // namespace deck::test
