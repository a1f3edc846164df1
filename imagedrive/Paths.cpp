#include "imagedrive/Paths.h"

#include "imagedrive/Cp932.h"
#include "platform/Cp932LeadByte.h"

namespace deck::emu {

std::string FoldPath(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsCp932LeadByte(c) && i + 1 < path.size()) {
      out.push_back(path[i]);
      out.push_back(path[++i]);
      continue;
    }
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    out.push_back(static_cast<char>(c));
  }
  // Trailing separators name the same folder, except for a root.
  while (out.size() > 3 && out.back() == '\\' && LastSeparator(out) == out.size() - 1) out.pop_back();
  if (out.size() == 2 && out[1] == ':') out.push_back('\\');
  return out;
}

std::size_t LastSeparator(const std::string& path) {
  std::size_t last = std::string::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsCp932LeadByte(c)) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') last = i;
  }
  return last;
}

}  // namespace deck::emu
