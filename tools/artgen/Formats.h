#pragma once
// File formats the generator writes: 8-bit BMP with a shared colour table, multi-size ICO,
// monochrome CUR with a hot spot, and PNG for the review sheets.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/artgen/Image.h"

namespace artgen {

// The one colour table of every skin bitmap, so that realising any of their palettes on a
// 256-colour screen leaves the others' colours intact.
class Palette {
 public:
  explicit Palette(std::vector<Rgb> colours);
  const std::vector<Rgb>& Colours() const { return colours_; }
  uint8_t Nearest(Rgb c) const;
  // Largest distance (sum of channel differences) between a pixel and its palette colour.
  int WorstError(const Image& img) const;

 private:
  std::vector<Rgb> colours_;
};

// The skin's colour table: the 20 static colours of a palette screen first and last, ramps
// in between.
Palette SkinPalette();

std::vector<uint8_t> EncodeBmp8(const Image& img, const Palette& pal);
std::vector<uint8_t> EncodePng(const Image& img);

// Each picture becomes one entry at 8 bits (shared palette, 1-bit mask) and, when
// `withAlpha` is set, one at 32 bits with its alpha channel.
std::vector<uint8_t> EncodeIco(const std::vector<Image>& sizes, const Palette& pal, bool withAlpha);
// Monochrome 32 x 32 cursor: opaque pixels darker than mid grey are black, the others white.
std::vector<uint8_t> EncodeCur(const Image& img, int hotX, int hotY);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace artgen
