/*
 * Turns finished pictures into the bytes of BMP, ICO, CUR and PNG files and writes them to disk.
 * Each encoder builds its file in memory, and the Put helpers append at the end, so the order of
 * the calls is the layout of the file. Sizes and offsets are taken from parts already built, which
 * is why pixels are encoded before the headers that describe them. The 8-bit formats turn pixels
 * into indices with Palette::Nearest and store the table with PutPalette, so both must get the
 * same palette. Icons and cursors share EncodeDir.
 */
#include "tools/artgen/Formats.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace artgen {
namespace {

// Low byte first, as BMP, ICO and the block lengths inside a PNG need it. Bits above the low 16
// are dropped.
void Put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
  Put16(o, v & 0xFFFF);
  Put16(o, v >> 16);
}
// High byte first, for PNG chunk fields and the zlib checksum: 0x12345678 is stored as 12 34 56
// 78.
void Put32Be(std::vector<uint8_t>& o, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) o.push_back(uint8_t(v >> s));
}

int Distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// BITMAPINFOHEADER; `rows` is the stored height (twice the picture for icons and cursors).
void PutInfoHeader(std::vector<uint8_t>& o, int w, int rows, int bpp, uint32_t imageBytes,
                   uint32_t coloursUsed) {
  Put32(o, 40);
  Put32(o, uint32_t(w));
  // A positive height means the rows are stored bottom-up, so the loops that write pixels for this
  // header start at the last row.
  Put32(o, uint32_t(rows));
  Put16(o, 1);
  Put16(o, uint32_t(bpp));
  Put32(o, 0);  // BI_RGB
  Put32(o, imageBytes);
  Put32(o, 2835);  // 72 dpi
  Put32(o, 2835);
  Put32(o, coloursUsed);
  Put32(o, 0);
}

// Bytes per row, rounded up to a multiple of four as the format demands. A 48-pixel row at 1 bit
// gives (48 + 31) / 32 = 2 words, so 8 bytes, of which 6 carry pixels.
int Stride(int w, int bpp) { return ((w * bpp + 31) / 32) * 4; }

// 1-bit AND mask, bottom-up: set bits are transparent.
void PutMask(std::vector<uint8_t>& o, const Image& img) {
  int stride = Stride(img.Width(), 1);
  for (int y = img.Height() - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
    for (int x = 0; x < img.Width(); ++x)
      if (img.AlphaAt(x, y) < 128) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    o.insert(o.end(), row.begin(), row.end());
  }
}

// Writes 256 entries whatever the palette's size, so the table always takes 1024 bytes; EncodeBmp8
// counts on that for its pixel offset. The byte order is blue, green, red, zero.
void PutPalette(std::vector<uint8_t>& o, const Palette& pal) {
  for (int i = 0; i < 256; ++i) {
    Rgb c = i < int(pal.Colours().size()) ? pal.Colours()[i] : Rgb{};
    o.insert(o.end(), {c.b, c.g, c.r, 0});
  }
}

// One index byte per pixel, bottom row first, with zero bytes filling each row up to its stride.
void PutIndices(std::vector<uint8_t>& o, const Image& img, const Palette& pal, bool maskedBlack) {
  int stride = Stride(img.Width(), 8);
  for (int y = img.Height() - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < img.Width(); ++x)
      // Transparent icon pixels must be black in the colour part, or the screen shows through
      // inverted instead of unchanged.
      row[x] = maskedBlack && img.AlphaAt(x, y) < 128 ? pal.Nearest({}) : pal.Nearest(img.At(x, y));
    o.insert(o.end(), row.begin(), row.end());
  }
}

