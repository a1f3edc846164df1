// The drive commands: drives, toc, status, cdtext, read.

#include <cstring>
#include <optional>
#include <vector>

#include "cdrom/CdText.h"
#include "cdrom/RawRead.h"
#include "cdrom/ScsiRequest.h"
#include "discinfo/DiscIds.h"
#include "discinfo/DiscInfo.h"
#include "discinfo/TextCodes.h"
#include "tools/deckinfo/DeckInfo.h"
#include "tools/deckinfo/HostFiles.h"
#include "tools/deckinfo/ToolSystem.h"

namespace deckinfo {

namespace {

const char* ResultName(deck::CdResult r) {
  switch (r) {
    case deck::CdSuccess: return "success";
    case deck::CdInvalidRequest: return "invalid request";
    case deck::CdNotAvailable: return "not available";
    case deck::CdFailed: return "failed";
    case deck::CdHardwareError: return "hardware error";
    case deck::CdNotReady: return "not ready";
    case deck::CdBusy: return "busy";
    case deck::CdMediumError: return "medium error";
    case deck::CdUnitNotRecognised: return "drive unit not recognised";
    case deck::CdMediaChanged: return "media changed";
    case deck::CdGeneralFailure: return "general failure";
    default: return "other error";
  }
}

}  // namespace

std::string CdResultText(deck::CdResult r) { return std::string(ResultName(r)) + " (" + std::to_string(r) + ")"; }

namespace {

void Check(deck::CdResult r, const char* what) {
  if (r != deck::CdSuccess) throw CommandError(std::string(what) + ": " + CdResultText(r));
}

std::string CharacterCodeName(std::uint8_t code) {
  switch (code) {
    case deck::kCdTextIso8859_1: return "ISO 8859-1";
    case deck::kCdTextAscii: return "ASCII";
    case deck::kCdTextMsJis: return "MS-JIS";
    case deck::kCdTextKorean: return "Korean";
    case deck::kCdTextMandarin: return "Mandarin Chinese";
    case deck::kCdTextUndeclared: return "no size information";
    default: return "character code " + std::to_string(code);
  }
}

std::string LetterText(std::uint8_t letter) {
  return letter > 25 ? std::string("-") : std::string(1, static_cast<char>('A' + letter)) + ":";
}

int Drives(Context& c) {
  const auto& drives = c.Drives();
  JsonWriter j(c.out());
  if (c.options().json) j.BeginArray();
  for (std::size_t i = 0; i < drives.size(); ++i) {
    const deck::CdDevice& d = drives[i];
    std::string vendor = AsciiField(d.inquiry() + 8, 8), product = AsciiField(d.inquiry() + 16, 16),
                revision = AsciiField(d.inquiry() + 32, 4);
    if (c.options().json) {
      j.BeginObject();
      j.Number("index", static_cast<long long>(i));
      j.Number("driveLetter", d.driveLetter);
      j.String("letter", LetterText(d.driveLetter));
      j.Number("transports", d.transports);
      j.Number("address0", d.address[0]);
      j.Number("address1", d.address[1]);
      j.Number("lun", d.lun());
      j.Number("scsi1", d.scsi1);
      j.String("vendor", vendor);
      j.String("product", product);
      j.String("revision", revision);
      j.String("inquiry", Hex(d.inquiry(), 44));
      j.EndObject();
    } else {
      std::fprintf(c.out(), "%zu  %-3s transports %u  address %u/%u/%u  %s %s %s%s\n", i,
                   LetterText(d.driveLetter).c_str(), d.transports, d.address[0], d.address[1], d.lun(),
                   vendor.c_str(), product.c_str(), revision.c_str(), d.scsi1 ? "  (SCSI-1)" : "");
    }
  }
  if (c.options().json) {
    j.EndArray();
    j.Finish();
  } else if (drives.empty()) {
    std::fprintf(c.out(), "no CD-ROM drives\n");
  }
  return 0;
}

deck::DiscInfo ReadDisc(Context& c) {
  deck::DiscInfo info;
  Check(c.Engine().ReadDiscInfo(info, 0), "reading the disc");
  return info;
}

int Toc(Context& c) {
  deck::DiscInfo info = ReadDisc(c);
  JsonWriter j(c.out());
  if (c.options().json) {
    j.BeginObject();
    j.Number("transports", c.Engine().Transports());
    j.Number("valid", info.valid);
    j.Number("trackCount", info.trackCount);
    j.Number("endOfDisc", info.endOfDisc);
    j.Number("hasCdText", info.hasCdText);
    j.BeginArray("tracks");
    for (const deck::TrackInfo& t : info.tracks) {
      j.BeginObject();
      j.Number("number", t.number);
      j.Number("controlAdr", t.controlAdr);
      j.Number("start", t.start);
      j.Number("length", t.length);
      j.Bool("data", t.IsDataTrack());
      j.EndObject();
    }
    j.EndArray();
    j.BeginArray("normalOrder");
    for (std::int32_t i : info.normalOrder) j.Number({}, i);
    j.EndArray();
    WriteDiscIds(j, deck::ComputeDiscIds(info, TrackAddressesOf(c.Engine())));
    j.EndObject();
    j.Finish();
    return 0;
  }
  std::fprintf(c.out(), "transports %u  tracks %d  end of disc %d  valid %d\n", c.Engine().Transports(),
               info.trackCount, info.endOfDisc, info.valid);
  for (const deck::TrackInfo& t : info.tracks) {
    deck::Msf m = deck::Msf::FromFrames(static_cast<std::uint32_t>(t.length));
    std::fprintf(c.out(), "%2d  control/ADR %02X  start %7d  length %7d  (%02u:%02u.%02u)%s\n", t.number,
                 t.controlAdr, t.start, t.length, m.minutes, m.seconds, m.frames,
                 t.IsDataTrack() ? "  data" : "");
  }
  PrintDiscIds(c.out(), deck::ComputeDiscIds(info, TrackAddressesOf(c.Engine())));
  return 0;
}

const char* StateName(std::int32_t s) {
  switch (s) {
    case deck::StatePlaying: return "playing";
    case deck::StatePaused: return "paused";
    case deck::StateNotReady: return "not ready";
    case deck::StateStopped: return "stopped";
    default: return "none";
  }
}

int Status(Context& c) {
  deck::CdEngine& e = c.Engine();
  int ready = e.IsUnitReady();
  int trayOpen = e.IsTrayOpen();
  deck::DriveStatus s;
  deck::CdResult r = e.GetStatus(s);
  if (c.options().json) {
    JsonWriter j(c.out());
    j.BeginObject();
    j.Number("transports", e.Transports());
    j.Number("unitReady", ready);
    j.Number("trayOpen", trayOpen);
    j.Number("result", r);
    j.Number("state", s.state);
    j.Number("controlAdr", s.controlAdr);
    j.Number("track", s.track);
    j.Number("relative", s.relative);
    j.Number("absolute", s.absolute);
    j.EndObject();
    j.Finish();
    return 0;
  }
  std::fprintf(c.out(), "transports %u  ready %d  tray open %d\n", e.Transports(), ready, trayOpen);
  std::fprintf(c.out(), "status %s (result %u)  track %u  control/ADR %02X  relative %d  absolute %d\n",
               StateName(s.state), r, s.track, s.controlAdr, s.relative, s.absolute);
  return 0;
}

// An entry's words in its block's own character code; an album genre's two-byte code
// is split off, since it is a number, not text.
struct ShownEntry {
  std::optional<std::uint16_t> genreCode;
  std::u32string text;
};

ShownEntry Show(const deck::DiscInfo& info, const deck::CdTextEntry& t) {
  std::string_view bytes = t.text;
  ShownEntry shown;
  if (t.packType == deck::kCdTextGenre && t.track == 0) {
    const deck::CdTextGenre g = deck::SplitGenre(bytes);
    if (g.hasCode) shown.genreCode = g.code;
    bytes = g.text;
  }
  shown.text = deck::DecodeCdTextOf(info, t.block, t.doubleByte != 0, bytes);
  return shown;
}

int CdText(Context& c) {
  deck::DiscInfo info = ReadDisc(c);
  if (c.options().json) {
    JsonWriter j(c.out());
    j.BeginObject();
    j.Number("hasCdText", info.hasCdText);
    j.Number("cdTextBlocks", info.cdTextBlocks);
    j.BeginArray("characterCodes");  // per block 0..7; 255 where no size information was seen
    for (std::uint8_t code : info.cdTextCharacterCodes) j.Number({}, code);
    j.EndArray();
    j.BeginArray("entries");
    for (const deck::CdTextEntry& t : info.cdTextEntries) {
      const ShownEntry shown = Show(info, t);
      j.BeginObject();
      j.Number("packType", t.packType);
      j.Number("track", t.track);
      j.Number("block", t.block);
      j.Number("doubleByte", t.doubleByte);
      j.String("hex", Hex(t.text));
      if (shown.genreCode) j.Number("genreCode", *shown.genreCode);
      j.String("text", deck::Utf8FromCodePoints(shown.text));
      j.EndObject();
    }
    j.EndArray();
    j.EndObject();
    j.Finish();
    return 0;
  }
  if (info.cdTextEntries.empty()) {
    std::fprintf(c.out(), "no CD-TEXT\n");
    return 0;
  }
  std::fprintf(c.out(), "blocks %02X\n", static_cast<unsigned>(info.cdTextBlocks));
  for (int b = 0; b < 8; ++b) {
    if (!(info.cdTextBlocks & (1 << b))) continue;
    const std::uint8_t code = info.cdTextCharacterCodes[static_cast<std::size_t>(b)];
    std::fprintf(c.out(), "block %d  %s\n", b, CharacterCodeName(code).c_str());
  }
  for (const deck::CdTextEntry& t : info.cdTextEntries) {
    const ShownEntry shown = Show(info, t);
    const std::string genre = shown.genreCode ? "  genre " + std::to_string(*shown.genreCode) : std::string();
    std::fprintf(c.out(), "block %u  track %2u  type %02X%s%s  %s\n", t.block, t.track, t.packType,
                 t.doubleByte ? "  double-byte" : "", genre.c_str(), Printable(shown.text).c_str());
  }
  return 0;
}

// What a failed read means, from the sense data the drive left: rows of sense key, ASC
// (-1: any) and the words for it.
struct SenseMeaning {
  int key, asc;
  const char* text;
};
constexpr SenseMeaning kReadSense[] = {
    {0x05, 0x21, "address out of range: past the end of the disc"},
    {0x05, 0x63, "address out of range: past the end of the disc"},
    {0x05, 0x64, "a data track, not audio"},
    {0x05, 0x20, "this drive cannot read audio data"},
    {0x02, 0x3A, "no disc in the drive"},
    {0x02, 0x04, "the drive is not ready"},
    {0x06, 0x28, "the disc was changed"},
    {0x06, 0x29, "the drive was reset"},
    {0x03, -1, "medium error: the disc cannot be read there"},
    {0x04, -1, "drive error (hardware failure)"},
};

std::string SenseText(const deck::SenseData& sense) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%02X/%02X/%02X", sense[2] & 0x0F, sense[12], sense[13]);
  return std::string("sense ") + hex;
}

}  // namespace

