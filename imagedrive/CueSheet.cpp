#include "imagedrive/CueSheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "imagedrive/CdTextEncoder.h"
#include "imagedrive/Cp932.h"
#include "platform/ByteOrder.h"
#include "platform/Cp932LeadByte.h"
#include "platform/TextCodec.h"
#include "platform/Thread.h"

namespace deck::emu {

namespace {

// --- Files through the seam -----------------------------------------------------------

class OpenedFile {
 public:
  OpenedFile(Files& system, const std::string& path) : system_(system) {
    const OpenResult r = system.OpenFile(path, win::kGenericRead, win::kFileShareRead, win::kOpenExisting, 0);
    handle_ = r.handle;
    error_ = r.error;
  }
  ~OpenedFile() {
    if (ok()) system_.Close(handle_);
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  bool ok() const { return handle_ != kInvalidHandle; }
  bool Size(std::uint64_t& size) { return system_.FileSize(handle_, size, error_); }
  // A device (NUL, /dev/zero) or a pipe is refused when opened or sized.
  bool NotRegular() const { return error_ == win::kErrorNotSupported; }
  // Reads that follow one another (a rip) take no seek.
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::uint32_t size) {
    if (offset != at_ && !system_.Seek(handle_, offset)) return false;
    at_ = kUnknown;
    while (size > 0) {
      SysResult r = system_.Read(handle_, out, size);
      if (!r || r.bytes == 0) return false;
      out += r.bytes;
      size -= r.bytes;
      offset += r.bytes;
    }
    at_ = offset;
    return true;
  }

