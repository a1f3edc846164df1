// The writer and the worker over the real Win32 file API, the notices through a real
// window's message queue.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "native/wavexport/RipRig.h"
#include "wine/TempFolder.h"
#include "wavexport/RipThread.h"
#include "wavexport/WavWriter.h"
#include "wavexport/win32/RipNoticeWindow.h"

namespace deck {
namespace {

class WavExportWin32 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.ok()); }
  std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::vector<std::uint8_t> out;
    OpenResult f = sys.OpenFile(path, win::kGenericRead, win::kFileShareRead, win::kOpenExisting, 0);
    if (!f.ok()) return out;
    std::uint8_t buf[65536];
    for (;;) {
      SysResult r = sys.Read(f.handle, buf, sizeof buf);
      if (!r || r.bytes == 0) break;
      out.insert(out.end(), buf, buf + r.bytes);
    }
    sys.Close(f.handle);
    return out;
  }
  Win32System sys;
  test::TempFolder folder{sys, "音楽"};
  const std::string& dir = folder.path();
};

TEST_F(WavExportWin32, WriterBytesAndFailures) {
  const std::string path = dir + "\\" + test::Named(sys, "トラック01.WAV");
  std::vector<std::uint8_t> sector(2352);
  for (std::size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<std::uint8_t>(i * 13);
  {
    WavWriter w(sys);
    ASSERT_EQ(w.Create(path), WavOk);
    ASSERT_EQ(w.Write(sector.data(), 2352), WavOk);
    ASSERT_EQ(w.Write(sector.data(), 2352), WavOk);
    // An open file cannot be deleted: why a failed finish closes the file first.
    EXPECT_FALSE(sys.RemoveFile(path).ok);
    ASSERT_EQ(w.Finish(), WavOk);
  }
  std::vector<std::uint8_t> b = Bytes(path);
  ASSERT_EQ(b.size(), 44u + 2 * 2352);
  const std::uint8_t head[] = {'R', 'I', 'F', 'F', 0x84, 0x12, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                               16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0,
                               'd', 'a', 't', 'a', 0x60, 0x12, 0, 0};
  EXPECT_EQ(0, std::memcmp(b.data(), head, 44));
  EXPECT_EQ(0, std::memcmp(b.data() + 44 + 2352, sector.data(), 2352));

  WavWriter again(sys);
  ASSERT_EQ(again.Create(path), WavOk);  // replaces the old file
  ASSERT_EQ(again.Finish(), WavOk);
  EXPECT_EQ(Bytes(path).size(), 44u);
  EXPECT_TRUE(again.Remove());
  EXPECT_EQ(sys.FileAttributes(path), win::kInvalidFileAttributes);

  WavWriter missing(sys);
  EXPECT_EQ(missing.Create(dir + "\\no\\such\\T.WAV"), WavOpenFailed);
  EXPECT_EQ(missing.lastError(), static_cast<std::uint32_t>(ERROR_PATH_NOT_FOUND));
}

TEST_F(WavExportWin32, WorkerThreadPostsToTheWindow) {
  HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  test::RipRig rig(test::Family::Nt, emu::GeneratedDisc({30, 14}));
  RipNoticeWindow target(window);
  rig.context.window = &target;
  rig.context.files = &sys;
  RipJobList jobs = {rig.Job(0, dir + "\\A.WAV"), rig.Job(1, dir + "\\B.WAV")};
  rig.context.jobs = &jobs;
  {
    RipThread thread(rig.context);
    ASSERT_TRUE(thread.Start());
  }
  std::vector<std::pair<WPARAM, LPARAM>> got;
  MSG m;
  while (::PeekMessageW(&m, window, WM_RIP_NOTIFY, WM_RIP_NOTIFY, PM_REMOVE)) got.emplace_back(m.wParam, m.lParam);
  // Five blocks, but nobody read the progress words: one progress message, then the end.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].first, 16u);
  EXPECT_EQ(got[0].second, reinterpret_cast<LPARAM>(&rig.progress));
  EXPECT_EQ(got[1].first, 0u);
  EXPECT_EQ(got[1].second, RipDone);
  EXPECT_EQ(Bytes(dir + "\\A.WAV").size(), 44u + 30 * 2352);
  EXPECT_EQ(Bytes(dir + "\\B.WAV").size(), 44u + 14 * 2352);
  ::DestroyWindow(window);
}

// A queue that refuses posts for a while (full) and a dialog that reads the words.
int refusals = 0;
BOOL WINAPI RefusingPost(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (refusals > 0) {
    --refusals;
    return FALSE;
  }
  return ::PostMessageA(w, msg, wp, lp);
}

TEST(RipNoticeWindow, OneProgressMessageAtATimeAndTheEndAlwaysArrives) {
  HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  RipNoticeWindow target(window, &RefusingPost);
  auto drain = [&] {
    std::vector<WPARAM> got;
    MSG m;
    while (::PeekMessageW(&m, window, WM_RIP_NOTIFY, WM_RIP_NOTIFY, PM_REMOVE)) got.push_back(m.wParam);
    return got;
  };
  for (int i = 0; i < 1000; ++i) target.Post(WM_RIP_NOTIFY, kRipNoticeProgress, 0);
  EXPECT_EQ(drain(), std::vector<WPARAM>{kRipNoticeProgress});
  target.Post(WM_RIP_NOTIFY, kRipNoticeProgress, 0);
  EXPECT_TRUE(drain().empty());  // not yet read
  target.ProgressSeen();
  target.Post(WM_RIP_NOTIFY, kRipNoticeProgress, 0);
  target.Post(WM_RIP_NOTIFY, kRipNoticeProgress, 0);
  EXPECT_EQ(drain(), std::vector<WPARAM>{kRipNoticeProgress});
  // A refused progress message is not left marked as pending; a refused end is posted again.
  target.ProgressSeen();
  refusals = 1;
  target.Post(WM_RIP_NOTIFY, kRipNoticeProgress, 0);
  target.Post(WM_RIP_NOTIFY, kRipNoticeProgress, 0);
  refusals = 3;
  target.Post(WM_RIP_NOTIFY, kRipNoticeEnd, RipCancelled);
  EXPECT_EQ(refusals, 0);
  EXPECT_EQ(drain(), (std::vector<WPARAM>{kRipNoticeProgress, kRipNoticeEnd}));
  // Once the window is gone the end notice is given up instead of tried for ever.
  ::DestroyWindow(window);
  refusals = 1000000;
  target.Post(WM_RIP_NOTIFY, kRipNoticeEnd, RipDone);
  EXPECT_EQ(refusals, 999999);
  refusals = 0;
}

}  // namespace
}  // namespace deck