std::string ReadFailureText(deck::CdEngine& e, deck::CdResult r, std::uint32_t lba, std::uint32_t n,
                            std::uint32_t bufferSize) {
  const std::string where = "reading LBA " + std::to_string(lba) + (n > 1 ? "-" + std::to_string(lba + n - 1) : "");
  if (e.ReadMethod() == deck::ReadMethodNone) return where + ": this drive cannot read audio data";
  const deck::ScsiOutcome* last = e.LastScsiOutcome();
  // On a data track a drive gives its 2,048-byte user data for READ CD's "any sector type"
  // without an error; the engine refuses the short reply, which is not audio.
  if (last && (last->sense[2] & 0x0F) == 0 && last->transferred < bufferSize) {
    return where + ": a data track, not audio (the drive gave " + std::to_string(last->transferred) + " of " +
           std::to_string(bufferSize) + " bytes)";
  }
  if (last && (last->sense[2] & 0x0F) != 0) {
    const int key = last->sense[2] & 0x0F, asc = last->sense[12];
    for (const SenseMeaning& m : kReadSense) {
      if (m.key == key && (m.asc < 0 || m.asc == asc)) return where + ": " + m.text + " (" + SenseText(last->sense) + ")";
    }
    return where + ": " + ResultName(r) + " (" + SenseText(last->sense) + ")";
  }
  return where + ": drive error: " + ResultName(r) + " (result " + std::to_string(r) + ", no sense data)";
}