 private:
  static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  Files& system_;
  Handle handle_ = kInvalidHandle;
  std::uint64_t at_ = kUnknown;  // where the file pointer stands
  std::uint32_t error_ = 0;
};

enum class WholeFile { Read, Unreadable, NotRegular, TooLarge };

// The file is sized before anything is allocated for it.
WholeFile ReadWholeFile(Files& system, const std::string& path, std::size_t limit,
                        std::vector<std::uint8_t>& bytes) {
  OpenedFile f(system, path);
  std::uint64_t size = 0;
  if (!f.ok() || !f.Size(size)) return f.NotRegular() ? WholeFile::NotRegular : WholeFile::Unreadable;
  if (size > limit) return WholeFile::TooLarge;
  bytes.resize(static_cast<std::size_t>(size));
  if (size != 0 && !f.ReadAt(0, bytes.data(), static_cast<std::uint32_t>(size))) return WholeFile::Unreadable;
  return WholeFile::Read;
}

// What one sheet may cost. Real sheets stay far below: 99 tracks with every text and the
// rippers' notes take some tens of kilobytes, lines well under a hundred words.
constexpr std::size_t kMaxSheetBytes = 1u << 20;
constexpr std::size_t kMaxLineBytes = 8192;
constexpr std::size_t kMaxWordsPerLine = 256;
constexpr std::size_t kMaxImageFiles = 256;
// Eight blocks of 256 packs, the header and one trailing byte.
constexpr std::size_t kMaxCdTextFileBytes = 8 * 256 * 18 + 4 + 1;
// A CD's addresses end at 99:59:74 (the Q sub-channel carries minutes as two BCD digits),
// so the lead-out must start by then.
constexpr std::uint32_t kMaxLeadOut = 99 * 4500 + 59 * 75 + 74 - kLbaToFrameOffset;
// Real WAVE files hold a handful of chunks before their samples.
constexpr int kMaxWaveChunks = 1024;

// Input echoed in a message: control bytes escaped, long names cut (never inside a
// double-byte character).
constexpr std::size_t kShownPath = 260;

std::string Quoted(std::string_view text, std::size_t kShown = 120) {
  std::string out;
  std::size_t i = 0;
  for (; i < text.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else if (IsCp932LeadByte(c) && i + 1 < text.size()) {
      if (i + 1 >= kShown) break;
      out.push_back(static_cast<char>(c));
      out.push_back(text[++i]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  if (i < text.size()) out += "...";
  return out;
}

std::string Beside(NameCode code, const std::string& sheetPath, const std::string& name) {
  const bool absolute = (!name.empty() && (name[0] == '\\' || name[0] == '/')) ||
                        (name.size() > 1 && name[1] == ':');
  const std::size_t sep = LastSeparator(code, sheetPath);
  if (absolute || sep == std::string::npos) return name;
  return sheetPath.substr(0, sep + 1) + name;
}

// Where a file the sheet names is found: as written, beside the sheet; a sheet made on
// Windows read on a host where only '/' separates (a name that exists as written still
// wins); a sheet moved from another machine with its files, by the name's last part.
std::string Locate(Files& system, const std::string& sheetPath, const std::string& name) {
  const NameCode code = system.Names();
  const std::string given = Beside(code, sheetPath, name);
  const std::size_t sep = LastSeparator(code, name);
  if (sep == std::string::npos || OpenedFile(system, given).ok()) return given;
  // A UTF-8 name holds no '\' inside a character, so each one is a separator.
  if (code == NameCode::Utf8 && name.find('\\') != std::string::npos) {
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    if (std::string path = Beside(code, sheetPath, slashed); OpenedFile(system, path).ok()) return path;
  }
  if (std::string path = Beside(code, sheetPath, name.substr(sep + 1)); OpenedFile(system, path).ok()) return path;
  return given;
}

// --- The sectors of a loaded sheet --------------------------------------------------------

enum class FileKind { Raw, Swapped };

struct ImageFile {
  std::string path;
  FileKind kind = FileKind::Raw;
  std::uint64_t dataOffset = 0;
  std::uint64_t dataBytes = 0;
  std::uint32_t Frames() const {
    return static_cast<std::uint32_t>((dataBytes + kSectorBytes - 1) / kSectorBytes);
  }
};

struct Extent {
  std::uint32_t lba = 0, count = 0;
  int file = -1;            // -1 = silence not held in any file
  std::uint32_t frame = 0;  // first frame in the file
};

class FileSectors : public SectorSource {
 public:
  FileSectors(Files& system, std::vector<ImageFile> files, std::vector<Extent> extents)
      : system_(system), files_(std::move(files)), extents_(std::move(extents)) {
    opened_.resize(files_.size());
  }

  bool Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override {
    Lock lock(mutex_);
    while (count > 0) {
      auto it = std::upper_bound(extents_.begin(), extents_.end(), lba,
                                 [](std::uint32_t v, const Extent& e) { return v < e.lba; });
      if (it == extents_.begin()) return false;
      const Extent& e = *--it;
      if (lba >= e.lba + e.count) return false;
      const std::uint32_t n = std::min(count, e.lba + e.count - lba);
      if (!ReadExtent(e, lba - e.lba, n, out)) return false;
      lba += n;
      count -= n;
      out += std::size_t{n} * kSectorBytes;
    }
    return true;
  }

 private:
  bool ReadExtent(const Extent& e, std::uint32_t skip, std::uint32_t n, std::uint8_t* out) {
    const std::size_t bytes = std::size_t{n} * kSectorBytes;
    if (e.file < 0) {
      std::memset(out, 0, bytes);
      return true;
    }
    const ImageFile& f = files_[static_cast<std::size_t>(e.file)];
    auto& handle = opened_[static_cast<std::size_t>(e.file)];
    if (!handle) handle = std::make_unique<OpenedFile>(system_, f.path);
    if (!handle->ok()) return false;
    const std::uint64_t from = std::uint64_t{e.frame + skip} * kSectorBytes;
    // The last sector of a file that is not whole sectors long is padded with silence.
    const std::size_t avail = from < f.dataBytes ? static_cast<std::size_t>(std::min<std::uint64_t>(bytes, f.dataBytes - from)) : 0;
    if (avail > 0 && !handle->ReadAt(f.dataOffset + from, out, static_cast<std::uint32_t>(avail))) return false;
    std::memset(out + avail, 0, bytes - avail);
    if (f.kind == FileKind::Swapped) {
      for (std::size_t i = 0; i + 1 < bytes; i += 2) std::swap(out[i], out[i + 1]);
    }
    return true;
  }

  Files& system_;
  std::vector<ImageFile> files_;
  std::vector<Extent> extents_;
  std::vector<std::unique_ptr<OpenedFile>> opened_;
  Mutex mutex_;
};

// --- Sheet syntax -------------------------------------------------------------------------

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Words separated by blanks; "quoted strings" keep their blanks. No escapes: the quote
// never appears inside a code page 932 character.
enum class Words { Ok, Unterminated, TooMany };

Words Tokenize(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    if (words.size() == kMaxWordsPerLine) return Words::TooMany;
    std::string w;
    if (line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) return Words::Unterminated;
      w = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') w.push_back(line[i++]);
    }
    words.push_back(std::move(w));
  }
  return Words::Ok;
}

std::optional<std::uint32_t> ParseNumber(const std::string& s, std::size_t maxDigits) {
  if (s.empty() || s.size() > maxDigits) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return v;
}

// mm:ss:ff in frames.
std::optional<std::uint32_t> ParseTime(const std::string& s) {
  const std::size_t a = s.find(':');
  const std::size_t b = a == std::string::npos ? a : s.find(':', a + 1);
  if (b == std::string::npos) return std::nullopt;
  auto m = ParseNumber(s.substr(0, a), 3);
  auto sec = ParseNumber(s.substr(a + 1, b - a - 1), 2);
  auto f = ParseNumber(s.substr(b + 1), 2);
  if (!m || !sec || !f || *sec >= 60 || *f >= 75) return std::nullopt;
  return *m * 4500 + *sec * 75 + *f;
}

const std::map<std::string, std::uint8_t>& TextCommands() {
  static const std::map<std::string, std::uint8_t> commands = {
      {"TITLE", 0x80},    {"PERFORMER", 0x81}, {"SONGWRITER", 0x82},
      {"COMPOSER", 0x83}, {"ARRANGER", 0x84},  {"MESSAGE", 0x85},
  };
  return commands;
}

struct TrackBuild {
  int line = 0;
  ImageTrack track;
  std::uint32_t pregapSilence = 0, postgapSilence = 0;
  bool hasIndex0 = false, hasIndex1 = false, seenIndex = false;
  int lastIndex = -1;
  std::uint32_t indexStart = 0;  // LBA where the track's first index (or PREGAP) begins
};

class SheetLoader {
 public:
  SheetLoader(Files& system, const std::string& cuePath) : system_(system), path_(cuePath) {}

  CueLoad Run(std::string text);

 private:
  std::string Where(int line) const {
    return Quoted(path_, kShownPath) + (line ? " line " + std::to_string(line) : std::string()) + ": ";
  }
  bool Fail(int line, const std::string& what) {
    result_.line = line;
    result_.error = Where(line) + what;
    return false;
  }
  bool FitCdText(const DiscImage& disc, CdTextEncoding& encoded);
  bool Line(int number, const std::vector<std::string>& words);
  // A line of a command other than the texts: its number, the command in capitals, its
  // words (the command first) and the track being built, if any.
  struct CommandLine {
    int line;
    const std::string& command;
    const std::vector<std::string>& w;
    TrackBuild* track;
    std::size_t args() const { return w.size() - 1; }
  };
  using Handler = bool (SheetLoader::*)(const CommandLine&);
  struct Keyword {
    const char* name;
    Handler handler;
    bool inTrack;  // only after the first TRACK
  };
  static const Keyword* FindKeyword(const std::string& command);
  bool Catalog(const CommandLine& c);
  bool UpcEan(const CommandLine& c);
  bool PassOver(const CommandLine& c);
  bool CdTextFileCommand(const CommandLine& c);
  bool FileCommand(const CommandLine& c);
  bool TrackCommand(const CommandLine& c);
  bool IndexCommand(const CommandLine& c);
  bool GapCommand(const CommandLine& c);
  bool IsrcCommand(const CommandLine& c);
  bool FlagsCommand(const CommandLine& c);
  bool FileName(int line, const std::string& word, std::string& name);
  bool CdTextFile(int line, const std::string& word);
  bool BuildCdText(const DiscImage& disc);
  bool OpenImageFile(int line, const std::string& name, const std::string& type);
  bool WaveSamples(int line, OpenedFile& file, std::uint64_t size, const std::string& shown, ImageFile& f);
  bool Index(int line, std::uint32_t number, std::uint32_t frames);
  bool FinishTrack();
  bool Session(int line, const std::vector<std::string>& words);
  void Emit(int file, std::uint32_t frame, std::uint32_t count) {
    if (count == 0) return;
    extents_.push_back({cursor_, count, file, frame});
    cursor_ += count;
  }
  // File data up to `frame` of the current file goes on the disc.
  void FlushTo(std::uint32_t frame) {
    if (currentFile_ < 0) return;
    Emit(currentFile_, filePos_, frame - filePos_);
    filePos_ = frame;
  }

  Files& system_;
  std::string path_;
  CueLoad result_;
  std::vector<ImageFile> files_;
  std::string cdTextPath_;
  std::vector<Extent> extents_;
  std::vector<TrackBuild> tracks_;
  int currentFile_ = -1;
  std::uint32_t filePos_ = 0;  // frames of the current file already on the disc
  std::uint32_t cursor_ = 0;   // next LBA
  std::uint32_t pendingPostgap_ = 0;
  std::uint32_t session_ = 1;
  bool sessionPending_ = false;  // the next track opens a new session
  std::vector<std::uint32_t> sessionLeadOuts_;
  std::string catalog_;
  std::vector<CdTextPack> cdTextFile_;
  std::vector<CdTextPack> cdText_;
  bool hasCdTextFile_ = false;
  CdTextBlock texts_;  // in the sheet's own character set until the disc is built
  struct TextSource {
    int line;
    std::string command;
  };
  std::map<std::pair<std::uint8_t, std::uint8_t>, TextSource> textSources_;  // (type, track)
  TextCharset charset_ = TextCharset::Ascii;
};

// A file name in the code the file system's names take.
bool SheetLoader::FileName(int line, const std::string& word, std::string& name) {
  const NameCode code = system_.Names();
  std::string utf8;
  switch (charset_) {
    case TextCharset::Ascii: name = word; return true;
    case TextCharset::Cp932:
      if (code == NameCode::Cp932) {
        name = word;
        return true;
      }
      utf8 = Utf8FromCp932(word);
      break;
    case TextCharset::Utf8: utf8 = word; break;
    case TextCharset::Cp1252: utf8 = Cp1252ToUtf8(word); break;
  }
  if (NameFromUtf8(code, utf8, name)) return true;
  // Only code page 932 names refuse a character; the message is in that code too, so the
  // name is shown with "?" for what it lacks rather than as UTF-8 bytes.
  return Fail(line, "the file name " + Quoted(Cp932FromCodePoints(DecodeUtf8(utf8))) +
                        " cannot be written in code page 932");
}

bool SheetLoader::CdTextFile(int n, const std::string& word) {
  std::string name;
  if (!FileName(n, word, name)) return false;
  std::vector<std::uint8_t> bytes;
  cdTextPath_ = Locate(system_, path_, name);
  switch (ReadWholeFile(system_, cdTextPath_, kMaxCdTextFileBytes, bytes)) {
    case WholeFile::Read: break;
    case WholeFile::Unreadable: return Fail(n, "cannot read " + Quoted(name));
    case WholeFile::NotRegular: return Fail(n, Quoted(name) + " is not a regular file");
    case WholeFile::TooLarge: return Fail(n, Quoted(name) + " is too large for CD-TEXT (at most 8 blocks of 256 packs)");
  }
  std::string why;
  if (!ParseCdTextFile(bytes, cdTextFile_, why)) return Fail(n, Quoted(name) + ": " + why);
  hasCdTextFile_ = true;
  return true;
}

// The sheet's texts as one CD-TEXT block: ISO 8859-1 when every text can be written so,
// otherwise a Japanese MS-JIS block in code page 932.
bool SheetLoader::BuildCdText(const DiscImage& disc) {
  const auto any = [&](auto test) {
    for (const auto& [type, byTrack] : texts_.texts) {
      for (const auto& [number, text] : byTrack) {
        if (test(text)) return true;
      }
    }
    return false;
  };
  const auto high = [](const std::string& t) {
    return std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  };
  std::string latin;
  bool japanese = false;
  switch (charset_) {
    case TextCharset::Ascii: break;
    case TextCharset::Cp932: japanese = any(high); break;
    case TextCharset::Cp1252: break;
    case TextCharset::Utf8:
      japanese = any([&](const std::string& t) { return !Utf8ToLatin1(t, latin); });
      break;
  }
  for (auto& [type, byTrack] : texts_.texts) {
    for (auto& [number, text] : byTrack) {
      std::string converted;
      if (charset_ == TextCharset::Cp1252) {
        converted = Cp1252ToLatin1(text);
      } else if (charset_ == TextCharset::Utf8) {
        if (japanese) {
          // What code page 932 lacks in its plain form ("e" for "é"), else "?".
          converted = Cp932PlainFromCodePoints(DecodeUtf8(text));
        } else {
          Utf8ToLatin1(text, converted);
        }
      } else {
        continue;
      }
      text = std::move(converted);
    }
  }
  // A control byte inside a quoted text would read as a terminator or a TAB on the disc.
  for (auto& [type, byTrack] : texts_.texts) {
    for (auto& [number, text] : byTrack) {
      for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
      }
    }
  }
  if (japanese) {
    texts_.characterCode = kCharMsJis;
    texts_.language = kLanguageJapanese;
  }
  CdTextEncoding encoded = EncodeCdText({texts_}, disc.FirstTrack(), disc.LastTrack());
  if (!encoded.ok() && !FitCdText(disc, encoded)) return false;
  cdText_ = std::move(encoded.packs);
  return true;
}

// A block holds about 3 KB of text. When the sheet has more: first an overlong text is cut
// to what fits, but not below the length real discs use for a field; then whole kinds of
// text give way, the least needed first (messages before titles); last the titles are cut.
// Every text cut or left out is named by its line, and the rest of the sheet's texts stay.
bool SheetLoader::FitCdText(const DiscImage& disc, CdTextEncoding& encoded) {
  constexpr std::size_t kUsualLongest = 160;
  const auto encode = [&](const CdTextBlock& b) { return EncodeCdText({b}, disc.FirstTrack(), disc.LastTrack()); };
  const bool doubleByte = texts_.DoubleByte();
  const auto capped = [&](CdTextBlock b, std::size_t cap) {
    for (auto& [type, byTrack] : b.texts) {
      for (auto& [number, text] : byTrack) {
        std::size_t end = 0;
        for (std::size_t i = 0; i < text.size();) {  // never inside a double-byte character
          const bool pair = doubleByte && IsCp932LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
          if (i + (pair ? 2 : 1) > cap) break;
          i += pair ? 2 : 1;
          end = i;
        }
        text.resize(end);
      }
    }
    return b;
  };
  // The longest cap in [low, high] at which the block fits; low when none does.
  const auto largestCap = [&](const CdTextBlock& b, std::size_t low, std::size_t high) {
    while (low < high) {
      const std::size_t mid = low + (high - low + 1) / 2;
      if (encode(capped(b, mid)).ok()) {
        low = mid;
      } else {
        high = mid - 1;
      }
    }
    return low;
  };
  std::size_t longest = 0;
  for (const auto& [type, byTrack] : texts_.texts) {
    for (const auto& [number, text] : byTrack) longest = std::max(longest, text.size());
  }
  CdTextBlock fitted = texts_;
  if (longest > kUsualLongest) fitted = capped(fitted, largestCap(fitted, kUsualLongest, longest));
  for (std::uint8_t type = 0x85; type > 0x80 && !encode(fitted).ok(); --type) fitted.texts.erase(type);
  if (!encode(fitted).ok()) fitted = capped(fitted, largestCap(fitted, 0, std::min(longest, kUsualLongest)));
  encoded = encode(fitted);
  if (!encoded.ok()) return Fail(0, encoded.error);

  for (const auto& [type, byTrack] : texts_.texts) {
    for (const auto& [number, text] : byTrack) {
      const auto kind = fitted.texts.find(type);
      const auto kept = kind == fitted.texts.end() ? nullptr : &kind->second[number];
      if (kept && kept->size() == text.size()) continue;
      const auto source = textSources_.find({type, number});
      const int line = source == textSources_.end() ? 0 : source->second.line;
      const std::string command = source == textSources_.end() ? "text" : source->second.command;
      result_.warnings.push_back(
          Where(line) + command +
          (kept ? " cut from " + std::to_string(text.size()) + " to " + std::to_string(kept->size()) + " bytes"
                : " left out") +
          ": the disc's CD-TEXT holds no more");
    }
  }
  return true;
}

bool SheetLoader::OpenImageFile(int line, const std::string& name, const std::string& type) {
  ImageFile f;
  f.path = Locate(system_, path_, name);
  const std::string kind = Upper(type);
  const std::string shown = Quoted(name);
  if (kind != "BINARY" && kind != "MOTOROLA" && kind != "WAVE") {
    return Fail(line, "unsupported file type " + Quoted(type) + " (BINARY, MOTOROLA or WAVE)");
  }
  OpenedFile file(system_, f.path);
  std::uint64_t size = 0;
  if (!file.ok() || !file.Size(size)) {
    if (file.NotRegular()) return Fail(line, shown + " is not a regular file");
    return Fail(line, (file.ok() ? "cannot read the size of " : "cannot open ") + shown);
  }
  f.dataBytes = size;
  f.kind = kind == "MOTOROLA" ? FileKind::Swapped : FileKind::Raw;

  std::uint8_t head[12] = {};
  const bool hasHead = size >= 12 && file.ReadAt(0, head, 12);
  if (kind == "WAVE" && hasHead && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
    if (!WaveSamples(line, file, size, shown, f)) return false;
  } else if (kind == "WAVE" && hasHead) {
    // Rippers name their compressed files WAVE too; played as samples they are noise.
    static const struct {
      const char* magic;
      std::size_t bytes;
      const char* format;
    } compressed[] = {{"fLaC", 4, "FLAC"}, {"OggS", 4, "Ogg"}, {"ID3", 3, "MP3"}, {"MAC ", 4, "Monkey's Audio"},
                      {"wvpk", 4, "WavPack"}, {"TTA1", 4, "TTA"}, {"\x30\x26\xB2\x75", 4, "WMA"}};
    for (const auto& c : compressed) {
      if (std::memcmp(head, c.magic, c.bytes) == 0) {
        return Fail(line, shown + " is " + c.format + ", not WAVE PCM or a raw image");
      }
    }
  }
  if (kind == "WAVE" && f.dataOffset == 0) {
    return Fail(line, shown + " is not a RIFF WAVE file (raw sectors belong to a BINARY file)");
  }
  if (f.dataBytes > std::uint64_t{kMaxLeadOut} * kSectorBytes) {
    return Fail(line, shown + " holds more than a CD can");
  }

  if (currentFile_ >= 0) FlushTo(files_[static_cast<std::size_t>(currentFile_)].Frames());
  files_.push_back(f);
  currentFile_ = static_cast<int>(files_.size() - 1);
  filePos_ = 0;
  return true;
}

// The format and the samples of a RIFF WAVE file.
bool SheetLoader::WaveSamples(int line, OpenedFile& file, std::uint64_t size, const std::string& shown,
                              ImageFile& f) {
  std::uint64_t at = 12;
  bool formatOk = false;
  for (int chunks = 0; at + 8 <= size; ++chunks) {
    if (chunks == kMaxWaveChunks) {
      return Fail(line, shown + ": more than " + std::to_string(kMaxWaveChunks) + " chunks before its samples");
    }
    std::uint8_t chunk[8];
    if (!file.ReadAt(at, chunk, 8)) return Fail(line, "cannot read " + shown);
    const std::uint32_t len = GetLe32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && len >= 16) {
      std::uint8_t fmt[40] = {};
      const std::uint32_t want = len >= 40 ? 40 : 16;
      if (!file.ReadAt(at + 8, fmt, want)) return Fail(line, "cannot read " + shown);
      unsigned tag = GetLe16(fmt);
      const unsigned channels = GetLe16(fmt + 2);
      const std::uint32_t rate = GetLe32(fmt + 4);
      const unsigned bits = GetLe16(fmt + 14);
      // WAVE_FORMAT_EXTENSIBLE names the real format in the first two bytes of its
      // sub-format GUID; the rest of the GUID is the same for every such tag.
      static const std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
      if (tag == 0xFFFE && want == 40 && std::memcmp(fmt + 26, kGuidTail, 14) == 0) tag = GetLe16(fmt + 24);
      formatOk = tag == 1 && channels == 2 && rate == 44100 && bits == 16;
      if (!formatOk) return Fail(line, shown + " is not 16-bit stereo 44.1 kHz PCM");
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!formatOk) return Fail(line, shown + " has no format before its samples");
      f.dataOffset = at + 8;
      f.dataBytes = std::min<std::uint64_t>(len, size - f.dataOffset);
      // A file cut short (a copy or rip that stopped) still plays as far as it goes, but
      // the user should know the track is shorter than it was. FFFFFFFFh is the length
      // writers to a pipe leave when they cannot know it.
      if (f.dataBytes < len && len != 0xFFFFFFFF) {
        const std::uint64_t missing = len - f.dataBytes;
        const std::uint64_t frames = (missing + kSectorBytes - 1) / kSectorBytes;
        char msf[16];
        std::snprintf(msf, sizeof msf, "%02u:%02u:%02u", static_cast<unsigned>(frames / 4500),
                      static_cast<unsigned>(frames / 75 % 60), static_cast<unsigned>(frames % 75));
        result_.warnings.push_back(Where(line) + shown + " is cut short: " + std::to_string(missing) +
                                   " bytes (" + msf + ") of its samples are missing");
      }
      return true;
    }
    at += 8 + std::uint64_t{len} + (len & 1);
  }
  return Fail(line, shown + " holds no samples");
}

