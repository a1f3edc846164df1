#include "platform/FileNames.h"

#include "platform/Cp932LeadByte.h"
#include "platform/TextCodec.h"

namespace deck {

bool NameFromUtf8(NameCode code, std::string_view utf8, std::string& name) {
  name.clear();
  if (!IsUtf8(utf8)) return false;
  if (code == NameCode::Utf8) {
    name = utf8;
    return true;
  }
  for (char32_t c : DecodeUtf8(utf8)) {
    if (!AppendCp932(name, c)) return false;
  }
  return true;
}

std::u32string DecodeName(NameCode code, std::string_view name) {
  return code == NameCode::Utf8 ? DecodeUtf8(name) : DecodeCp932(name);
}

bool EncodeName(NameCode code, std::u32string_view text, std::string& name) {
  name.clear();
  if (code == NameCode::Utf8) {
    name = Utf8FromCodePoints(text);
    return true;
  }
  for (char32_t c : text) {
    if (!AppendCp932(name, c)) return false;
  }
  return true;
}

std::size_t LastSeparator(NameCode code, std::string_view path) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (code == NameCode::Cp932 && IsCp932LeadByte(c)) {
      ++i;
    } else if (c == '\\' || c == '/') {
      last = i;
    }
  }
  return last;
}

}  // namespace deck
