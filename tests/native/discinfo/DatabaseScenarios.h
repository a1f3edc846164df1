#pragma once
// Database behaviours checked over any System: the in-memory machine natively and the
// real Win32 file API under Wine. Each takes a folder to put its file in.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "discinfo/DiscDatabase.h"
#include "native/discinfo/FaultySystem.h"

namespace deck::test {

using Bytes = std::vector<std::uint8_t>;

inline bool Exists(Files& sys, const std::string& path) {
  return sys.FileAttributes(path) != win::kInvalidFileAttributes;
}

inline Bytes ReadAll(Files& sys, const std::string& path) {
  Bytes out;
  OpenResult f = sys.OpenFile(path, win::kGenericRead, win::kFileShareRead, win::kOpenExisting, 0);
  if (!f.ok()) return out;
  std::uint64_t size = 0;
  std::uint32_t error = 0;
  if (sys.FileSize(f.handle, size, error) && size > 0) {
    out.resize(size);
    SysResult r = sys.Read(f.handle, out.data(), static_cast<std::uint32_t>(size));
    out.resize(r ? r.bytes : 0);
  }
  sys.Close(f.handle);
  return out;
}

inline void WriteAll(Files& sys, const std::string& path, const Bytes& bytes) {
  OpenResult f = sys.OpenFile(path, win::kGenericWrite, 0, win::kCreateAlways, win::kFileAttributeNormal);
  ASSERT_TRUE(f.ok()) << path << " error " << f.error;
  if (!bytes.empty()) {
    ASSERT_TRUE(sys.Write(f.handle, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
  }
  sys.Close(f.handle);
}

inline Bytes Header() { return Bytes(kDiscDatabaseHeader, kDiscDatabaseHeader + kDiscDatabaseHeaderSize); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline DiscInfo MakeDisc(std::int32_t endOfDisc, std::vector<std::int32_t> starts) {
  DiscInfo d;
  d.valid = 1;
  d.endOfDisc = endOfDisc;
  d.trackCount = static_cast<int>(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    TrackInfo t;
    t.kind = 1;
    t.number = static_cast<int>(i + 1);
    t.start = starts[i];
    d.tracks.push_back(t);
  }
  return d;
}

inline DiscInfo Titled(DiscInfo d, const std::string& tag) {
  d.albumTitle = tag + " album";
  d.albumArtist = tag + " band";
  for (std::size_t i = 0; i < d.tracks.size(); ++i) {
    d.tracks[i].title = tag + " song " + std::to_string(i + 1);
    d.tracks[i].artist = i % 2 ? "" : tag + " singer";
  }
  d.programOrder = {static_cast<std::int32_t>(d.tracks.size()) - 1, 0};
  return d;
}

struct Titles {
  std::string albumTitle, albumArtist;
  std::vector<std::string> trackTexts;
  PlayList program;
  bool operator==(const Titles&) const = default;
};
inline Titles TitlesOf(const DiscInfo& d) {
  Titles t{d.albumTitle, d.albumArtist, {}, d.programOrder};
  for (const TrackInfo& tr : d.tracks) {
    t.trackTexts.push_back(tr.title);
    t.trackTexts.push_back(tr.artist);
  }
  return t;
}

// Loads the disc's titles through a fresh object; the disc comes in with stale titles
// so that a Load which does not empty them shows.
inline Titles LoadTitles(Files& sys, const std::string& path, DiscInfo disc) {
  disc = Titled(disc, "stale");
  DiscDatabase db(sys, path);
  db.Load(disc);
  return TitlesOf(disc);
}

inline void FirstLoadCreatesTheHeader(Files& sys, const std::string& dir) {
  const std::string path = dir + "\\first.DCK";
  sys.RemoveFile(path);
  const DiscInfo disc = MakeDisc(900, {0, 450});
  EXPECT_EQ(LoadTitles(sys, path, disc), TitlesOf(disc));
  EXPECT_EQ(ReadAll(sys, path), Header());
  // A save on a file found empty writes the header and stores the record as well.
  WriteAll(sys, path, {});
  const DiscInfo a = Titled(disc, "a");
  {
    DiscDatabase db(sys, path);
    EXPECT_EQ(db.Save(a), 1);
  }
  EXPECT_EQ(ReadAll(sys, path), Concat({Header(), BuildDiscRecord(a)}));
}

inline void TitlesRoundTrip(Files& sys, const std::string& dir) {
  std::string name;
  ASSERT_TRUE(NameFromUtf8(sys.Names(), "タイトル.DCK", name));
  const std::string path = dir + "\\" + name;
  sys.RemoveFile(path);
  DiscInfo disc = MakeDisc(150 + 4500 * 40, {150, 20000, 40000});
  disc.albumTitle = "\xB6\xDE\xB2\xC4\xDE";              // half-width katakana
  disc.albumArtist = "\x8A\xBF\x8E\x9A\x95\x5C";         // two-byte kanji, trail byte 0x5C
  disc.tracks[0].title = std::string("nul\0inside", 10);  // lengths are bytes, not C strings
  disc.tracks[2].artist = "\x82\xA0\x81\x40\x82\xA2";
  disc.programOrder = {2, 7, 0, -1, 98};  // positions beyond the track list are kept
  disc.tracks[1].cdText.title = "cd text";
  {
    DiscDatabase db(sys, path);
    EXPECT_EQ(db.Save(disc), 1);
  }
  DiscInfo loaded = Titled(disc, "stale");
  loaded.albumCdText.title = "album cd text";
  {
    DiscDatabase db(sys, path);
    db.Load(loaded);
  }
  EXPECT_EQ(TitlesOf(loaded), TitlesOf(disc));
  EXPECT_EQ(loaded.tracks[1].cdText.title, "cd text") << "Load leaves the CD-TEXT alone";
  EXPECT_EQ(loaded.albumCdText.title, "album cd text");
  EXPECT_EQ(ReadAll(sys, path), Concat({Header(), BuildDiscRecord(disc)}));
}

inline void UpdatedDiscMovesToTheEnd(Files& sys, const std::string& dir) {
  const std::string path = dir + "\\order.DCK";
  sys.RemoveFile(path);
  const DiscInfo a = Titled(MakeDisc(9000, {0, 3000, 6000}), "a");
  const DiscInfo b = Titled(MakeDisc(12000, {0, 5000}), "b");
  DiscInfo a2 = Titled(a, "a second time, longer");
  auto save = [&](const DiscInfo& d) {
    DiscDatabase db(sys, path);
    EXPECT_EQ(db.Save(d), 1);
  };
  save(a);
  save(a2);
  EXPECT_EQ(ReadAll(sys, path), Concat({Header(), BuildDiscRecord(a2)}));
  save(b);
  save(a);
  EXPECT_EQ(ReadAll(sys, path), Concat({Header(), BuildDiscRecord(b), BuildDiscRecord(a)}));
  EXPECT_EQ(LoadTitles(sys, path, a), TitlesOf(a));
  EXPECT_EQ(LoadTitles(sys, path, b), TitlesOf(b));
}

// Fails each file call of one save in turn, once as a plain error and once as a crash
// (every later call fails as well), then opens the file afresh. The save must have left
// either the old file (result 0) or the new one (result 1), byte for byte, and no journal.
inline void InterruptedSaveKeepsTheOldFile(Files& base, const std::string& dir) {
  const std::string path = dir + "\\faults.DCK";
  const DiscInfo a = Titled(MakeDisc(9000, {0, 3000, 6000}), "a");
  const DiscInfo b = Titled(MakeDisc(12000, {0, 5000}), "b");
  const DiscInfo c = Titled(MakeDisc(15000, {0}), "c");
  const DiscInfo aNew = Titled(a, "new titles for a");
  const Bytes before = Concat({Header(), BuildDiscRecord(b), BuildDiscRecord(a), BuildDiscRecord(c)});
  const Bytes after = Concat({Header(), BuildDiscRecord(b), BuildDiscRecord(c), BuildDiscRecord(aNew)});

  WriteAll(base, path, before);
  int steps = 0;
  {
    FaultySystem counting(base);
    DiscDatabase db(counting, path);
    ASSERT_EQ(db.Save(aNew), 1);
    steps = counting.calls;
  }
  ASSERT_EQ(ReadAll(base, path), after);

  const std::string journal = DiscDatabase(base, path).JournalPath();
  for (bool crash : {false, true}) {
    for (int n = 1; n <= steps; ++n) {
      SCOPED_TRACE((crash ? "crash at file call " : "failure of file call ") + std::to_string(n));
      base.RemoveFile(journal);
      WriteAll(base, path, before);
      int result = -1;
      {
        FaultySystem faulty(base);
        faulty.failAt = n;
        faulty.crash = crash;
        DiscDatabase db(faulty, path);
        result = db.Save(aNew);
        // The call that failed is what the refusal names (the doubles fail as a full disk).
        if (result == 0) {
          EXPECT_EQ(db.SaveOutcome().fault, TitleSaveFault::DiskFull);
        }
      }
      const Titles seen = LoadTitles(base, path, a);
      EXPECT_EQ(seen, TitlesOf(result == 1 ? aNew : a));
      EXPECT_EQ(ReadAll(base, path), result == 1 ? after : before) << "result " << result;
      EXPECT_FALSE(Exists(base, journal));
    }
  }
}

inline void SecondOpenerIsRefused(Files& sys, const std::string& dir) {
  const std::string path = dir + "\\shared.DCK";
  sys.RemoveFile(path);
  const DiscInfo a = Titled(MakeDisc(9000, {0, 3000}), "a");
  {
    DiscDatabase db(sys, path);
    ASSERT_TRUE(db.IsOpen());
    ASSERT_EQ(db.Save(a), 1);

    OpenResult other = sys.OpenFile(path, win::kGenericRead,
                                    win::kFileShareRead | win::kFileShareWrite | win::kFileShareDelete,
                                    win::kOpenExisting, 0);
    EXPECT_FALSE(other.ok());
    EXPECT_EQ(other.error, win::kErrorSharingViolation);
    if (other.ok()) sys.Close(other.handle);

    DiscDatabase second(sys, path);
    EXPECT_FALSE(second.IsOpen());
    DiscInfo probe = a;
    second.Load(probe);
    EXPECT_EQ(TitlesOf(probe), TitlesOf(MakeDisc(9000, {0, 3000})));
    EXPECT_EQ(second.Save(Titled(a, "other")), 0);
    EXPECT_EQ(second.SaveOutcome().fault, TitleSaveFault::InUse);

    ASSERT_EQ(db.Save(Titled(a, "again")), 1) << "the first object keeps its hold across saves";
  }
  EXPECT_EQ(LoadTitles(sys, path, a), TitlesOf(Titled(a, "again")));
}

// A database the user may only read: its titles show, nothing is written (not even the
// journal), and a save is refused as read-only.
inline void ReadOnlyFileShowsItsTitles(Files& sys, const std::string& dir,
                                       const std::function<void(const std::string&, bool)>& setReadOnly) {
  const std::string path = dir + "\\readonly.DCK";
  sys.RemoveFile(path);
  const DiscInfo a = Titled(MakeDisc(9000, {0, 3000}), "a");
  {
    DiscDatabase db(sys, path);
    ASSERT_EQ(db.Save(a), 1);
  }
  const Bytes stored = ReadAll(sys, path);
  setReadOnly(path, true);
  EXPECT_EQ(LoadTitles(sys, path, a), TitlesOf(a));
  {
    DiscDatabase db(sys, path);
    EXPECT_TRUE(db.IsReadOnly());
    EXPECT_EQ(db.Save(Titled(a, "new")), 0);
    EXPECT_EQ(db.SaveOutcome().fault, TitleSaveFault::Refused);
    EXPECT_EQ(db.SaveOutcome().error, win::kErrorAccessDenied);
    EXPECT_EQ(db.SaveOutcome().path, path);
  }
  EXPECT_EQ(ReadAll(sys, path), stored);
  EXPECT_FALSE(Exists(sys, DiscJournalPathFor(path)));
  setReadOnly(path, false);
  sys.RemoveFile(path);
}

}  // namespace deck::test