bool SheetLoader::Index(int line, std::uint32_t number, std::uint32_t frames) {
  TrackBuild& t = tracks_.back();
  if (currentFile_ < 0) return Fail(line, "INDEX before FILE");
  if (number > 99) return Fail(line, "index number out of range");
  if (static_cast<int>(number) <= t.lastIndex) return Fail(line, "index numbers must increase");
  if (number >= 2 && !t.hasIndex1) return Fail(line, "INDEX " + std::to_string(number) + " before INDEX 01");
  if (frames < filePos_) return Fail(line, "index time goes backwards");
  const ImageFile& f = files_[static_cast<std::size_t>(currentFile_)];
  if (frames >= f.Frames()) return Fail(line, "index beyond the end of " + Quoted(f.path));

  FlushTo(frames);
  if (!t.seenIndex) {
    // The previous track ends here: its POSTGAP, the gap between sessions, then this
    // track's PREGAP.
    Emit(-1, 0, pendingPostgap_);
    pendingPostgap_ = 0;
    if (sessionPending_) {
      sessionLeadOuts_.push_back(cursor_);
      cursor_ += kSessionGap;  // no extent: unreadable
      sessionPending_ = false;
    }
    t.indexStart = cursor_;
    Emit(-1, 0, t.pregapSilence);
    t.seenIndex = true;
  }
  if (number == 0) t.hasIndex0 = true;
  if (number == 1) {
    t.hasIndex1 = true;
    t.track.start = cursor_;
    t.track.pregap = cursor_ - t.indexStart;
  }
  if (number >= 2) t.track.indexes.push_back({static_cast<std::uint8_t>(number), cursor_});
  t.lastIndex = static_cast<int>(number);
  return true;
}

