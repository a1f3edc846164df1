#pragma once
// The drive command set: one builder per command block (Make...), one function per
// command that builds and executes it, and the composite reads built on them. Every
// command ends with one ScsiStatus.

#include <cstddef>
#include <cstdint>
#include <span>

#include "cdrom/CdText.h"
#include "cdrom/ScsiDevice.h"
#include "cdrom/ScsiRequest.h"
#include "cdrom/Toc.h"

namespace deck {

namespace op {
inline constexpr std::uint8_t kTestUnitReady = 0x00, kInquiry = 0x12, kModeSense6 = 0x1A,
                              kModeSelect6 = 0x15, kStartStopUnit = 0x1B, kReadToc = 0x43,
                              kReadSubChannel = 0x42, kPlayAudio12 = 0xA5, kPauseResume = 0x4B,
                              kSeek10 = 0x2B, kReadCd = 0xBE, kReadCdda = 0xD8, kSetCdSpeed = 0xBB,
                              kModeSense10 = 0x5A;
}

struct TocRequest {
  std::uint32_t msf = 0;  // 1 = MSF form, else LBA
  std::uint8_t startingTrack = 0;
  std::uint16_t allocationLength = 0;
  std::uint8_t format = 0;  // 0 TOC, 1 session information
};

struct SubChannelRequest {
  std::uint32_t msf = 0;
  std::uint32_t subQ = 0;  // 1 = return Q data
  std::uint8_t dataFormat = 0;
  std::uint8_t track = 0;
  std::uint16_t allocationLength = 0;
};

enum class StartStop : std::uint8_t { Stop = 0x00, Eject = 0x02, Load = 0x03 };

inline constexpr std::uint8_t kModePageSpeed = 0x31;
inline constexpr std::uint32_t kModePage31Length = 16;

// --- Builders (the block and its data description, nothing sent) ---------------------
ScsiRequest MakeTestUnitReady();
ScsiRequest MakeInquiry(std::uint8_t* buffer, std::uint8_t n);
ScsiRequest MakeModeSense6(std::uint8_t pageControl, std::uint8_t pageCode, std::uint8_t* buffer,
                           std::uint8_t n);
ScsiRequest MakeModeSelect6(std::uint8_t* parameters16);
ScsiRequest MakeStartStopUnit(StartStop action);
ScsiRequest MakeReadToc(const TocRequest& r, std::uint8_t* buffer);
ScsiRequest MakeReadTocCdText(std::uint8_t* buffer, std::uint16_t n);
ScsiRequest MakeReadSubChannel(const SubChannelRequest& r, std::uint8_t* buffer);
ScsiRequest MakePlayAudio12(std::uint32_t startLba, std::uint32_t length, bool relative = false);
ScsiRequest MakePauseResume(bool resume);
ScsiRequest MakeSeek10(std::uint32_t lba);
// errorField: 0 none, 1 the C2 error pointers (294 bytes after each sector), 2 the
// pointers and the block error byte (296).
ScsiRequest MakeReadCd(std::uint32_t startLba, std::uint32_t count, std::uint8_t* buffer,
                       std::uint32_t bufferSize, std::uint8_t subChannelFlag, bool wholeSector = false,
                       std::uint8_t errorField = 0);
ScsiRequest MakeModeSense10(std::uint8_t pageCode, std::uint8_t* buffer, std::uint16_t n);
ScsiRequest MakeReadCdda(std::uint32_t startLba, std::uint32_t count, std::uint8_t* buffer,
                         std::uint32_t bufferSize, std::uint8_t subCode);
ScsiRequest MakeSetCdSpeed(std::uint16_t readSpeed);

// --- Commands ------------------------------------------------------------------------
ScsiStatus TestUnitReady(ScsiDevice& dev);
ScsiStatus Inquiry(ScsiDevice& dev, std::uint8_t* buffer, std::uint8_t n);
ScsiStatus ModeSense6(ScsiDevice& dev, std::uint8_t pageControl, std::uint8_t pageCode,
                      std::uint8_t* buffer, std::uint8_t n);
ScsiStatus ModeSelect6(ScsiDevice& dev, std::uint8_t* parameters16);
ScsiStatus StartStopUnit(ScsiDevice& dev, StartStop action);
ScsiStatus ReadToc(ScsiDevice& dev, const TocRequest& r, std::uint8_t* buffer);
ScsiStatus ReadTocCdText(ScsiDevice& dev, std::uint8_t* buffer, std::uint16_t n);
ScsiStatus ReadSubChannel(ScsiDevice& dev, const SubChannelRequest& r, std::uint8_t* buffer);
ScsiStatus PlayAudio12(ScsiDevice& dev, std::uint32_t startLba, std::uint32_t length);
ScsiStatus PauseResume(ScsiDevice& dev, bool resume);
ScsiStatus Seek10(ScsiDevice& dev, std::uint32_t lba);
// READ CD: sub-channel selection 02h (Q) when the flag is set; user data only, or with
// wholeSector every field of the 2,352 bytes (F8h) of a sector of any type.
ScsiStatus ReadCd(ScsiDevice& dev, std::uint32_t startLba, std::uint32_t count, std::uint8_t* buffer,
                  std::uint32_t bufferSize, std::uint8_t subChannelFlag, bool wholeSector = false,
                  std::uint8_t errorField = 0);
// Whether the drive's CD capabilities page (2Ah, by MODE SENSE(10), current values) says
// it gives C2 error pointers; false when the page cannot be read.
bool ReportsC2Pointers(ScsiDevice& dev);
// READ CDDA: the flag byte itself is the sub-code selection.
ScsiStatus ReadCdda(ScsiDevice& dev, std::uint32_t startLba, std::uint32_t count,
                    std::uint8_t* buffer, std::uint32_t bufferSize, std::uint8_t subCode);
ScsiStatus SetCdSpeed(ScsiDevice& dev, std::uint16_t readSpeed);

// --- Composites ----------------------------------------------------------------------
// TEST UNIT READY repeated while it reports unit attention, at most tries times.
ScsiStatus UnitReadyWithRetries(ScsiDevice& dev, int tries);
// Sessions on the disc; count untouched unless good.
ScsiStatus ReadSessionCount(ScsiDevice& dev, int& count);
// READ TOC twice (header, then the whole reply); toc emptied first.
ScsiStatus ReadTableOfContents(ScsiDevice& dev, TableOfContents& toc);
// READ TOC format 5 twice; out emptied first.
ScsiStatus ReadCdText(ScsiDevice& dev, CdTextResult& out);
// READ SUB-CHANNEL, LBA form, SubQ, format 1, track 0, 16 bytes.
ScsiStatus ReadCurrentPosition(ScsiDevice& dev, SubChannelPosition& out);
// MODE SENSE page 31h, speed byte set to the low byte of v, MODE SELECT back.
ScsiStatus SetSpeedByModePage31(ScsiDevice& dev, std::uint32_t v);

}  // namespace deck
