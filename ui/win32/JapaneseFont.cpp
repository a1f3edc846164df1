#include "ui/win32/JapaneseFont.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/SystemTextForm.h"

namespace deck::ui {

namespace {

// The character set and face the mapper realises for a request.
struct Realised {
  UINT charset = DEFAULT_CHARSET;
  std::wstring face;
  bool proportional = false;
};

Realised Realise(const LOGFONTW& request) {
  Realised r;
  HFONT font = ::CreateFontIndirectW(&request);
  if (!font) return r;
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  r.charset = static_cast<UINT>(::GetTextCharset(dc));
  wchar_t face[LF_FACESIZE] = {};
  if (::GetTextFaceW(dc, LF_FACESIZE, face) > 0) r.face = face;
  TEXTMETRICW metrics{};
  r.proportional = ::GetTextMetricsW(dc, &metrics) && (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set: variable
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  ::DeleteObject(font);
  return r;
}

std::size_t StringEnd(const std::uint8_t* p, std::size_t at, std::size_t size) {
  while (at + 1 < size && (p[at] | p[at + 1]) != 0) at += 2;
  return at + 2;
}

// A menu or class field: 0 (none), 0xFFFF and an ordinal, or a string.
std::size_t SkipNameOrOrdinal(const std::uint8_t* p, std::size_t at, std::size_t size) {
  if (at + 1 >= size) return size;
  const unsigned word = p[at] | p[at + 1] << 8;
  if (word == 0) return at + 2;
  if (word == 0xFFFF) return at + 4;
  return StringEnd(p, at, size);
}

int CALLBACK TakeProportional(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD, LPARAM found) {
  // '@' faces are the vertical forms.
  if (font->lfFaceName[0] == L'@' || !(metrics->tmPitchAndFamily & TMPF_FIXED_PITCH)) return 1;
  *reinterpret_cast<std::wstring*>(found) = font->lfFaceName;
  return 0;
}

// A proportional face of the Japanese character set; empty when the system has none.
std::wstring ProportionalJapaneseFace() {
  LOGFONTW any{};
  any.lfCharSet = SHIFTJIS_CHARSET;
  std::wstring found;
  HDC dc = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(dc, &any, TakeProportional, reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, dc);
  return found;
}

}  // namespace

std::wstring JapaneseFaceInstead(const LOGFONTW& request) {
  if (SystemTextForm() != TextForm::Wide || request.lfCharSet == SHIFTJIS_CHARSET) return {};
  const Realised own = Realise(request);
  if (own.charset == SHIFTJIS_CHARSET && (own.face == request.lfFaceName || own.proportional)) return {};
  LOGFONTW japanese = request;
  japanese.lfCharSet = SHIFTJIS_CHARSET;
  const Realised r = Realise(japanese);
  if (r.charset != SHIFTJIS_CHARSET) return {};
  // Given the character set alone the mapper may take a fixed-pitch face (Wine does), whose
  // kana are wider than the templates' proportional face: labels would break onto a
  // second line and lose their ends.
  if (r.proportional) return r.face;
  const std::wstring proportional = ProportionalJapaneseFace();
  return proportional.empty() ? r.face : proportional;
}

const void* TemplateWithJapaneseFace(const void* resource, std::size_t size, std::vector<std::uint8_t>& copy) {
  const auto* p = static_cast<const std::uint8_t*>(resource);
  // DIALOGEX: version 1, signature 0xFFFF, help id, extended style, style, item count,
  // position and size; then menu, class, title and, with DS_SETFONT, the font.
  constexpr std::size_t kHeader = 26;
  if (!p || size < kHeader || p[0] != 1 || p[1] != 0 || p[2] != 0xFF || p[3] != 0xFF) return resource;
  DWORD style;
  std::memcpy(&style, p + 12, sizeof style);
  if (!(style & DS_SETFONT)) return resource;
  std::size_t at = SkipNameOrOrdinal(p, kHeader, size);
  at = SkipNameOrOrdinal(p, at, size);
  at = StringEnd(p, at, size);
  const std::size_t fontAt = at, faceAt = at + 6;
  if (faceAt >= size) return resource;
  const std::size_t faceEnd = StringEnd(p, faceAt, size);
  if (faceEnd > size) return resource;

  LOGFONTW request{};
  const unsigned points = p[fontAt] | p[fontAt + 1] << 8;
  HDC dc = ::GetDC(nullptr);
  request.lfHeight = -::MulDiv(static_cast<int>(points), ::GetDeviceCaps(dc, LOGPIXELSY), 72);
  ::ReleaseDC(nullptr, dc);
  request.lfWeight = p[fontAt + 2] | p[fontAt + 3] << 8;
  request.lfItalic = p[fontAt + 4];
  request.lfCharSet = DEFAULT_CHARSET;  // as the dialog manager asks, whatever the template says
  const std::size_t faceChars = std::min<std::size_t>((faceEnd - faceAt) / 2 - 1, LF_FACESIZE - 1);
  std::memcpy(request.lfFaceName, p + faceAt, faceChars * 2);
  const std::wstring face = JapaneseFaceInstead(request);
  if (face.empty()) return resource;

  // The items start on the next 4-byte boundary after the face; so do they in the copy,
  // and each keeps its alignment.
  const std::size_t itemsAt = (faceEnd + 3) & ~std::size_t{3};
  copy.assign(p, p + faceAt);
  for (wchar_t c : face) {
    copy.push_back(static_cast<std::uint8_t>(c));
    copy.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  copy.push_back(0), copy.push_back(0);
  copy.resize((copy.size() + 3) & ~std::size_t{3}, 0);
  if (itemsAt < size) copy.insert(copy.end(), p + itemsAt, p + size);
  return copy.data();
}

void UseJapaneseFont(HWND control) {
  if (SystemTextForm() != TextForm::Wide) return;
  auto current = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  LOGFONTW request{};
  if (!current || ::GetObjectW(current, sizeof request, &request) != sizeof request) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
    request = metrics.lfStatusFont;  // what tooltips draw with by default
  }
  const std::wstring face = JapaneseFaceInstead(request);
  if (face.empty()) return;
  request.lfCharSet = SHIFTJIS_CHARSET;
  const std::size_t n = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
  std::memcpy(request.lfFaceName, face.c_str(), n * sizeof(wchar_t));
  request.lfFaceName[n] = L'\0';
  // One font for the program's life: every tooltip asks for the same one.
  static HFONT japanese = ::CreateFontIndirectW(&request);
  if (japanese) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(japanese), FALSE);
}

}  // namespace deck::ui