// "REM SESSION nn" as burners write it for discs of several sessions.
bool SheetLoader::Session(int line, const std::vector<std::string>& w) {
  auto number = w.size() == 3 ? ParseNumber(w[2], 2) : std::nullopt;
  if (!number) return Fail(line, "REM SESSION needs a session number");
  if (*number == session_) return true;
  if (*number != session_ + 1u || tracks_.empty()) return Fail(line, "sessions must follow each other");
  if (!tracks_.back().seenIndex) return Fail(line, "REM SESSION inside a track");
  ++session_;
  sessionPending_ = true;
  return true;
}

bool SheetLoader::FinishTrack() {
  if (tracks_.empty()) return true;
  const TrackBuild& t = tracks_.back();
  if (!t.hasIndex1) return Fail(t.line, "track " + std::to_string(t.track.number) + " has no INDEX 01");
  return true;
}

bool SheetLoader::Line(int n, const std::vector<std::string>& w) {
  std::string command = Upper(w[0]);
  std::size_t arg = 1;
  if (command == "REM") {
    if (w.size() < 2) return true;
    const std::string sub = Upper(w[1]);
    if (sub == "SESSION") return Session(n, w);
    if (!TextCommands().count(sub)) return true;  // comments and rippers' notes
    command = sub;
    arg = 2;
  }
  TrackBuild* track = tracks_.empty() ? nullptr : &tracks_.back();

  if (auto text = TextCommands().find(command); text != TextCommands().end()) {
    if (w.size() <= arg) return Fail(n, command + " needs a text");
    // Some writers leave a text of several words unquoted.
    std::string value = w[arg];
    for (std::size_t i = arg + 1; i < w.size(); ++i) value += " " + w[i];
    const std::uint8_t number = track ? track->track.number : 0;
    texts_.Set(text->second, number, std::move(value));
    textSources_[{text->second, number}] = {n, command};
    return true;
  }
  const Keyword* keyword = FindKeyword(command);
  if (!track && (!keyword || keyword->inTrack)) return Fail(n, Quoted(command) + " before the first TRACK");
  if (!keyword) return Fail(n, "unknown command " + Quoted(w[0]));
  return (this->*keyword->handler)(CommandLine{n, command, w, track});
}

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const SheetLoader::Keyword* SheetLoader::FindKeyword(const std::string& command) {
  static constexpr Keyword kKeywords[] = {
      {"CATALOG", &SheetLoader::Catalog, false},
      {"UPC_EAN", &SheetLoader::UpcEan, false},
      // Texts an image drive has no use for (CD-TEXT disc id, genre, size and TOC
      // information as some converters copy them from a disc).
      {"DISC_ID", &SheetLoader::PassOver, false},
      {"GENRE", &SheetLoader::PassOver, false},
      {"SIZE_INFO", &SheetLoader::PassOver, false},
      {"TOC_INFO1", &SheetLoader::PassOver, false},
      {"TOC_INFO2", &SheetLoader::PassOver, false},
      {"CDTEXTFILE", &SheetLoader::CdTextFileCommand, false},
      {"FILE", &SheetLoader::FileCommand, false},
      {"TRACK", &SheetLoader::TrackCommand, false},
      {"INDEX", &SheetLoader::IndexCommand, true},
      {"PREGAP", &SheetLoader::GapCommand, true},
      {"POSTGAP", &SheetLoader::GapCommand, true},
      {"ISRC", &SheetLoader::IsrcCommand, true},
      {"FLAGS", &SheetLoader::FlagsCommand, true},
  };
  for (const Keyword& k : kKeywords)
    if (command == k.name) return &k;
  return nullptr;
}

