#pragma once
// Code page 932 <-> UTF-16 at the UI and file-system boundary.

#include <string>

namespace deck {

std::wstring WideFrom932(const std::string& s);
std::string To932(const std::wstring& w);
std::wstring WideFromUtf8(const std::string& s);
// A text to show on a system whose controls take code page 932 only: what it lacks in its
// nearest plain forms.
std::string ShownIn932(const std::wstring& w);

}  // namespace deck
