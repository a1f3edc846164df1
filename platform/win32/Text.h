#pragma once
// Code page 932 <-> UTF-16 at the UI and file-system boundary.

#include <string>

#include "platform/FileNames.h"

namespace deck {

std::wstring WideFrom932(const std::string& s);
std::string To932(const std::wstring& w);
std::wstring WideFromUtf8(const std::string& s);
std::string Utf8FromWide(const std::wstring& w);
// File names in the code of the files they name (Files::Names()), to show and back; false
// when code page 932 cannot hold what was given.
std::wstring WideFromName(NameCode code, const std::string& name);
bool NameFromWide(NameCode code, const std::wstring& w, std::string& name);
// A text to show on a system whose controls take code page 932 only: what it lacks in its
// nearest plain forms.
std::string ShownIn932(const std::wstring& w);

}  // namespace deck
