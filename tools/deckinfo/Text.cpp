// Text for the terminal and for JSON: every string the tool prints passes through here, so
// bytes from a disc, a database or a file name can neither break a JSON document nor send
// control sequences to the terminal.

#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "discinfo/TextCodes.h"
#include "platform/ErrorText.h"
#include "tools/deckinfo/DeckInfo.h"
#include "tools/deckinfo/HostFiles.h"

namespace deckinfo {

namespace {

// Stands for a byte of a native file name that is not UTF-8 (shown as \xNN).
constexpr char32_t kRawByte = 0xDC00;

std::u32string DecodeUtf8Name(std::string_view s) {
  std::u32string out;
  for (std::size_t at = 0; at < s.size();) {
    char32_t cp = 0;
    const std::size_t n = deck::DecodeUtf8At(s, at, cp);
    out.push_back(n ? cp : kRawByte | static_cast<unsigned char>(s[at]));
    at += n ? n : 1;
  }
  return out;
}

// A host path as characters: in the code of the system's names on Windows, the file
// system's UTF-8 here.
std::u32string PathCharacters(std::string_view path) {
#ifdef _WIN32
  return deck::DecodeName(HostNameCode(), path);
#else
  return DecodeUtf8Name(path);
#endif
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void AppendPrintable(std::string& out, char32_t c) {
  static const char digits[] = "0123456789ABCDEF";
  if (IsControl(c) || (c & ~char32_t{0xFF}) == kRawByte) {
    const unsigned v = c & 0xFF;
    for (char x : {'\\', 'x', digits[v >> 4], digits[v & 15]}) out += x;
  } else {
    deck::AppendUtf8(out, c);
  }
}

}  // namespace

std::string JsonQuoted(std::string_view utf8) {
  static const char digits[] = "0123456789ABCDEF";
  std::u32string shown;
  shown.push_back('"');
  for (char32_t c : DecodeUtf8Name(utf8)) {
    if (c == '"' || c == '\\') {
      shown.push_back('\\');
      shown.push_back(c);
    } else if (IsControl(c)) {
      // Every control character, DEL and the C1 range included: a reader's terminal
      // never sees one raw.
      for (char x : {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 15]}) shown.push_back(static_cast<unsigned char>(x));
    } else if ((c & ~char32_t{0xFF}) == kRawByte) {
      shown.push_back(deck::kReplacementCharacter);  // a byte that is not UTF-8
    } else {
      shown.push_back(c);
    }
  }
  shown.push_back('"');
  return deck::Utf8FromCodePoints(shown);
}

std::string Utf8From932(std::string_view cp932) { return deck::Utf8FromCp932(cp932); }

std::string Printable(std::u32string_view text, std::size_t maxCharacters) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < maxCharacters; ++i) AppendPrintable(out, text[i]);
  if (text.size() > maxCharacters) {
    out += "... (" + std::to_string(text.size() - maxCharacters) + " more characters)";
  }
  return out;
}

void AppendPrintableCp932(std::string& out, std::string_view cp932) {
  char32_t c = 0;
  for (std::size_t at = 0; at < cp932.size();) {
    at += deck::DecodeCp932At(cp932, at, c);
    AppendPrintable(out, c);
  }
}

std::string PrintableCp932(std::string_view cp932) {
  std::string out;
  AppendPrintableCp932(out, cp932);
  return out;
}

TextOut& TextOut::Shown(std::string_view cp932) {
  text_.push_back('"');
  AppendPrintableCp932(text_, cp932);
  // The closing quote, the hex and the bracket go in one piece: every piece is a call of
  // the runtime's copy, whose cost on Windows is in the calls, not the bytes.
  constexpr std::size_t kMostBytes = 64;
  if (cp932.size() <= kMostBytes) {
    char tail[3 + 2 * kMostBytes + 1];
    tail[0] = '"';
    tail[1] = ' ';
    tail[2] = '[';
    char* end = WriteHex(tail + 3, cp932);
    *end++ = ']';
    text_.append(tail, static_cast<std::size_t>(end - tail));
  } else {
    text_.append("\" [");
    AppendHex(text_, cp932);
    text_.push_back(']');
  }
  return *this;
}

#ifdef _WIN32
namespace {

// The mode of a stream's descriptor, asked by setting it: -1 when it has none.
int ModeOf(std::FILE* f) {
  const int fd = _fileno(f);
  const int mode = fd < 0 ? -1 : _setmode(fd, _O_BINARY);
  if (mode != -1) _setmode(fd, mode);
  return mode;
}

}  // namespace

TextOut::TextOut(std::FILE* out) : out_(out), crlf_(ModeOf(out) == _O_TEXT) {}
#else
TextOut::TextOut(std::FILE* out) : out_(out) {}
#endif

void TextOut::EndLine() {
  if (crlf_) text_.push_back('\r');
  text_.push_back('\n');
  if (text_.size() >= std::size_t{1} << 16) Flush();
}

void TextOut::Flush() {
  if (text_.empty()) return;
#ifdef _WIN32
  if (crlf_) {
    // What is in the stream's buffer goes out converted first; the mode is the stream's
    // again before anything else writes to it.
    std::fflush(out_);
    const int fd = _fileno(out_);
    _setmode(fd, _O_BINARY);
    std::fwrite(text_.data(), 1, text_.size(), out_);
    std::fflush(out_);
    _setmode(fd, _O_TEXT);
    text_.clear();
    return;
  }
#endif
  std::fwrite(text_.data(), 1, text_.size(), out_);
  text_.clear();
}

std::string QuotedPath(std::string_view path) {
  constexpr std::size_t kLongest = 160;
  return "\"" + Printable(PathCharacters(path), kLongest) + "\"";
}

std::string PathText(std::string_view path) { return deck::Utf8FromCodePoints(PathCharacters(path)); }

bool HostTextFrom(std::u32string_view text, std::string& out) { return deck::EncodeName(HostNameCode(), text, out); }

std::string SystemReason(std::uint32_t error) {
#ifdef _WIN32
  std::string text = Utf8From932(deck::SystemErrorText(error));  // the system's words, in code page 932
#else
  std::string text = PathText(deck::SystemErrorText(error));
#endif
  // One line after a colon: the message's own line breaks and closing full stop go.
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  for (std::string_view stop : {".", "\u3002"}) {
    if (text.size() > stop.size() && text.ends_with(stop)) text.resize(text.size() - stop.size());
  }
  return text;
}

}  // namespace deckinfo
