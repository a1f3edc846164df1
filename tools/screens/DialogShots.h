#pragma once
// What the screens tool needs to picture a modal dialog: scripts that run once a dialog
// made from a given template is up, a pump for its messages, and its client area saved
// as a BMP file.
#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "cdrom/CdEngine.h"
#include "cdrom/DriveDiscovery.h"
#include "ui/win32/Dialog.h"
#include "ui/win32/MessageBox.h"

namespace deck::screens {

inline bool SavePicture(HWND w, const std::wstring& path) {
  ::RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The client area as the dialog drew it (Wine draws no frame without a window manager).
  RECT r;
  ::GetClientRect(w, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC source = ::GetDC(w);
  HDC dc = ::CreateCompatibleDC(source);
  HBITMAP pic = ::CreateDIBSection(source, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(dc, pic);
  ::BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
  ::ReleaseDC(w, source);
  ::GdiFlush();
  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof(BITMAPINFOHEADER);
  fh.bfSize = fh.bfOffBits + stride * height;
  bool ok = false;
  if (FILE* f = _wfopen(path.c_str(), L"wb")) {
    ok = fwrite(&fh, sizeof fh, 1, f) == 1 && fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
         fwrite(bits, static_cast<size_t>(stride) * height, 1, f) == 1;
    fclose(f);
  }
  ::SelectObject(dc, old);
  ::DeleteObject(pic);
  ::DeleteDC(dc);
  return ok;
}

// Runs until pred holds, handling the dialog's messages meanwhile.
inline void PumpUntil(HWND dialog, const std::function<bool()>& pred) {
  for (long round = 0; round < 50'000'000 && !pred(); ++round) {
    MSG m;
    if (!::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      continue;
    }
    if (!::IsDialogMessageW(dialog, &m)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
  }
}

inline void Show(HWND dialog) {
  ::ShowWindow(dialog, SW_SHOW);
  PumpUntil(dialog, [] {
    MSG m;
    return !::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
  });
}

// Scripts by dialog template, run once the dialog is up.
class Scripts {
 public:
  using Script = std::function<void(HWND)>;
  Scripts() {
    deck::ui::SetDialogHook([this](HWND dialog, int id) {
      for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->first != id) continue;
        Script s = std::move(it->second);
        pending_.erase(it);
        ready_.push_back({dialog, std::move(s)});
        ::PostMessageW(dialog, WM_NULL, 0, 0);
        runner_ = ::SetTimer(nullptr, 0, 1, &Scripts::Tick);
        Self() = this;
        return;
      }
    });
    deck::ui::SetMessageHook([](const deck::ui::MessageRecord&) { return IDOK; });
  }
  ~Scripts() {
    deck::ui::SetDialogHook(nullptr);
    deck::ui::SetMessageHook(nullptr);
  }
  void On(int id, Script s) { pending_.push_back({id, std::move(s)}); }

 private:
  static Scripts*& Self() {
    static Scripts* self = nullptr;
    return self;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    Scripts* self = Self();
    while (self && !self->ready_.empty()) {
      auto [dialog, script] = std::move(self->ready_.front());
      self->ready_.pop_front();
      Show(dialog);
      script(dialog);
    }
  }
  std::deque<std::pair<int, Script>> pending_;
  std::deque<std::pair<HWND, Script>> ready_;
  UINT_PTR runner_ = 0;
};

inline std::wstring PathOf(const std::wstring& dir, const char* name) {
  return dir + L"\\dialog-" + std::wstring(name, name + std::strlen(name)) + L".bmp";
}

// Saves dir\dialog-NAME.bmp; counts and tells what could not be written.
struct Pictures {
  std::wstring dir;
  int failed = 0;
  void Save(HWND w, const char* name) {
    if (SavePicture(w, PathOf(dir, name))) return;
    std::fprintf(stderr, "dialog-%s: cannot write\n", name);
    ++failed;
  }
};

// The disc in the machine's first CD-ROM drive, read as the player reads it.
inline deck::DiscInfo ReadFirstDrive(deck::DriveDiscovery::Uses sys, deck::CdEngine& engine) {
  deck::DriveDiscovery discovery(sys, nullptr);
  discovery.SelectByClass(deck::FilterCdRom);
  const auto devices = deck::MakeCdDevices(discovery.entries(), discovery.family());
  if (!devices.empty()) engine.SelectDrive(devices.front());
  engine.IsUnitReady();
  deck::DiscInfo disc;
  engine.ReadDiscInfo(disc, 0);
  return disc;
}


}  // namespace deck::screens
#endif
