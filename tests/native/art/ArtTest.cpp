// The generated artwork against the window layouts: every bitmap the skin loads exists, at
// its exact size, in the one shared palette; icons and cursors carry the sizes and hot
// spots the program relies on, and the resource script names them all.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

uint32_t Le16(const Bytes& b, size_t o) { return b[o] | b[o + 1] << 8; }
uint32_t Le32(const Bytes& b, size_t o) { return Le16(b, o) | Le16(b, o + 2) << 16; }

struct Bmp {
  int width = 0, height = 0, bpp = 0;
  Bytes palette;  // colour table as stored
  Bytes pixels;
  int Index(int x, int y) const {  // top-down coordinates over bottom-up rows
    int stride = (width + 3) / 4 * 4;
    return pixels[size_t(height - 1 - y) * stride + x];
  }
};

Bmp LoadBmp(const std::string& name) {
  Bytes b = ReadAll(std::string(DECK_ART_DIR) + "/" + name + ".bmp");
  Bmp out;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return out;
  out.width = int(Le32(b, 18));
  out.height = int(Le32(b, 22));
  out.bpp = int(Le16(b, 28));
  uint32_t colours = Le32(b, 46) ? Le32(b, 46) : (out.bpp <= 8 ? 1u << out.bpp : 0);
  uint32_t offBits = Le32(b, 10);
  if (Le32(b, 30) != 0 || 54 + 4 * colours > b.size() || offBits > b.size()) return {};
  out.palette.assign(b.begin() + 54, b.begin() + 54 + 4 * colours);
  out.pixels.assign(b.begin() + offBits, b.end());
  return out;
}

struct Size {
  int w, h;
};

// Names and sizes the window layouts use; buttons have four images, suffixes 1 to 4.
const std::map<std::string, Size> kButtons = {
    {"PowBtnBmp", {29, 19}},    {"SmallBtnBmp", {18, 19}},  {"SizeMiniBmp", {19, 19}},
    {"HelpBtnBmp", {18, 19}},   {"DriveBtnBmp", {32, 17}},  {"DispBtnBmp", {32, 17}},
    {"RepeatBtnBmp", {32, 17}}, {"IntroBtnBmp", {32, 17}},  {"ModeBtnBmp", {32, 17}},
    {"RewBtnBmp", {31, 13}},    {"FfBtnBmp", {31, 13}},     {"ToolBtnBmp", {44, 16}},
    {"PlayBtnBmp", {37, 16}},   {"PauseBtnBmp", {37, 16}},  {"StopBtnBmp", {37, 16}},
    {"BackBtnBmp", {37, 16}},   {"NextBtnBmp", {37, 16}},   {"EjectBtnBmp", {37, 16}},
    {"TrackBtnBmp", {44, 16}},  {"MiniPow", {13, 13}},      {"MiniIcon", {13, 12}},
    {"SizeNormal", {13, 13}},   {"MiniHelp", {13, 13}},     {"MiniPlayBtn", {22, 22}},
    {"MiniPauseBtn", {22, 22}}, {"MiniStopBtn", {22, 22}},  {"MiniEjectBtn", {22, 22}},
    {"MiniTrack", {32, 21}},
};

// Pictures that take turns in one place; each group's members must differ from each other.
const std::vector<std::pair<Size, std::vector<std::string>>> kSprites = {
    {{328, 175}, {"MAINFRAMEBMP"}},
    {{138, 50}, {"MainFrameMini"}},
    {{186, 19}, {"BmpActive1", "BmpActive2"}},
    {{16, 16}, {"BmpDmTrack", "BmpDmTotal", "BmpDmRTrack", "BmpDmRTotal"}},
    {{16, 16}, {"BmpRpmNon", "BmpRpmTrack", "BmpRpmAll"}},
    {{16, 16}, {"BmpIntroOff", "BmpIntroOn"}},
    {{16, 16}, {"BmpPmNormal", "BmpPmRandom", "BmpPmProgram"}},
    {{137, 10}, {"SliderFrameBmp"}},
    {{10, 10}, {"SliderSumBmp"}},
    {{216, 98}, {"SpriteFrame"}},
    {{77, 24}, {"SpriteFrameMini"}},
    {{33, 7}, {"TitleTrackAct", "TitleTrackUnAct"}},
    {{26, 7}, {"TitleTimeAct", "TitleTimeUnAct"}},
    {{25, 25}, {"StatusNotReady", "StatusStop", "StatusPlay", "StatusPause", "StatusDataDisc"}},
    {{10, 10},
     {"StatusNotReadyMini", "StatusStopMini", "StatusPlayMini", "StatusPauseMini", "StatusDataDiscMini"}},
};

