#pragma once
// The save-file dialog for one track's WAV file.

#include <windows.h>

#include <string>

#include "platform/FileNames.h"

namespace deck::wav {

// Opens the dialog in folder with the initial name; true with the chosen full path. A name
// typed without an extension gets ".WAV"; an existing file is replaced only after asking.
// The names are in the code of the files they name.
bool RunTrackFileDialog(HWND owner, NameCode names, const std::string& folder, const std::string& initialName,
                        std::string& path);

}  // namespace deck::wav
