#pragma once
// Fonts for the Japanese texts of dialogs and tooltips. Where the face a template or the
// system names is missing (an English Windows without the Japanese fonts, a Wine prefix
// without substitutes) the font mapper picks one of another character set and every
// Japanese character shows as a box; asked for the Japanese character set, it picks a
// face that has them. Only on the NT family: 95/98 draw the system code page's bytes, so
// a Japanese text needs a Japanese system there anyway.

#include <windows.h>

#include <string>
#include <vector>

namespace deck::ui {

// A face with the Japanese characters, proportional where the system has one, when the
// request as it stands gets a font of another set or another face of fixed pitch; empty
// when it is right as it is.
std::wstring JapaneseFaceInstead(const LOGFONTW& request);

// The dialog template to make a dialog from: the resource itself, or a copy (kept in
// copy) naming a face that has the Japanese characters.
const void* TemplateWithJapaneseFace(const void* resource, std::size_t size, std::vector<std::uint8_t>& copy);

// Gives a control that draws with the system's font (a tooltip) a Japanese one of the
// same size where the system's lacks the characters.
void UseJapaneseFont(HWND control);

}  // namespace deck::ui
