#pragma once
// The save-file dialog for one track's WAV file.

#include <windows.h>

#include <string>

namespace deck::wav {

// Opens the dialog in folder with the initial name; true with the chosen full path. A name
// typed without an extension gets ".WAV"; an existing file is replaced only after asking.
bool RunTrackFileDialog(HWND owner, const std::string& folder, const std::string& initialName, std::string& path);

}  // namespace deck::wav