// One picture of an icon or cursor file. The two double-purpose fields hold planes and bits per
// pixel for an icon and the hot spot for a cursor; `data` holds everything from the info header to
// the mask.
struct DirEntry {
  int w, h, colours, planesOrHotX, bppOrHotY;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> EncodeDir(int type, const std::vector<DirEntry>& entries) {
  std::vector<uint8_t> o;
  Put16(o, 0);
  Put16(o, uint32_t(type));
  Put16(o, uint32_t(entries.size()));
  // The picture data starts after the 6-byte header and 16 bytes per entry: with six entries, at 6
  // + 96 = 102. Each entry then moves the offset on by its own data size, so the data must be
  // appended in the same order as the entries.
  uint32_t offset = 6 + 16 * uint32_t(entries.size());
  for (auto& e : entries) {
    // The field is one byte wide, and 0 stands for 256 pixels.
    o.push_back(uint8_t(e.w >= 256 ? 0 : e.w));
    o.push_back(uint8_t(e.h >= 256 ? 0 : e.h));
    o.push_back(uint8_t(e.colours));
    o.push_back(0);
    Put16(o, uint32_t(e.planesOrHotX));
    Put16(o, uint32_t(e.bppOrHotY));
    Put32(o, uint32_t(e.data.size()));
    Put32(o, offset);
    offset += uint32_t(e.data.size());
  }
  for (auto& e : entries) o.insert(o.end(), e.data.begin(), e.data.end());
  return o;
}

// The CRC-32 that PNG uses, one table step per byte. It is inverted on entry and again on return,
// so passing an earlier result as `crc` continues that sum over more bytes.
uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The length counts the body alone, while the checksum covers the type and the body. That is why
// `start` is taken after the length has been written. `type` must have at least four characters.
void PutChunk(std::vector<uint8_t>& o, const char* type, const std::vector<uint8_t>& body) {
  Put32Be(o, uint32_t(body.size()));
  size_t start = o.size();
  o.insert(o.end(), type, type + 4);
  o.insert(o.end(), body.begin(), body.end());
  Put32Be(o, Crc32(o.data() + start, o.size() - start));
}

}  // namespace

// More than 256 colours could not be addressed by the one-byte indices that Nearest returns.
Palette::Palette(std::vector<Rgb> colours) : colours_(std::move(colours)) {
  if (colours_.size() > 256) throw std::runtime_error("palette over 256 colours");
}

// On a tie the lowest index wins, so a colour that occurs twice is always found at its first
// place. An empty palette gives 0.
uint8_t Palette::Nearest(Rgb c) const {
  int best = 0, bestD = 1 << 30;
  for (size_t i = 0; i < colours_.size(); ++i) {
    const Rgb& p = colours_[i];
    // Weighted squared distance; green counts most, as the eye does.
    int dr = c.r - p.r, dg = c.g - p.g, db = c.b - p.b;
    // The largest possible value is 9 * 255 * 255 = 585225, well below the starting `bestD`, so
    // the first colour is always accepted.
    int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (d < bestD) { bestD = d; best = int(i); }
  }
  return uint8_t(best);
}

// Skips pixels with alpha below 128, the same limit the masks use for transparent. The match is
// picked by Nearest's weighted distance but measured by the plain sum, so the palette must hold at
// least one colour when a pixel counts.
int Palette::WorstError(const Image& img) const {
  int worst = 0;
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x)
      if (img.AlphaAt(x, y) >= 128)
        worst = std::max(worst, Distance(img.At(x, y), colours_[Nearest(img.At(x, y))]));
  return worst;
}