bool SheetLoader::Catalog(const CommandLine& c) {
  if (c.args() != 1 || c.w[1].size() != 13 || !AllDigits(c.w[1])) return Fail(c.line, "CATALOG needs 13 digits");
  catalog_ = c.w[1];
  return true;
}

bool SheetLoader::UpcEan(const CommandLine& c) {
  // The disc's bar code, the catalogue number a drive reports: EAN-13, or a 12-digit
  // UPC-A, which is the EAN-13 with a leading zero.
  if (c.args() != 1 || (c.w[1].size() != 12 && c.w[1].size() != 13) || !AllDigits(c.w[1])) {
    return Fail(c.line, "UPC_EAN needs 12 or 13 digits");
  }
  if (!c.track) catalog_ = c.w[1].size() == 12 ? "0" + c.w[1] : c.w[1];
  return true;
}

bool SheetLoader::PassOver(const CommandLine&) { return true; }

bool SheetLoader::CdTextFileCommand(const CommandLine& c) {
  if (c.args() != 1) return Fail(c.line, "CDTEXTFILE needs one file name");
  return CdTextFile(c.line, c.w[1]);
}

bool SheetLoader::FileCommand(const CommandLine& c) {
  if (c.args() < 2) return Fail(c.line, "FILE needs a name and a type");
  // An unquoted name with blanks in it: everything up to the type.
  std::string written = c.w[1];
  for (std::size_t i = 2; i + 1 < c.w.size(); ++i) written += " " + c.w[i];
  std::string name;
  return FileName(c.line, written, name) && OpenImageFile(c.line, name, c.w.back());
}

