#pragma once
// The character sets of files written on other systems (a cue sheet saved as UTF-8,
// UTF-16 or Windows-1252) and their conversion to code page 932, built on the text codec.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/TextCodec.h"

namespace deck::emu {

// false when the input is not well-formed UTF-8 or holds a character code page 932 lacks;
// badOffset is then the byte offset of the offending sequence.
bool Utf8To932(std::string_view utf8, std::string& out, std::size_t& badOffset);

// ISO 8859-1 bytes of a UTF-8 text, curly quotes, dashes and the ellipsis by their plain
// forms as in Cp1252ToLatin1; false when it is malformed or holds any other character
// beyond U+00FF.
bool Utf8ToLatin1(std::string_view utf8, std::string& out);

// A Windows-1252 (Latin-1) text as UTF-8.
std::string Cp1252ToUtf8(std::string_view text);

// Windows-1252 punctuation in 80h..9Fh (curly quotes, dashes, ellipsis) as ISO 8859-1,
// which has none there: the quotes and dashes by their plain forms, others by "?".
std::string Cp1252ToLatin1(std::string_view text);

// A UTF-16 text after its byte-order mark as UTF-8; false when it is malformed.
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out);

// Every byte a character of code page 932 (double-byte characters assigned ones).
bool IsCp932(std::string_view text);

// The character set of a text file written without a byte-order mark: plain ASCII;
// UTF-8 when it is well-formed UTF-8; code page 932 when it is well-formed code page 932
// and its non-ASCII characters read as Japanese, mostly standing next to each other or
// apart from Latin letters (Latin-1 accents read as code page 932 give lone characters
// inside Latin words); otherwise Windows-1252.
enum class TextCharset { Ascii, Utf8, Cp932, Cp1252 };
TextCharset GuessCharset(std::string_view text);


}  // namespace deck::emu
