// Builds the skin bitmaps, icons and cursors into an output folder, and review sheets of
// both layouts into a second one.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/artgen/Formats.h"
#include "tools/artgen/Icons.h"
#include "tools/artgen/Skin.h"

using namespace artgen;

// Exit status is 2 for a wrong argument count, 1 when an exception is caught and 0 on success.
// Both folder arguments serve as plain prefixes, with a slash added before each file name.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: artgen <art folder> <screens folder>\n");
    return 2;
  }
  const std::string art = argv[1], screens = argv[2];
  try {
    const Palette pal = SkinPalette();
    const Skin skin = BuildSkin();
    std::string listing;
    int worst = 0;
    for (const auto& [name, img] : skin.bitmaps) {
      WriteFile(art + "/" + name + ".bmp", EncodeBmp8(img, pal));
      // Keeps the largest error over the skin bitmaps for the closing message; icons, cursors and
      // sheets are not measured.
      worst = std::max(worst, pal.WorstError(img));
      listing += name + ".bmp\n";
    }
    auto icon = [&](const char* file, const std::vector<Image>& sizes) {
      WriteFile(art + "/" + file, EncodeIco(sizes, pal, true));
      listing += std::string(file) + "\n";
    };
    icon("deckplay.ico", AppIcon());
    icon("audiotrack.ico", AudioTrackIcon());
    icon("datatrack.ico", DataTrackIcon());
    icon("checkoff.ico", CheckIcon(false));
    icon("checkon.ico", CheckIcon(true));
    WriteFile(art + "/pointing.cur", EncodeCur(PointingHand(), 8, 0));
    WriteFile(art + "/grabbing.cur", EncodeCur(GrabbingHand(), 8, 0));
    listing += "pointing.cur\ngrabbing.cur\n";

    // Writes the picture at its own size and, for a zoom above 1, an enlarged copy beside it:
    // art-mini with zoom 4 also gives art-mini-x4.png, while zoom 0 gives the plain file alone.
    auto sheet = [&](const std::string& name, const Image& img, int zoom) {
      WriteFile(screens + "/" + name + ".png", EncodePng(img));
      if (zoom > 1) WriteFile(screens + "/" + name + "-x" + std::to_string(zoom) + ".png", EncodePng(img.Scaled(zoom)));
    };
    sheet("art-normal", ComposeNormal(skin, 1), 3);
    sheet("art-normal-hover", ComposeNormal(skin, 3), 0);
    sheet("art-normal-notready", ComposeNormalNotReady(skin), 2);
    sheet("art-mini", ComposeMini(skin, 1), 4);
    sheet("art-buttons", ComposeButtonSheet(skin), 3);
    std::vector<Image> icons[] = {AppIcon(), AudioTrackIcon(), DataTrackIcon(), CheckIcon(false), CheckIcon(true)};
    Image iconSheet(5 * 52 + 4, 52 + 36, {236, 236, 236});
    // Each set must hold at least three images: index 2 goes in the top row, 1 and 0 share the
    // second. Columns are 52 pixels apart, so set 3 starts at 4 + 156 = 160.
    for (int i = 0; i < 5; ++i) {
      iconSheet.Blit(icons[i][2], 4 + 52 * i, 2);
      iconSheet.Blit(icons[i][1], 4 + 52 * i, 52);
      iconSheet.Blit(icons[i][0], 4 + 52 * i + 34, 52);
    }
    sheet("art-icons", iconSheet, 3);
    Image cursors(72, 36, {160, 200, 160});
    cursors.Blit(PointingHand(), 2, 2);
    cursors.Blit(GrabbingHand(), 38, 2);
    sheet("art-cursors", cursors, 6);

    // Comes after all other output, so an exception on the way skips the stamp. The listing names
    // the art files, not the sheets.
    WriteFile(art + "/art.stamp", std::vector<uint8_t>(listing.begin(), listing.end()));
    std::printf("artgen: %zu bitmaps, worst palette error %d\n", skin.bitmaps.size(), worst);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "artgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