// The position of a colour is its index in the bitmaps. The fixed colours take places 0 to 9 and
// 246 to 255, which leaves 236 for the ramps and inks.
Palette SkinPalette() {
  std::vector<Rgb> c = {
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
  };
  auto ramp = [&c](Rgb a, Rgb b, int n) {
    // Both ends are included: five steps use 0, 0.25, 0.5, 0.75 and 1. The test on n avoids
    // dividing zero by zero for a single step.
    for (int i = 0; i < n; ++i) c.push_back(Mix(a, b, n > 1 ? double(i) / (n - 1) : 0));
  };
  ramp({4, 5, 7}, {60, 66, 76}, 40);        // graphite body and wells, fine steps
  ramp({62, 68, 79}, {250, 252, 255}, 52);  // metal caps up to silver highlights
  ramp({2, 8, 14}, {22, 44, 60}, 22);       // liquid-crystal panels
  ramp({0, 40, 52}, {0, 255, 255}, 20);     // cyan text and glow
  ramp({120, 240, 255}, {225, 255, 255}, 5);
  ramp({0, 28, 6}, {0, 255, 0}, 16);        // green indicators
  ramp({150, 255, 150}, {215, 255, 215}, 3);
  ramp({40, 24, 4}, {255, 176, 48}, 16);    // amber accents
  ramp({255, 196, 96}, {255, 236, 190}, 4);
  ramp({48, 10, 8}, {255, 84, 64}, 14);     // power red
  ramp({255, 130, 110}, {255, 200, 190}, 3);
  ramp({60, 60, 0}, {255, 255, 0}, 6);      // yellow text
  ramp({30, 40, 80}, {130, 160, 255}, 10);  // blue for icons
  ramp({70, 40, 110}, {200, 150, 255}, 6);  // violet sheen of the disc
  // Exact inks of the design that no ramp hits.
  const Rgb inks[] = {{40, 255, 60},   {0, 46, 12},    {0, 34, 10},    {150, 242, 255}, {96, 222, 248},
                      {226, 232, 240}, {240, 100, 80}, {255, 160, 136}, {255, 120, 100}, {0, 150, 180},
                      {0, 66, 84},     {0, 84, 104},   {46, 32, 12},   {75, 227, 242}};
  c.insert(c.end(), std::begin(inks), std::end(inks));
  // The count here is 10 + 217 from the ramps + 14 inks = 241, so five more colours fit. The gap
  // is then filled up to 246 so that the tail lands on the last ten places.
  if (c.size() > 246) throw std::runtime_error("skin palette too large");
  while (c.size() < 246) c.push_back({});
  const Rgb tail[] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
                      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
  c.insert(c.end(), std::begin(tail), std::end(tail));
  return Palette(c);
}

std::vector<uint8_t> EncodeBmp8(const Image& img, const Palette& pal) {
  std::vector<uint8_t> pixels;
  PutIndices(pixels, img, pal, false);
  std::vector<uint8_t> o;
  // File header, info header and colour table: 14 + 40 + 1024 = 1078 bytes before the first pixel.
  uint32_t offBits = 14 + 40 + 256 * 4;
  o.insert(o.end(), {'B', 'M'});
  Put32(o, offBits + uint32_t(pixels.size()));
  Put32(o, 0);
  Put32(o, offBits);
  PutInfoHeader(o, img.Width(), img.Height(), 8, uint32_t(pixels.size()), 256);
  PutPalette(o, pal);
  o.insert(o.end(), pixels.begin(), pixels.end());
  return o;
}

// All 8-bit entries come first, then the 32-bit ones, each group in the order of `sizes`. A 16 x
// 16 picture takes 40 + 1024 + 256 + 64 = 1384 bytes at 8 bits and 40 + 1024 + 64 = 1128 at 32
// bits.
std::vector<uint8_t> EncodeIco(const std::vector<Image>& sizes, const Palette& pal, bool withAlpha) {
  std::vector<DirEntry> entries;
  for (const Image& img : sizes) {
    int w = img.Width(), h = img.Height();
    std::vector<uint8_t> pix, mask;
    PutIndices(pix, img, pal, true);
    PutMask(mask, img);
    DirEntry e{w, h, 0, 1, 8, {}};
    // The height is doubled because the colour rows and the mask rows are stored one after the
    // other as a single block.
    PutInfoHeader(e.data, w, 2 * h, 8, uint32_t(pix.size() + mask.size()), 256);
    PutPalette(e.data, pal);
    e.data.insert(e.data.end(), pix.begin(), pix.end());
    e.data.insert(e.data.end(), mask.begin(), mask.end());
    entries.push_back(std::move(e));
  }
  if (withAlpha) {
    for (const Image& img : sizes) {
      int w = img.Width(), h = img.Height();
      std::vector<uint8_t> pix, mask;
      // Four bytes per pixel always end on a multiple of four, so these rows need no padding.
      for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
          Rgb c = img.At(x, y);
          uint8_t a = img.AlphaAt(x, y);
          if (a == 0) c = {};
          pix.insert(pix.end(), {c.b, c.g, c.r, a});
        }
      PutMask(mask, img);
      DirEntry e{w, h, 0, 1, 32, {}};
      PutInfoHeader(e.data, w, 2 * h, 32, uint32_t(pix.size() + mask.size()), 0);
      e.data.insert(e.data.end(), pix.begin(), pix.end());
      e.data.insert(e.data.end(), mask.begin(), mask.end());
      entries.push_back(std::move(e));
    }
  }
  return EncodeDir(1, entries);
}

