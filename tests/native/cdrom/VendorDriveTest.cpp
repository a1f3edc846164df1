#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FakeSystem.h"
#include "cdrom/ResultMapping.h"
#include "cdrom/VendorDrive.h"

namespace deck {
namespace {

using testing::ExportCall;
using testing::FakeSystem;

struct VendorFixture : ::testing::Test {
  FakeSystem sys;
  VendorFixture() { sys.libraries[kVendorLibraryName] = true; }
};

TEST_F(VendorFixture, ResolvesAll36NamesInOrder) {
  VendorDrive drive(sys);
  EXPECT_TRUE(drive.usable());
  ASSERT_EQ(sys.lookedUp.size(), 36u);
  for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(sys.lookedUp[i], kVendorExportNames[i]);
  EXPECT_EQ(sys.lookedUp.front(), "_CallGetlastStatus@0");
  EXPECT_EQ(sys.lookedUp.back(), "_CallRawRead@24");
}

TEST_F(VendorFixture, StopsAtFirstMissingNameAndIsUnusable) {
  sys.missingExports = {"_CallGetDriveList@8"};
  {
    VendorDrive drive(sys);
    EXPECT_FALSE(drive.usable());
    EXPECT_EQ(sys.lookedUp.size(), 8u);
    drive.ChkDrvMscdex();
    EXPECT_TRUE(sys.exportCalls.empty());
  }
  EXPECT_EQ(sys.librariesClosed, 1);
}

TEST_F(VendorFixture, MissingLibrary) {
  sys.libraries[kVendorLibraryName] = false;
  VendorDrive drive(sys);
  EXPECT_FALSE(drive.usable());
  EXPECT_TRUE(sys.lookedUp.empty());
}

TEST_F(VendorFixture, CallsCarryTheDriveAndTheirArguments) {
  VendorDrive drive(sys);
  drive.SetDrive(3);
  std::uint32_t st;
  std::array<std::uint8_t, 8> info;
  std::array<std::uint8_t, 10> q;
  std::uint32_t addr;
  std::uint8_t ctl;
  drive.ChkDrvMscdex();
  drive.AudioStop();
  drive.AudioPause();
  drive.AudioPlay(1000, 2000);
  drive.HeadSeek(77);
  drive.GetDevStatus(st);
  drive.GetDiscInfo(info);
  drive.GetTrackInfo(5, addr, ctl);
  drive.GetQchInfo(q);
  drive.GetMusicInfo(q);
  drive.DoorOpen();
  drive.DoorClose();
  struct Want {
    const char* name;
    std::vector<std::uintptr_t> fixedArgs;  // leading arguments that are not pointers
    std::size_t count;
  };
  const Want want[] = {
      {"_CallChkDrvMSCDEX@4", {3}, 1},       {"_CallAudioStop@4", {3}, 1},
      {"_CallAudioPause@4", {3}, 1},         {"_CallAudioPlay@16", {3, 0, 1000, 2000}, 4},
      {"_CallHeadSeek@12", {3, 0, 77}, 3},   {"_CallGetDevStatus@8", {3}, 2},
      {"_CallGetDiscInfo@8", {3}, 2},        {"_CallGetTrackInfo@16", {3, 5}, 4},
      {"_CallGetQchInfo@8", {3}, 2},         {"_CallGetMusicInfo@8", {3}, 2},
      {"_CallDoorOpen@4", {3}, 1},           {"_CallDoorClose@4", {3}, 1},
  };
  ASSERT_EQ(sys.exportCalls.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(want[i].name);
    const ExportCall& c = sys.exportCalls[i];
    EXPECT_EQ(c.name, want[i].name);
    EXPECT_EQ(c.conv, CallConv::Stdcall);
    ASSERT_EQ(c.args.size(), want[i].count);
    for (std::size_t a = 0; a < want[i].fixedArgs.size(); ++a) EXPECT_EQ(c.args[a], want[i].fixedArgs[a]);
    for (std::size_t a = want[i].fixedArgs.size(); a < c.args.size(); ++a) EXPECT_NE(c.args[a], 0u);
  }
}

TEST_F(VendorFixture, ResultWordIsTheLow16Bits) {
  sys.onExport = [](const ExportCall&) { return 0xABCD0005u; };
  VendorDrive drive(sys);
  EXPECT_EQ(drive.AudioStop(), 0x0005);
}

TEST(VendorAddresses, FsmPackingAndQTimes) {
  // frame in bits 7..0, second in 15..8, minute in 23..16
  EXPECT_EQ(VendorFsmToLba(0x00000200), 0);          // 0:02:00 is LBA 0
  EXPECT_EQ(VendorFsmToLba(0x00011E05), (60 + 30) * 75 + 5 - 150);
  EXPECT_EQ(VendorFsmToLba(0x00000000), -150);
  struct Case {
    std::uint8_t m, s, f;
    std::int32_t frames;
  };
  for (Case c : {Case{0, 1, 10, 85}, Case{0, 2, 10, 10}, Case{0, 2, 0, 0}, Case{0, 1, 74, 149},
                 Case{1, 0, 0, 4350}}) {
    SCOPED_TRACE(c.frames);
    EXPECT_EQ(VendorQFrames(c.m, c.s, c.f), c.frames);
  }
  std::array<std::uint8_t, 10> q = {0x01, 0x12, 1, 0, 1, 10, 0, 0, 2, 10};
  SubChannelPosition p = ParseVendorQ(q);
  EXPECT_EQ(p.controlAdr, 0x01);  // as delivered: control in the high nibble
  EXPECT_EQ(p.track, 12);         // BCD
  EXPECT_EQ(p.relative, 85);
  EXPECT_EQ(p.absolute, 10);
  EXPECT_TRUE(VendorMusicPaused({1, 0}));
  EXPECT_FALSE(VendorMusicPaused({2, 1}));
}

// A scripted library: disc info and per-track answers.
struct TocLibrary {
  std::uint16_t discWord = 0;
  std::uint8_t first = 1, last = 3;
  std::uint32_t leadOut = 0x00041000;  // 4:16:00
  std::vector<std::uint16_t> trackWords = {0, 0, 0};
  std::vector<std::uint8_t> asked;
  std::uint32_t operator()(const ExportCall& c) {
    if (c.name == "_CallGetDiscInfo@8") {
      auto* b = reinterpret_cast<std::uint8_t*>(c.args[1]);
      b[0] = first, b[1] = last;
      std::memcpy(b + 2, &leadOut, 4);
      return discWord;
    }
    if (c.name == "_CallGetTrackInfo@16") {
      std::uint8_t t = static_cast<std::uint8_t>(c.args[1]);
      asked.push_back(t);
      *reinterpret_cast<std::uint32_t*>(c.args[2]) = 0x00000200u + 0x00010000u * (t - 1);  // (t-1):02:00
      *reinterpret_cast<std::uint8_t*>(c.args[3]) = 0x41;
      return t - 1 < trackWords.size() ? trackWords[t - 1] : 0x82;
    }
    return 0;
  }
};

TEST_F(VendorFixture, TocReadWithBusyCountingAsAnswered) {
  struct Case {
    const char* name;
    std::uint16_t discWord;
    std::uint8_t first, last;
    std::vector<std::uint16_t> trackWords;
    std::vector<std::uint8_t> asked;
    std::size_t entries;
  };
  const Case cases[] = {
      {"three tracks", 0, 1, 3, {0, 0, 0}, {1, 2, 3}, 3},
      {"busy playing still answers", 0x05, 1, 3, {0x05, 0x05, 0}, {1, 2, 3}, 3},
      {"06h is success too", 0x06, 1, 3, {0x06, 0, 0}, {1, 2, 3}, 3},
      {"stops at the first unanswered track", 0, 1, 3, {0, 0x82, 0}, {1, 2}, 1},
      {"disc info fails: no tracks asked", 0x82, 1, 3, {0, 0, 0}, {}, 0},
      {"last below first: from track 1", 0, 5, 2, {0, 0}, {1, 2}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TocLibrary lib{.discWord = c.discWord, .first = c.first, .last = c.last, .trackWords = c.trackWords};
    sys.onExport = [&](const ExportCall& call) { return lib(call); };
    VendorDrive drive(sys);
    TableOfContents toc;
    EXPECT_EQ(ReadVendorToc(drive, toc), c.discWord);
    EXPECT_EQ(lib.asked, c.asked);
    EXPECT_EQ(toc.entries.size(), c.entries);
  }
}

TEST_F(VendorFixture, TocAddressesAndLengths) {
  TocLibrary lib;
  sys.onExport = [&](const ExportCall& call) { return lib(call); };
  VendorDrive drive(sys);
  TableOfContents toc;
  ReadVendorToc(drive, toc);
  EXPECT_EQ(toc.leadOut, (4 * 60 + 16) * 75 - 150);
  EXPECT_EQ(toc.entries, (std::vector<TocEntry>{
                             {1, 0x41, 0, 4500}, {2, 0x41, 4500, 4500}, {3, 0x41, 9000, toc.leadOut - 9000}}));
}

TEST(ResultMapping, Tables) {
  const std::pair<std::uint8_t, CdResult> scsi[] = {
      {0x00, CdSuccess},       {0x10, CdFailed},        {0x20, CdHardwareError},   {0x30, CdBusy},
      {0x31, CdFailed},        {0x32, CdNotReady},      {0x33, CdMediumError},     {0x34, CdHardwareError},
      {0x35, CdInvalidRequest}, {0x36, CdMediaChanged}, {0x37, CdMediumError},     {0x38, CdMediumError},
      {0x39, CdFailed},        {0x81, CdNotAvailable},  {0xFF, CdOtherError},      {0x3A, CdOtherError}};
  for (auto [s, r] : scsi) EXPECT_EQ(MapScsiStatus(s), r) << int(s);

  const std::pair<std::uint16_t, CdResult> vendor[] = {
      {0x00, CdSuccess},         {0x01, CdNotAvailable},    {0x03, CdFailed},         {0x04, CdFailed},
      {0x05, CdBusy},            {0x06, CdSuccess},         {0x81, CdUnitNotRecognised}, {0x82, CdNotReady},
      {0x83, CdInvalidRequest},  {0x84, CdMediumError},     {0x85, CdHardwareError},  {0x86, CdHardwareError},
      {0x87, CdMediumError},     {0x88, CdMediumError},     {0x8B, CdMediumError},    {0x8C, CdGeneralFailure},
      {0x8F, CdMediaChanged},    {0x02, CdOtherError},      {0x105, CdOtherError}};
  for (auto [w, r] : vendor) EXPECT_EQ(MapVendorCode(w), r) << w;
  EXPECT_TRUE(VendorAnswered(VendorLevel(0x05)));
  EXPECT_TRUE(VendorAnswered(VendorLevel(0x06)));
  EXPECT_FALSE(VendorAnswered(VendorLevel(0x01)));

  const std::pair<std::uint32_t, CdResult> cls[] = {
      {0, CdSuccess},
      {win::kErrorBusy, CdBusy},
      {win::kErrorMediaChanged, CdMediaChanged},
      {win::kErrorVerifyRequired, CdMediaChanged},
      {win::kErrorBadLength, CdFailed},
      {win::kErrorInvalidParameter, CdInvalidRequest},
      {win::kErrorInvalidFunction, CdInvalidRequest},
      {win::kErrorNoMediaInDrive, CdNotReady},
      {win::kErrorNotReady, CdNotReady},
      {win::kErrorUnrecognizedMedia, CdMediumError},
      {win::kErrorInsufficientBuffer, CdNotAvailable},
      {win::kErrorNoSystemResources, CdNotAvailable},
      {win::kErrorTimeout, CdNotAvailable},
      {win::kErrorSemTimeout, CdNotAvailable},
      {win::kErrorIoDevice, CdHardwareError},
      {win::kErrorAccessDenied, CdOtherError}};
  for (auto [e, r] : cls) EXPECT_EQ(MapClassDriverError(e), r) << e;
}

}  // namespace
}  // namespace deck
