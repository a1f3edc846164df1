#pragma once
// A fixed picture on the player window (title image, mode indicators) whose bitmap can be
// exchanged. It takes no mouse input; its tooltip is a rectangle of the parent,
// which relays its mouse messages to the tooltip.

#include <windows.h>

#include <string>

#include "skin/win32/SkinResources.h"
#include "skin/win32/SkinToolTip.h"
#include "ui/win32/Window.h"

namespace deck::skin {

class SpriteLabel : public ui::Window {
 public:
  SpriteLabel() = default;
  ~SpriteLabel() override;

  struct Params {
    HWND parent = nullptr;
    int x = 0, y = 0;
    std::string bitmapName;
    int id = 0;
    int toolTipId = 0;  // 0 = no tooltip
    bool show = false;
  };
  bool Create(const Params& p);
  void SetImage(const std::string& bitmapName);

  const std::string& imageName() const { return name_; }
  const SkinToolTip& tip() const { return toolTip; }
  SkinToolTip& tip() { return toolTip; }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void Paint(HDC dc);

  GdiHandle<HPALETTE> palette;
  HBITMAP bitmap = nullptr;
  SkinToolTip toolTip;
  std::string name_;
};

// One line of text in its own font and colours on a filled background (the drive label).
class TextLabel : public ui::Window {
 public:
  TextLabel() = default;
  ~TextLabel() override;

  bool Create(HWND parent, DWORD style, const RECT& rect, int id, int toolTipId);
  void SetText(const std::string& text932);
  void SetFont(const std::wstring& face, bool bold);

  const std::string& text() const { return text_; }
  const SkinToolTip& tip() const { return toolTip; }
  SkinToolTip& tip() { return toolTip; }

  COLORREF textColor = RGB(0, 0, 0);
  COLORREF backColor = RGB(0, 0, 0);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void Paint(HDC dc);

  SkinToolTip toolTip;
  GdiHandle<HFONT> font;
  std::string text_;
};

}  // namespace deck::skin
