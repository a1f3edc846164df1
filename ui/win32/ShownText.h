#pragma once
// Texts of any character (CD-TEXT in its block's character code) drawn with the font
// selected into a device context. The NT family draws them with the wide calls as they
// are. On 95/98 the text calls read their bytes in the code page of the font's character
// set, and the Japanese font's is 932, which has no "é": the text goes in runs of one code
// page each (ui/TextRuns.h), what only 1252 holds through a font of the Western character
// set made like the selected one (the mapper picks the face by that set when the named
// face lacks it).

#include <windows.h>

#include <string_view>

namespace deck::ui {

BOOL MeasureShown(HDC dc, std::u16string_view text, SIZE& size);
// ExtTextOut of the text at (x, y) with the dc's alignment left and top; options and clip
// as ExtTextOut takes them.
BOOL DrawShown(HDC dc, int x, int y, std::u16string_view text, UINT options = 0, const RECT* clip = nullptr);

// The font of the given character set made like font, for the program's life; font itself
// when it is of that set already or none can be made.
HFONT FontOfCharset(HFONT font, BYTE charset);

}  // namespace deck::ui