namespace {

int Read(Context& c) {
  std::uint32_t lba = 0, count = 0;
  const std::string* outPath = c.options().Value("out");
  const bool haveLba = c.options().Number("lba", lba), haveCount = c.options().Number("count", count);
  if (!haveLba || !haveCount || !outPath) {
    throw UsageError(std::string("read needs --lba L --count N --out FILE (") +
                     (!haveLba ? "--lba" : !haveCount ? "--count" : "--out") + " is missing)");
  }
  if (count == 0) throw UsageError("--count must be at least 1");
  if (std::uint64_t{lba} + count > 0xFFFFFFFFull) throw UsageError("--lba and --count run past the last address");
  deck::CdEngine& e = c.Engine();
  StopOnSignals stop;
  HostOutputFile out(*outPath, c.ImageFiles());
  // The player's worker reads 13 sectors at a time and retries each request up to 5 times;
  // any count is read so, request after request.
  constexpr std::uint32_t kBlock = 13;
  std::vector<std::uint8_t> buffer(kBlock * deck::kCdDaSectorSize);
  for (std::uint32_t done = 0; done < count;) {
    if (stop.Stopping()) throw CommandError("stopped before the end: " + QuotedPath(*outPath) + " was not written");
    const std::uint32_t n = std::min(kBlock, count - done);
    deck::RawReadRequest req{.startLba = lba + done,
                             .sectorCount = n,
                             .buffer = buffer.data(),
                             .bufferSize = n * deck::kCdDaSectorSize};
    deck::CdResult r = deck::CdSuccess;
    for (int attempt = 0; attempt < 5; ++attempt) {
      r = e.ReadAudio(req);
      if (r == deck::CdSuccess) break;
    }
    if (r != deck::CdSuccess) throw CommandError(ReadFailureText(e, r, req.startLba, req.sectorCount, req.bufferSize));
    out.Write(buffer.data(), req.bufferSize);
    done += n;
  }
  out.Commit();
  if (c.options().json) {
    JsonWriter j(c.out());
    j.BeginObject();
    j.Number("lba", lba);
    j.Number("count", count);
    j.Number("bytes", static_cast<long long>(count) * deck::kCdDaSectorSize);
    j.Number("readMethod", e.ReadMethod());
    j.EndObject();
    j.Finish();
  } else {
    std::fprintf(c.out(), "%u sectors from LBA %u (%llu bytes) into %s\n", count, lba,
                 static_cast<unsigned long long>(count) * deck::kCdDaSectorSize, QuotedPath(*outPath).c_str());
  }
  return 0;
}

RegisterCommand drives({"drives", "", Drives});
RegisterCommand toc({"toc", "", Toc});
RegisterCommand status({"status", "", Status});
RegisterCommand cdtext({"cdtext", "", CdText});
RegisterCommand read({"read", "--lba L --count N --out FILE", Read});

}  // namespace
}  // namespace deckinfo
