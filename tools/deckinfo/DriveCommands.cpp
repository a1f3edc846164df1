// The drive commands: drives, toc, status, cdtext, read.

#include <cstring>
#include <vector>

#include "cdrom/RawRead.h"
#include "discinfo/DiscInfo.h"
#include "tools/deckinfo/DeckInfo.h"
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

void Check(deck::CdResult r, const char* what) {
  if (r != deck::CdSuccess) {
    throw CommandError(std::string(what) + ": " + ResultName(r) + " (" + std::to_string(r) + ")");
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

int CdText(Context& c) {
  deck::DiscInfo info = ReadDisc(c);
  if (c.options().json) {
    JsonWriter j(c.out());
    j.BeginObject();
    j.Number("hasCdText", info.hasCdText);
    j.Number("cdTextBlocks", info.cdTextBlocks);
    j.BeginArray("entries");
    for (const deck::CdTextEntry& t : info.cdTextEntries) {
      j.BeginObject();
      j.Number("packType", t.packType);
      j.Number("track", t.track);
      j.Number("block", t.block);
      j.Number("doubleByte", t.doubleByte);
      j.String("hex", Hex(t.text));
      j.String("text", Utf8From932(t.text));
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
  for (const deck::CdTextEntry& t : info.cdTextEntries) {
    std::fprintf(c.out(), "block %u  track %2u  type %02X%s  %s\n", t.block, t.track, t.packType,
                 t.doubleByte ? "  double-byte" : "", Utf8From932(t.text).c_str());
  }
  return 0;
}

int Read(Context& c) {
  std::uint32_t lba = 0, count = 0;
  const std::string* outPath = c.options().Value("out");
  if (!c.options().Number("lba", lba) || !c.options().Number("count", count) || !outPath) {
    throw CommandError("read needs --lba L --count N --out FILE");
  }
  if (count == 0 || count > 0xFFFFFFu / deck::kCdDaSectorSize) throw CommandError("--count out of range");
  deck::CdEngine& e = c.Engine();
  std::FILE* f = CreateHostFile(*outPath);
  if (!f) throw CommandError("cannot create " + *outPath);
  // The player's worker reads 13 sectors at a time and retries each request up to 5 times.
  constexpr std::uint32_t kBlock = 13;
  std::vector<std::uint8_t> buffer(kBlock * deck::kCdDaSectorSize);
  deck::CdResult r = deck::CdSuccess;
  for (std::uint32_t done = 0; done < count && r == deck::CdSuccess;) {
    std::uint32_t n = std::min(kBlock, count - done);
    deck::RawReadRequest req{.startLba = lba + done,
                             .sectorCount = n,
                             .buffer = buffer.data(),
                             .bufferSize = n * deck::kCdDaSectorSize};
    for (int attempt = 0; attempt < 5; ++attempt) {
      r = e.ReadAudio(req);
      if (r == deck::CdSuccess) break;
    }
    if (r != deck::CdSuccess) break;
    if (std::fwrite(buffer.data(), 1, req.bufferSize, f) != req.bufferSize) {
      std::fclose(f);
      throw CommandError("cannot write " + *outPath);
    }
    done += n;
  }
  if (std::fclose(f) != 0) throw CommandError("cannot write " + *outPath);
  if (r == deck::CdInvalidRequest) throw CommandError("this drive cannot read audio data");
  Check(r, "reading audio");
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
                 static_cast<unsigned long long>(count) * deck::kCdDaSectorSize, outPath->c_str());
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