bool SheetLoader::TrackCommand(const CommandLine& c) {
  const int n = c.line;
  if (c.args() != 2) return Fail(n, "TRACK needs a number and a mode");
  if (currentFile_ < 0) return Fail(n, "TRACK before FILE");
  auto number = ParseNumber(c.w[1], 2);
  if (!number || *number < 1 || *number > 99) return Fail(n, "track number must be 1 to 99");
  if (c.track && *number != c.track->track.number + 1u) return Fail(n, "track numbers must follow each other");
  if (!FinishTrack()) return false;
  const std::string mode = Upper(c.w[2]);
  TrackBuild t;
  t.line = n;
  t.track.number = static_cast<std::uint8_t>(*number);
  t.track.session = static_cast<std::uint8_t>(session_);
  if (mode == "AUDIO") {
    t.track.controlAdr = 0x10;
  } else if (mode == "MODE1/2352" || mode == "MODE2/2352") {
    t.track.controlAdr = 0x10 | kControlData;
  } else {
    return Fail(n, "unsupported track mode " + Quoted(c.w[2]) + " (AUDIO, MODE1/2352 or MODE2/2352)");
  }
  tracks_.push_back(t);
  return true;
}

bool SheetLoader::IndexCommand(const CommandLine& c) {
  if (c.args() != 2) return Fail(c.line, "INDEX needs a number and a time");
  auto number = ParseNumber(c.w[1], 2);
  auto time = ParseTime(c.w[2]);
  if (!number || !time) return Fail(c.line, "INDEX needs a number and a time mm:ss:ff");
  return Index(c.line, *number, *time);
}

