#include "wavexport/RipRows.h"

#include <cstdio>

#include "discinfo/TextCodes.h"
#include "platform/FileFault.h"
#include "resources/resource.h"
#include "ui/TextFormat.h"
#include "wavexport/DestinationRules.h"

namespace deck::wav {

std::string LengthText(std::int32_t frames) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d", frames / 4500, (frames / 75) % 60);
  return buf;
}

std::uint32_t SizeKb(std::uint32_t sectors) {
  std::uint32_t bytes = sectors * 2352u;
  return bytes / 1024 + (bytes % 1024 != 0);
}

std::string SizeText(std::uint32_t sectors) { return NumberText(SizeKb(sectors)); }

std::string TotalText(std::uint32_t sectors) {
  char buf[32];
  // "\x81\x46" is the full-width colon in code page 932.
  std::snprintf(buf, sizeof buf, "%u\x81\x46%02u", sectors / 4500, (sectors / 75) % 60);
  return std::string(buf) + "  (" + SizeText(sectors) + " KB)";
}

std::u16string RowTitle(const TrackInfo& t, const std::string& nameFormat) {
  if (const std::u32string title = ShownTitle(t); !title.empty()) return Utf16FromCodePoints(title);
  char buf[128];
  std::snprintf(buf, sizeof buf, nameFormat.c_str(), t.number);
  return Utf16FromCodePoints(DecodeCp932(buf));
}

void RipRows::Fill(const DiscInfo& disc) {
  disc_ = &disc;
  rows_.clear();
  totalSectors_ = 0;
  for (std::int32_t index : disc.normalOrder) {
    if (index < 0 || static_cast<std::size_t>(index) >= disc.tracks.size()) continue;
    rows_.push_back({index, false, {}});
  }
}

bool RipRows::SetCheck(std::size_t row, CheckOp op) {
  RipRow& r = rows_.at(row);
  bool now = op == CheckOp::Toggle ? !r.checked : op == CheckOp::Check;
  if (now == r.checked) return false;
  const auto length = static_cast<std::uint32_t>(TrackOf(row).length);
  totalSectors_ = now ? totalSectors_ + length : totalSectors_ - length;
  r.checked = now;
  return true;
}

std::uint32_t RipRows::AllSectors() const {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) sum += static_cast<std::uint32_t>(TrackOf(i).length);
  return sum;
}

int Percent(std::uint32_t done, std::uint32_t all) {
  return all == 0 ? 0 : static_cast<int>(static_cast<std::uint32_t>(done * 100u) / all);
}

const std::array<RipControlRule, 9> kRipControlRules{{
    {IDC_RIP_LIST, RipControlEffect::EnabledWhenIdle},
    {IDC_RIP_SELECT_ALL, RipControlEffect::EnabledWhenIdle},
    {IDC_RIP_CLEAR_ALL, RipControlEffect::EnabledWhenIdle},
    {IDC_RIP_EDIT_NAME, RipControlEffect::EnabledWhenIdle},
    {IDC_RIP_MAX_SPEED, RipControlEffect::EnabledWhenIdle},
    {IDC_RIP_STATUS, RipControlEffect::ShownWhenRunning},
    {IDC_RIP_TRACK_PROGRESS, RipControlEffect::ShownWhenRunning},
    {IDC_RIP_RUN_LABEL, RipControlEffect::ShownWhenRunning},
    {IDC_RIP_RUN_PROGRESS, RipControlEffect::ShownWhenRunning},
}};

RipStateTexts RipStateFor(bool running) {
  return running ? RipStateTexts{IDS_RIP_STOP, false} : RipStateTexts{IDS_RIP_START, true};
}

RipResultMessage MessageForResult(std::uint32_t result) {
  switch (result) {
    case 0: return {IDS_RIP_DONE, true};
    case 1: return {IDS_RIP_CANCELLED, true};
    case 16: return {IDS_RIP_NO_MEMORY, false};
    case 32:
    case 48: return {IDS_RIP_CREATE_FAILED, false};
    case 64: return {IDS_RIP_READ_FAILED, false};
    case 65: return {IDS_RIP_NO_AUDIO_READ, false};
    case 80: return {IDS_RIP_WRITE_FAILED, false};
    default: return {IDS_RIP_ERROR, false};
  }
}

RipResultMessage MessageForRun(std::uint32_t result, bool damageRemains) {
  if (result == 0 && damageRemains) return {IDS_RIP_DONE_DAMAGED, false};
  return MessageForResult(result);
}

int FileErrorWordsId(std::uint32_t error) {
  // The writer's own answer when NAME.part is taken by a file it did not leave.
  if (error == win::kErrorFileExists) return IDS_FILE_ERR_PART_TAKEN;
  switch (FileFaultOf(error)) {
    case FileFault::DiskFull: return IDS_FILE_ERR_DISK_FULL;
    case FileFault::AccessDenied: return IDS_FILE_ERR_ACCESS_DENIED;
    case FileFault::WriteProtected: return IDS_FILE_ERR_WRITE_PROTECT;
    case FileFault::NoFolder: return IDS_FILE_ERR_NO_FOLDER;
    case FileFault::InUse: return IDS_FILE_ERR_IN_USE;
    case FileFault::BadName: return IDS_FILE_ERR_BAD_NAME;
    case FileFault::NoDrive: return IDS_FILE_ERR_NO_DRIVE;
    case FileFault::Other: return 0;
  }
  return 0;
}

std::string SecureResultText(const std::vector<SecureTrackLine>& tracks, const SecureLineFormats& formats) {
  std::string text;
  char line[256];
  for (const SecureTrackLine& t : tracks) {
    if (t.damaged) {
      std::snprintf(line, sizeof line, formats.damaged.c_str(), t.number, static_cast<unsigned>(t.damaged));
    } else {
      std::snprintf(line, sizeof line, (t.repaired ? formats.repaired : formats.good).c_str(), t.number);
    }
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace deck::wav
