#pragma once
// The one text codec of the tree: UTF-8, UTF-16, code page 932 and 1252 to and from Unicode
// code points. Portable and table driven (the code page 932 tables are generated from one
// codec at build time), so every build of every tool converts the same way.

#include <cstddef>
#include <string>
#include <string_view>

namespace deck {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One scalar value of UTF-8 starting at `at`; the bytes it takes, or 0 for a malformed
// sequence (cut short, overlong, a surrogate, beyond U+10FFFF).
std::size_t DecodeUtf8At(std::string_view s, std::size_t at, char32_t& cp);
// badOffset, when given, receives the offset of the first malformed sequence.
bool IsUtf8(std::string_view text, std::size_t* badOffset = nullptr);
// Every malformed byte becomes U+FFFD and the rest goes on.
std::u32string DecodeUtf8(std::string_view text);

// Values that are no scalar value (surrogates, beyond U+10FFFF) are written as U+FFFD.
void AppendUtf8(std::string& out, char32_t c);
void AppendUtf16(std::u16string& out, char32_t c);
std::string Utf8FromCodePoints(std::u32string_view text);
std::u16string Utf16FromCodePoints(std::u32string_view text);
// A surrogate without its partner becomes U+FFFD; false when there was one.
bool DecodeUtf16(std::u16string_view text, std::u32string& out);

// Every byte that does not decode (a lead byte without its trail byte, an unassigned
// pair) becomes U+FFFD, and the trail byte of a broken pair is read again on its own.
std::u32string DecodeCp932(std::string_view bytes);
// One character of code page 932 starting at `at` (at < bytes.size()), decoded as
// DecodeCp932 does; the bytes it takes (1 or 2).
std::size_t DecodeCp932At(std::string_view bytes, std::size_t at, char32_t& cp);
// Appends the character's one or two bytes; false, appending nothing, when code page 932
// lacks it.
bool AppendCp932(std::string& out, char32_t c);
// Characters code page 932 lacks become '?'.
std::string Cp932FromCodePoints(std::u32string_view text);
// Characters code page 932 lacks become their nearest plain form ("e" for "é", "ss" for
// "ß", "-" for a dash) where there is one, else '?'.
std::string Cp932PlainFromCodePoints(std::u32string_view text);
// Windows-1252 (Latin-1 with punctuation in 80h..9Fh): the character of a byte, 0 for the
// five bytes it leaves unassigned; and a character's byte, false when it lacks it.
char32_t Cp1252Char(unsigned char byte);
bool AppendCp1252(std::string& out, char32_t c);

// Whether a lead and trail byte are an assigned double-byte character.
bool IsCp932Pair(unsigned char lead, unsigned char trail);

inline std::string Utf8FromCp932(std::string_view bytes) { return Utf8FromCodePoints(DecodeCp932(bytes)); }

}  // namespace deck