std::vector<std::pair<std::string, Size>> AllBitmaps() {
  std::vector<std::pair<std::string, Size>> all;
  for (auto& [stem, size] : kButtons)
    for (char d : {'1', '2', '3', '4'}) all.push_back({stem + d, size});
  for (auto& [size, names] : kSprites)
    for (auto& n : names) all.push_back({n, size});
  return all;
}

std::string ReadText(const std::string& path) {
  Bytes b = ReadAll(path);
  return std::string(b.begin(), b.end());
}

// Statements "<name> <TYPE> "<file>"" of the resource script, by type.
std::map<std::string, std::map<std::string, std::string>> RcStatements() {
  std::map<std::string, std::map<std::string, std::string>> out;
  std::string rc = ReadText(std::string(DECK_RESOURCES_DIR) + "/art.rc");
  std::regex line(R"(^(\w+)\s+(BITMAP|ICON|CURSOR)\s+"([^"]+)\")", std::regex::multiline);
  for (auto it = std::sregex_iterator(rc.begin(), rc.end(), line); it != std::sregex_iterator(); ++it)
    out[(*it)[2]][(*it)[1]] = (*it)[3];
  return out;
}

std::map<std::string, int> ResourceIds() {
  std::map<std::string, int> ids;
  std::string h = ReadText(std::string(DECK_RESOURCES_DIR) + "/resource.h");
  std::regex def(R"(#define\s+(\w+)\s+(\d+))");
  for (auto it = std::sregex_iterator(h.begin(), h.end(), def); it != std::sregex_iterator(); ++it)
    ids[(*it)[1]] = std::stoi((*it)[2]);
  return ids;
}

TEST(Art, EveryBitmapHasItsSizeAndTheSharedPalette) {
  const Bmp frame = LoadBmp("MAINFRAMEBMP");
  ASSERT_EQ(frame.palette.size(), 256u * 4) << "the frame needs a full colour table for the palette";
  for (auto& [name, size] : AllBitmaps()) {
    SCOPED_TRACE(name);
    Bmp b = LoadBmp(name);
    EXPECT_EQ(b.width, size.w);
    EXPECT_EQ(b.height, size.h) << "rows must be stored bottom-up";
    EXPECT_EQ(b.bpp, 8);
    EXPECT_TRUE(b.palette == frame.palette) << "colour table differs from the frame's";
    EXPECT_GE(b.pixels.size(), size_t((size.w + 3) / 4 * 4) * size.h);
  }
}

TEST(Art, ResourceScriptNamesExactlyTheBitmaps) {
  auto rc = RcStatements();
  std::set<std::string> expected;
  for (auto& [name, size] : AllBitmaps()) {
    expected.insert(name);
    EXPECT_EQ(rc["BITMAP"][name], name + ".bmp") << name;
  }
  for (auto& [name, file] : rc["BITMAP"]) EXPECT_TRUE(expected.count(name)) << "unexpected bitmap " << name;
}

TEST(Art, StatesAndAlternativesLookDifferent) {
  auto differ = [](const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i)
      for (size_t j = i + 1; j < names.size(); ++j)
        EXPECT_NE(LoadBmp(names[i]).pixels, LoadBmp(names[j]).pixels) << names[i] << " = " << names[j];
  };
  for (auto& [stem, size] : kButtons) differ({stem + "1", stem + "2", stem + "3", stem + "4"});
  for (auto& [size, names] : kSprites) differ(names);
}

// The thumb is copied square over the bar, so the bar must look the same all along and the
// thumb's corners must be the bar's own pixels.
TEST(Art, ThumbCornersBlendWithTheBar) {
  Bmp bar = LoadBmp("SliderFrameBmp"), thumb = LoadBmp("SliderSumBmp");
  ASSERT_EQ(bar.width, 137);
  ASSERT_EQ(thumb.width, 10);
  ASSERT_EQ(bar.height, thumb.height);
  for (int y = 0; y < bar.height; ++y)
    for (int x = 1; x < bar.width; ++x) ASSERT_EQ(bar.Index(x, y), bar.Index(0, y)) << x << "," << y;
  for (int y : {0, thumb.height - 1})
    for (int x : {0, thumb.width - 1}) EXPECT_EQ(thumb.Index(x, y), bar.Index(x, y)) << x << "," << y;
}

struct IconEntry {
  int w, h, hotX, hotY;
  Bytes data;
};

std::vector<IconEntry> LoadIconFile(const std::string& file, int type) {
  Bytes b = ReadAll(std::string(DECK_ART_DIR) + "/" + file);
  std::vector<IconEntry> out;
  if (b.size() < 6 || Le16(b, 0) != 0 || int(Le16(b, 2)) != type) return out;
  for (uint32_t i = 0; i < Le16(b, 4); ++i) {
    size_t d = 6 + 16 * i;
    if (d + 16 > b.size()) return {};
    uint32_t len = Le32(b, d + 8), off = Le32(b, d + 12);
    if (off + len > b.size()) return {};
    out.push_back({b[d] ? b[d] : 256, b[d + 1] ? b[d + 1] : 256, int(Le16(b, d + 4)), int(Le16(b, d + 6)),
                   Bytes(b.begin() + off, b.begin() + off + len)});
  }
  return out;
}

TEST(Art, IconsHaveSmallAndLargeSizes) {
  auto rc = RcStatements()["ICON"];
  auto ids = ResourceIds();
  std::map<int, std::string> byId;
  for (auto& [name, file] : rc) byId[ids.count(name) ? ids[name] : -1] = file;
  for (int id : {128, 131, 132, 133, 134}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(byId.count(id)) << "no ICON statement";
    std::set<int> sizes;
    for (auto& e : LoadIconFile(byId[id], 1)) {
      ASSERT_GE(e.data.size(), 40u);
      EXPECT_EQ(int(Le32(e.data, 4)), e.w);
      EXPECT_EQ(int(Le32(e.data, 8)), 2 * e.h) << "colour and mask halves";
      sizes.insert(e.w);
    }
    EXPECT_TRUE(sizes.count(16) && sizes.count(32));
  }
}

TEST(Art, CursorsAreHandsWithTheHotSpotOnThem) {
  auto rc = RcStatements()["CURSOR"];
  auto ids = ResourceIds();
  std::map<int, std::string> byId;
  for (auto& [name, file] : rc) byId[ids.count(name) ? ids[name] : -1] = file;
  for (int id : {129, 130}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(byId.count(id)) << "no CURSOR statement";
    auto entries = LoadIconFile(byId[id], 2);
    ASSERT_EQ(entries.size(), 1u);
    const IconEntry& e = entries[0];
    EXPECT_EQ(e.w, 32);
    EXPECT_EQ(e.hotX, 8);
    EXPECT_EQ(e.hotY, 0);
    // Monochrome: header, two colours, then the colour and mask bits bottom-up.
    ASSERT_EQ(Le16(e.data, 14), 1u);
    size_t stride = 4, maskStart = 40 + 8 + stride * 32;
    ASSERT_EQ(e.data.size(), maskStart + stride * 32);
    size_t row = maskStart + stride * (31 - e.hotY);
    EXPECT_FALSE(e.data[row + e.hotX / 8] & (0x80 >> (e.hotX % 8))) << "hot spot is transparent";
  }
}

}  // namespace
