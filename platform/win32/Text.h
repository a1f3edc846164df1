#pragma once
// Code page 932 <-> UTF-16 at the UI and file-system boundary.

#include <string>

namespace deck {

std::wstring WideFrom932(const std::string& s);
std::string To932(const std::wstring& w);

}  // namespace deck