// Two bit planes decide each pixel. AND 1 with XOR 0 keeps the screen, AND 0 with XOR 0 gives
// black, and AND 0 with XOR 1 gives white. A transparent pixel therefore must leave its XOR bit
// clear, or it would invert what lies below.
std::vector<uint8_t> EncodeCur(const Image& img, int hotX, int hotY) {
  int w = img.Width(), h = img.Height();
  int stride = Stride(w, 1);
  std::vector<uint8_t> xorBits, andBits;
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> xr(stride, 0), ar(stride, 0);
    for (int x = 0; x < w; ++x) {
      uint8_t bit = uint8_t(0x80 >> (x % 8));
      if (img.AlphaAt(x, y) < 128) {
        ar[x / 8] |= bit;
      } else {
        Rgb c = img.At(x, y);
        if (c.r + c.g + c.b >= 384) xr[x / 8] |= bit;
      }
    }
    xorBits.insert(xorBits.end(), xr.begin(), xr.end());
    andBits.insert(andBits.end(), ar.begin(), ar.end());
  }
  DirEntry e{w, h, 2, hotX, hotY, {}};
  PutInfoHeader(e.data, w, 2 * h, 1, uint32_t(xorBits.size() + andBits.size()), 2);
  // The two-colour table, black then white, so a set XOR bit means white.
  e.data.insert(e.data.end(), {0, 0, 0, 0, 255, 255, 255, 0});
  e.data.insert(e.data.end(), xorBits.begin(), xorBits.end());
  e.data.insert(e.data.end(), andBits.begin(), andBits.end());
  return EncodeDir(2, {e});
}

std::vector<uint8_t> EncodePng(const Image& img) {
  int w = img.Width(), h = img.Height();
  std::vector<uint8_t> raw;
  // PNG rows run from the top down, unlike those of the other formats here, and each starts with
  // its filter byte.
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < w; ++x) {
      Rgb c = img.At(x, y);
      raw.insert(raw.end(), {c.r, c.g, c.b, img.AlphaAt(x, y)});
    }
  }
  // zlib stream of stored blocks: the sheets are small, and this needs no library.
  std::vector<uint8_t> z = {0x78, 0x01};
  // A stored block's length has 16 bits, so the data is cut at 65535 bytes. A 100 x 200 picture
  // has 200 * 401 = 80200 raw bytes and gives blocks of 65535 and 14665. The test for `off == 0`
  // lets an empty picture still get its one final block.
  for (size_t off = 0; off < raw.size() || off == 0;) {
    size_t n = std::min<size_t>(65535, raw.size() - off);
    bool last = off + n >= raw.size();
    z.push_back(last ? 1 : 0);
    Put16(z, uint32_t(n));
    // The length is repeated with its bits inverted; a decoder rejects the block if the two do not
    // match.
    Put16(z, uint32_t(~n & 0xFFFF));
    z.insert(z.end(), raw.begin() + off, raw.begin() + off + n);
    off += n;
    if (last) break;
  }
  // Adler-32 over the raw rows, not over the block headers. It closes the zlib stream.
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  Put32Be(z, (b << 16) | a);

  std::vector<uint8_t> o = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Put32Be(ihdr, uint32_t(w));
  Put32Be(ihdr, uint32_t(h));
  // 8 bits per channel, colour with alpha, standard compression and filtering, not interlaced.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  PutChunk(o, "IHDR", ihdr);
  PutChunk(o, "IDAT", z);
  PutChunk(o, "IEND", {});
  return o;
}

// Replaces an existing file. Binary mode matters on Windows, where text mode would turn every 0x0A
// byte into two bytes. Failing to open the file or to write all the bytes throws.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    throw std::runtime_error("cannot write " + path);
  std::fclose(f);
}

}  // namespace artgen