bool SheetLoader::GapCommand(const CommandLine& c) {
  auto time = c.args() == 1 ? ParseTime(c.w[1]) : std::nullopt;
  if (!time) return Fail(c.line, c.command + " needs a time mm:ss:ff");
  if (c.command == "PREGAP") {
    if (c.track->seenIndex) return Fail(c.line, "PREGAP after INDEX");
    c.track->pregapSilence = *time;
  } else {
    if (!c.track->hasIndex1) return Fail(c.line, "POSTGAP before INDEX 01");
    pendingPostgap_ = *time;
  }
  return true;
}

bool SheetLoader::IsrcCommand(const CommandLine& c) {
  if (c.args() != 1 || c.w[1].size() != 12) return Fail(c.line, "ISRC needs 12 characters");
  c.track->track.isrc = c.w[1];
  return true;
}

bool SheetLoader::FlagsCommand(const CommandLine& c) {
  std::uint8_t control = c.track->track.controlAdr & kControlData;
  for (std::size_t i = 1; i < c.w.size(); ++i) {
    const std::string flag = Upper(c.w[i]);
    if (flag == "DCP") {
      control |= kControlCopy;
    } else if (flag == "4CH") {
      control |= kControlFourChannel;
    } else if (flag == "PRE") {
      control |= kControlPreEmphasis;
    } else if (flag != "SCMS") {
      return Fail(c.line, "unknown flag " + Quoted(c.w[i]));
    }
  }
  c.track->track.controlAdr = static_cast<std::uint8_t>(0x10 | control);
  return true;
}

