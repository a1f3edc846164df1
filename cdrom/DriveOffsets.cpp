/*
 * Looks up a CD drive's read offset by its vendor and product ids. Both ids are first folded to
 * one spelling, then compared whole against a fixed table, so padding, doubled blanks and letter
 * case don't matter but a partial model name finds nothing.
 */
#include "cdrom/DriveOffsets.h"

#include <string>

namespace deck {

namespace {

// Rows must be stored already folded, upper case with single inner blanks and none at the ends,
// because the lookup folds only the caller's strings. Offsets are signed.
struct KnownDrive {
  std::string_view vendor, product;
  std::int32_t offset;
};

// From the AccurateRip drive offset list (www.accuraterip.com/driveoffsets.htm), as
// collected with its submission counts in whipper's whipper/common/drive_offsets_data.py;
// only models with many agreeing submissions are taken.
constexpr KnownDrive kKnownDrives[] = {
    {"ASUS", "BW-12D1S-U", 667},
    {"ASUS", "BW-16D1HT", 6},
    {"ASUS", "DRW-1608P3S", 48},
    {"ASUS", "DRW-24B1ST", 6},
    {"ASUS", "DRW-24B3ST", 6},
    {"ASUS", "DRW-24D5MT", 6},
    {"ASUS", "DRW-24F1ST A", 6},
    {"ASUS", "SBW-06D5H-U", 667},
    {"ASUS", "CD-S520-A", 1194},
    {"ASUS", "SCB-2424V", -582},
    {"PIONEER", "DVD-RW DVR-108", 48},
    {"PIONEER", "DVD-RW DVR-109", 48},
    {"PIONEER", "DVD-RW DVR-111D", 48},
    {"PIONEER", "DVD-RW DVR-112D", 48},
    {"PIONEER", "DVD-RW DVR-216D", 96},
    {"PIONEER", "DVD-RW DVR-218L", 6},
    {"PIONEER", "DVD-RW DVR-219L", 6},
    {"PIONEER", "DVD-ROM DVD-121", 102},
    {"PLEXTOR", "CD-R PREMIUM", 30},
    {"PLEXTOR", "CD-R PREMIUM2", 30},
    {"PLEXTOR", "CD-R PX-230A", 738},
    {"PLEXTOR", "CD-R PX-W1210A", 99},
    {"PLEXTOR", "CD-R PX-W2410A", 98},
    {"PLEXTOR", "CD-R PX-W4012A", 98},
    {"PLEXTOR", "CD-R PX-W4824A", 98},
    {"PLEXTOR", "CD-R PX-W5224A", 30},
    {"PLEXTOR", "CD-ROM PX-40TS", 676},
    {"PLEXTOR", "DVD-ROM PX-130A", 738},
    {"PLEXTOR", "DVDR PX-708A", 30},
    {"PLEXTOR", "DVDR PX-712A", 30},
    {"PLEXTOR", "DVDR PX-716A", 30},
    {"PLEXTOR", "DVDR PX-740A", 618},
    {"PLEXTOR", "DVDR PX-750A", 102},
    {"PLEXTOR", "DVDR PX-755A", 30},
    {"PLEXTOR", "DVDR PX-760A", 30},
    {"PLEXTOR", "DVDR PX-810SA", 48},
    {"PLEXTOR", "DVDR PX-880SA", 6},
    {"PLEXTOR", "DVDR PX-891SA", 6},
    {"PLEXTOR", "DVDR PX-L890SA", 6},
    {"PLEXTOR", "BD-R PX-B940SA", 667},
    {"QSI", "CD-ROM SCR-242", -1164},
};

std::string Folded(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\t') {
      // Leading blanks are dropped and a run of blanks or tabs shrinks to one space.
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    // Only ASCII a to z change, whatever the locale.
    out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // Runs are already collapsed, so at most one trailing space can remain.
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

// For example, "Plextor " with "DVDR  PX-716a" folds to "PLEXTOR" and "DVDR PX-716A", giving 30.
std::optional<std::int32_t> KnownReadOffset(std::string_view vendor, std::string_view product) {
  const std::string v = Folded(vendor), p = Folded(product);
  for (const KnownDrive& d : kKnownDrives) {
    if (d.vendor == v && d.product == p) return d.offset;
  }
  // An empty result means unknown, which callers must keep apart from an offset of 0.
  return std::nullopt;
}

}  // namespace deck
