#include <string>

#include "tools/deckinfo/DeckInfo.h"

#ifdef _WIN32
#include "platform/win32/Text.h"
#else
#include <iconv.h>
#endif

namespace deckinfo {

#ifdef _WIN32
std::string Utf8From932(std::string_view cp932) {
  std::wstring w = deck::WideFrom932(std::string(cp932));
  std::string out;
  for (std::size_t i = 0; i < w.size(); ++i) {
    std::uint32_t c = static_cast<std::uint16_t>(w[i]);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(w[++i]) - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
#else
std::string Utf8From932(std::string_view cp932) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(cp932);
  std::string in(cp932), out(cp932.size() * 3 + 4, '\0');
  char* ip = in.data();
  char* op = out.data();
  std::size_t il = in.size(), ol = out.size();
  while (il > 0) {
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1)) break;
    // An unmappable byte shows as U+FFFD and the rest goes on.
    ++ip;
    --il;
    if (ol < 3) break;
    *op++ = '\xEF';
    *op++ = '\xBF';
    *op++ = '\xBD';
    ol -= 3;
  }
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}
#endif

}  // namespace deckinfo