// Calls visit(number, line) for every line, whether it ends in CR LF, LF or a CR alone
// (as old Macintosh editors write); stops when visit returns false.
template <typename Visit>
bool ForEachLine(std::string_view text, Visit visit) {
  std::size_t at = 0;
  for (int n = 1;; ++n) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    if (!visit(n, text.substr(at, end - at))) return false;
    if (end == text.size()) return true;
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (at == text.size()) return true;
  }
}

CueLoad SheetLoader::Run(std::string text) {
  if (text.size() > kMaxSheetBytes) {
    Fail(0, "the cue sheet is too large (" + std::to_string(text.size()) + " bytes, at most 1 MiB)");
    return result_;
  }
  bool utf8Mark = false;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text.erase(0, 3);
    utf8Mark = true;
    charset_ = TextCharset::Utf8;
  } else if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) {
    std::string converted;
    if (!Utf16ToUtf8(std::string_view(text).substr(2), text[0] == '\xFE', converted)) {
      Fail(0, "the cue sheet is not well-formed UTF-16");
      return result_;
    }
    text = std::move(converted);
    charset_ = TextCharset::Utf8;
  } else {
    charset_ = GuessCharset(text);
  }

  // Every line is bounded before anything is built from the sheet.
  std::vector<std::string> words;
  const bool bounded = ForEachLine(text, [&](int n, std::string_view line) {
    if (line.size() > kMaxLineBytes) {
      return Fail(n, "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    }
    if (line.find('\0') != std::string_view::npos) return Fail(n, "not a cue sheet (binary data)");
    if (std::size_t bad = 0; utf8Mark && !IsUtf8(line, &bad)) {
      return Fail(n, "character at column " + std::to_string(bad + 1) + " is not UTF-8");
    }
    switch (Tokenize(line, words)) {
      case Words::Ok: return true;
      case Words::Unterminated: return Fail(n, "unterminated quoted text");
      case Words::TooMany: return Fail(n, "more than " + std::to_string(kMaxWordsPerLine) + " words");
    }
    return true;
  });
  if (!bounded) return result_;

  const bool read = ForEachLine(text, [&](int n, std::string_view line) {
    Tokenize(line, words);
    if (!words.empty() && !Line(n, words)) return false;
    if (cursor_ > kMaxLeadOut) return Fail(n, "the disc runs past 99:59:74, the last address of a CD");
    return true;
  });
  if (!read) return result_;
  if (!FinishTrack()) return result_;
  if (tracks_.empty()) {
    Fail(0, "no tracks");
    return result_;
  }
  FlushTo(files_[static_cast<std::size_t>(currentFile_)].Frames());
  Emit(-1, 0, pendingPostgap_);
  if (cursor_ > kMaxLeadOut) {
    Fail(0, "the disc runs past 99:59:74, the last address of a CD");
    return result_;
  }

  auto disc = std::make_shared<DiscImage>();
  for (const TrackBuild& t : tracks_) disc->tracks.push_back(t.track);
  disc->leadOut = cursor_;
  disc->ComputeLengths();
  for (const ImageTrack& t : disc->tracks) {
    if (t.length == 0) {
      Fail(0, "track " + std::to_string(t.number) + " is empty");
      return result_;
    }
  }
  disc->catalog = catalog_;
  disc->sessionCount = static_cast<std::uint8_t>(session_);
  disc->sessionLeadOuts = sessionLeadOuts_;
  if (hasCdTextFile_) {
    disc->cdText = cdTextFile_;
  } else if (!texts_.Empty()) {
    if (!BuildCdText(*disc)) return result_;
    disc->cdText = std::move(cdText_);
  }
  disc->files.push_back(path_);
  if (hasCdTextFile_) disc->files.push_back(cdTextPath_);
  for (const ImageFile& f : files_) disc->files.push_back(f.path);
  disc->sectors = std::make_shared<FileSectors>(system_, std::move(files_), std::move(extents_));
  result_.disc = std::move(disc);
  return result_;
}

}  // namespace

CueLoad ParseCueSheet(Files& system, std::string text, const std::string& cuePath) {
  SheetLoader loader(system, cuePath);
  return loader.Run(std::move(text));
}

CueLoad LoadCueSheet(Files& system, const std::string& cuePath) {
  std::vector<std::uint8_t> bytes;
  CueLoad failed;
  switch (ReadWholeFile(system, cuePath, kMaxSheetBytes, bytes)) {
    case WholeFile::Read: return ParseCueSheet(system, std::string(bytes.begin(), bytes.end()), cuePath);
    case WholeFile::Unreadable: failed.error = Quoted(cuePath, kShownPath) + ": cannot read the cue sheet"; break;
    case WholeFile::NotRegular: failed.error = Quoted(cuePath, kShownPath) + ": not a regular file"; break;
    case WholeFile::TooLarge:
      failed.error = Quoted(cuePath, kShownPath) + ": the cue sheet is too large (at most 1 MiB)";
      break;
  }
  return failed;
}

}  // namespace deck::emu
