#pragma once
// Builds lead-in CD-TEXT packs from texts: per block the text packs of types 80h..85h
// (album first, then every track), then the three size-information packs 8Fh. Blocks
// with character code 80h (MS-JIS) are double-byte: two-byte terminators and TABs, and
// character positions counted in two-byte units.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "imagedrive/DiscImage.h"

namespace deck::emu {

// CRC-16/CCITT (x^16 + x^12 + x^5 + 1, initial 0) stored inverted, as CD-TEXT packs and
// Q sub-channel frames carry it.
std::uint16_t CdTextCrc(const std::uint8_t* bytes, std::size_t count);

inline constexpr std::uint8_t kCharIso8859 = 0x00;
inline constexpr std::uint8_t kCharAscii = 0x01;
inline constexpr std::uint8_t kCharMsJis = 0x80;
inline constexpr std::uint8_t kLanguageEnglish = 0x09;
inline constexpr std::uint8_t kLanguageJapanese = 0x69;

struct CdTextBlock {
  std::uint8_t language = kLanguageEnglish;
  std::uint8_t characterCode = kCharIso8859;
  // texts[packType][track]: pack types 80h..85h; track 0 is the album.
  std::map<std::uint8_t, std::map<std::uint8_t, std::string>> texts{};

  bool DoubleByte() const { return characterCode == kCharMsJis; }
  void Set(std::uint8_t packType, std::uint8_t track, std::string text) {
    texts[packType][track] = std::move(text);
  }
  bool Empty() const;
};

struct CdTextEncoding {
  std::vector<CdTextPack> packs;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Blocks are numbered by their position (at most 8); tracks firstTrack..lastTrack.
CdTextEncoding EncodeCdText(const std::vector<CdTextBlock>& blocks, std::uint8_t firstTrack,
                            std::uint8_t lastTrack);

// A binary CD-TEXT file: the packs one after another, the form common readers take
// (libcdio refuses one that starts with the 4-byte header of the drive's READ TOC reply).
std::vector<std::uint8_t> CdTextFileBytes(const std::vector<CdTextPack>& packs);
// Reads such a file, also with that header in front (a trailing zero byte is allowed).
bool ParseCdTextFile(const std::vector<std::uint8_t>& bytes, std::vector<CdTextPack>& packs,
                     std::string& error);

}  // namespace deck::emu
