#include "ui/win32/ShownText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "platform/win32/TextApi.h"
#include "ui/TextRuns.h"

namespace deck::ui {

namespace {

std::u32string Characters(std::u16string_view text) {
  std::u32string out;
  DecodeUtf16(text, out);
  return out;
}

HFONT CurrentFont(HDC dc) { return static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT)); }

HFONT FontOfRun(HFONT font, const CodePageRun& run) {
  return run.codePage == 1252 ? FontOfCharset(font, ANSI_CHARSET) : font;
}

BOOL Measure(WideApi, HDC dc, std::u16string_view text, SIZE& size) {
  return ::GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()),
                                 &size);
}

BOOL Measure(AnsiApi, HDC dc, std::u16string_view text, SIZE& size) {
  size = SIZE{};
  if (!::GetTextExtentPoint32A(dc, "", 0, &size)) return FALSE;  // the height of an empty text
  const HFONT font = CurrentFont(dc);
  BOOL ok = TRUE;
  for (const CodePageRun& run : CodePageRuns(Characters(text))) {
    const HGDIOBJ old = ::SelectObject(dc, FontOfRun(font, run));
    SIZE s{};
    ok &= ::GetTextExtentPoint32A(dc, run.bytes.data(), static_cast<int>(run.bytes.size()), &s);
    size.cx += s.cx;
    size.cy = std::max(size.cy, s.cy);
    ::SelectObject(dc, old);
  }
  return ok;
}

BOOL Draw(WideApi, HDC dc, int x, int y, std::u16string_view text, UINT options, const RECT* clip) {
  return ::ExtTextOutW(dc, x, y, options, clip, reinterpret_cast<const wchar_t*>(text.data()),
                       static_cast<UINT>(text.size()), nullptr);
}

BOOL Draw(AnsiApi, HDC dc, int x, int y, std::u16string_view text, UINT options, const RECT* clip) {
  const HFONT font = CurrentFont(dc);
  BOOL ok = TRUE;
  for (const CodePageRun& run : CodePageRuns(Characters(text))) {
    const HGDIOBJ old = ::SelectObject(dc, FontOfRun(font, run));
    const int n = static_cast<int>(run.bytes.size());
    ok &= ::ExtTextOutA(dc, x, y, options, clip, run.bytes.data(), static_cast<UINT>(n), nullptr);
    SIZE s{};
    if (::GetTextExtentPoint32A(dc, run.bytes.data(), n, &s)) x += s.cx;
    ::SelectObject(dc, old);
    options &= ~static_cast<UINT>(ETO_OPAQUE);  // the first run filled the rectangle
  }
  return ok;
}

}  // namespace

BOOL MeasureShown(HDC dc, std::u16string_view text, SIZE& size) {
  return ByForm([&](auto api) { return Measure(api, dc, text, size); });
}

BOOL DrawShown(HDC dc, int x, int y, std::u16string_view text, UINT options, const RECT* clip) {
  return ByForm([&](auto api) { return Draw(api, dc, x, y, text, options, clip); });
}

HFONT FontOfCharset(HFONT font, BYTE charset) {
  LOGFONTA request{};
  if (!font || ::GetObjectA(font, sizeof request, &request) != sizeof request) return font;
  if (request.lfCharSet == charset) return font;
  request.lfCharSet = charset;
  // A handful of display and control fonts: kept for the program's life, found by what
  // they were made from.
  struct Made {
    LOGFONTA from;
    HFONT font;
  };
  static std::vector<Made> made;
  for (const Made& m : made)
    if (std::memcmp(&m.from, &request, sizeof request) == 0) return m.font;
  const HFONT created = ::CreateFontIndirectA(&request);
  if (!created) return font;
  made.push_back({request, created});
  return created;
}

}  // namespace deck::ui
