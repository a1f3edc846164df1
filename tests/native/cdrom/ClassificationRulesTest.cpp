// The classification rules on their own, one row per rule and boundary.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cdrom/DriveDiscovery.h"

namespace deck {
namespace {

struct Row {
  const char* label;
  std::uint8_t peripheral;
  std::uint32_t scanOnly;
  std::uint8_t scsiBus;
  std::uint32_t kind;
  std::uint32_t removable;
  bool rmb;
  const char* vendor;
  const char* product;
  bool pdCdPasses;
  std::uint32_t expected;
  bool testAsked;
};

DeviceEntry Entry(const Row& r) {
  DeviceEntry e;
  e.peripheralType = r.peripheral;
  e.scanOnly = r.scanOnly;
  e.scsiBusDevice = r.scsiBus;
  e.deviceKind = r.kind;
  e.removable = r.removable;
  std::uint8_t* q = e.inquiry();
  std::memset(q + 8, ' ', 24);
  std::memcpy(q + 8, r.vendor, std::strlen(r.vendor));
  std::memcpy(q + 16, r.product, std::strlen(r.product));
  if (r.rmb) q[1] = 0x80;
  return e;
}

TEST(ClassificationRules, Table) {
  const Row rows[] = {
      {"disk, scan only, RMB set", 0, 1, 0, 0, 0, true, "X", "DISK", false, ClassRemovableDisk, false},
      {"disk, scan only, RMB clear", 0, 1, 0, 0, 4, false, "X", "DISK", false, ClassFixedDisk, false},
      {"disk, supervisor says removable", 0, 0, 0, 0, 4, false, "X", "DISK", false, ClassRemovableDisk, false},
      {"disk, RMB ignored when not scan only", 0, 0, 0, 0, 0, true, "X", "DISK", false, ClassFixedDisk, false},
      {"optical, unlisted", 7, 1, 0, 0, 0, false, "X", "MO DRIVE", false, ClassOptical, false},
      {"optical, PD prefix", 7, 1, 0, 0, 0, false, "X", "PD-1xyz", false, ClassPdDrive, false},
      {"optical, PD-2 prefix, anything after", 7, 0, 1, 0, 0, false, "X", "PD-2!", false, ClassPdDrive, false},
      {"optical, listed pair", 7, 1, 0, 0, 0, false, "NEC", "ODX658 REV", false, ClassPdDrive, false},
      {"optical, vendor must match too", 7, 1, 0, 0, 0, false, "TEAC", "ODX658", false, ClassOptical, false},
      {"optical, listed model neither scan only nor on a SCSI bus", 7, 0, 0, 0, 0, false, "X", "PD-1", false,
       ClassOptical, false},
      {"CD-ROM, plain", 5, 0, 1, 0, 0, false, "X", "CD-ROM", false, ClassCdRom, false},
      {"CD-ROM, PD/CD passes", 5, 0, 1, 0, 0, false, "X", "PD-2 LF", true, ClassPdCd, true},
      {"CD-ROM, PD/CD fails", 5, 0, 1, 0, 0, false, "X", "PD-2 LF", false, ClassCdRom, true},
      {"CD-ROM, PD/CD but scan only", 5, 1, 0, 0, 0, false, "X", "PD-2 LF", true, ClassCdRom, false},
      {"CD-ROM, PD/CD but supervisor type 5", 5, 0, 1, 5, 0, false, "X", "PD-2 LF", true, ClassCdRom, false},
      {"floppy by supervisor type", 0x1F, 0, 0, 10, 0, false, "X", "", false, ClassFloppy, false},
      {"type 10 but scan only", 0x1F, 1, 0, 10, 0, false, "X", "", false, ClassNone, false},
      {"no device type", 0x1F, 0, 0, 0, 0, false, "X", "", false, ClassNone, false},
      {"qualifier bits make it unknown", 0x25, 0, 255, 3, 0, false, "X", "CD-ROM", false, ClassNone, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    bool asked = false;
    EXPECT_EQ(ClassOf(Entry(r), [&] {
                asked = true;
                return r.pdCdPasses;
              }),
              r.expected);
    EXPECT_EQ(asked, r.testAsked);
  }
}

TEST(ClassificationRules, FilterBits) {
  EXPECT_EQ(FilterBitsOf(ClassPdCd), FilterOptical | FilterCdRom);
  EXPECT_EQ(FilterBitsOf(ClassCdRom), FilterCdRom);
  EXPECT_EQ(FilterBitsOf(ClassNone), 0u);
  EXPECT_EQ(FilterBitsOf(ClassFloppy), FilterFloppy);
}

}  // namespace
}  // namespace deck
