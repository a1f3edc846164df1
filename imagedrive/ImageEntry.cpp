/*
 * Turns one entry of an image drive list into a virtual drive. The text is split into a cue sheet
 * path and options, the drive is built with its model, read offset and damage ranges, and last the
 * disc of the sheet goes in. The parsers work on text alone and report through a bool and an error
 * string, while the loader reads through the Files it is given. A failure after the entry has been
 * parsed still hands back the drive, without a disc.
 */
#include "imagedrive/ImageEntry.h"

#include <charconv>

#include "imagedrive/CueSheet.h"
#include "imagedrive/VirtualDrive.h"

namespace deck::emu {

namespace {

// Carriage return counts as blank, so files with CRLF line ends parse like those with LF. The
// result is a view into s and lives no longer than its text.
std::string_view Trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// from_chars skips no blanks, takes no '+' and, for an unsigned T, no '-', and it reports
// overflow. Asking that it stop at the very end rejects trailing text too, so "12x" fails.
template <typename T>
bool Whole(std::string_view s, T& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

bool ParseImageEntry(std::string_view text, ImageEntry& entry, std::string& error) {
  entry = ImageEntry{};
  std::size_t bar = text.find('|');
  entry.path = std::string(Trim(text.substr(0, bar)));
  while (bar != std::string_view::npos) {
    const std::size_t next = text.find('|', bar + 1);
    const std::string_view option = Trim(text.substr(bar + 1, next == std::string_view::npos ? next : next - bar - 1));
    bar = next;
    const std::size_t eq = option.find('=');
    const std::string_view name = option.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : Trim(option.substr(eq + 1));
    if (name == "offset") {
      // A sign and decimal digits, nothing else.
      const std::size_t at = !value.empty() && (value[0] == '+' || value[0] == '-') ? 1 : 0;
      const bool digitsOnly = value.size() > at && value.find_first_not_of("0123456789", at) == std::string_view::npos;
      std::int32_t n = 0;
      // from_chars refuses a plus sign, so it is cut off here: "+667" is parsed as 667, while
      // "-667" keeps its sign. digitsOnly is tested first because it also proves that value is not
      // empty before value[0] is read. The limit is 58800 samples either way.
      if (!digitsOnly || !Whole(value.substr(value[0] == '+' ? 1 : 0), n) || n < -kMaxDriveOffset ||
          n > kMaxDriveOffset) {
        error = "offset=" + std::string(value) + " is not a sample offset of at most 100 sectors";
        return false;
      }
      entry.offset = n;
    } else if (name == "damage" && !value.empty()) {
      entry.damagePath = std::string(value);
    } else if (name == "model" && FindDriveModel(value)) {
      entry.model = std::string(value);
    } else if (name == "model") {
      error = "there is no drive model " + std::string(value);
      return false;
    } else {
      error = "unknown image drive option \"" + std::string(option) + "\" (offset=N, damage=FILE, model=NAME)";
      return false;
    }
  }
  return true;
}

bool ParseDamage(std::string_view text, std::vector<DamageRange>& out, std::string& error) {
  out.clear();
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty()) continue;
    std::string_view words[4];
    std::size_t n = 0;
    // Room for a fourth word lets a line with too many be told from a good one: n becomes 4 and
    // the check below refuses it.
    while (!line.empty() && n < 4) {
      const std::size_t sp = line.find_first_of(" \t");
      words[n++] = line.substr(0, sp);
      line = sp == std::string_view::npos ? std::string_view{} : Trim(line.substr(sp));
    }
    DamageRange r;
    const bool kindKnown = words[2] == "c2" || words[2] == "unstable" || words[2] == "silent";
    if (n != 3 || !line.empty() || !Whole(words[0], r.lba) || !Whole(words[1], r.count) || r.count == 0 || !kindKnown) {
      error = "line " + std::to_string(number) + ": not \"LBA COUNT c2|unstable|silent\"";
      return false;
    }
    r.kind = words[2] == "c2" ? DamageKind::C2 : words[2] == "unstable" ? DamageKind::Unstable : DamageKind::Silent;
    out.push_back(r);
  }
  return true;
}

namespace {

constexpr std::uint64_t kMaxDamageBytes = 1u << 20;

bool ReadText(Files& files, const std::string& path, std::string& text) {
  OpenResult f = files.OpenFile(path, win::kGenericRead, win::kFileShareRead, win::kOpenExisting, 0);
  if (!f.ok()) return false;
  std::uint64_t size = 0;
  std::uint32_t error = 0;
  bool ok = files.FileSize(f.handle, size, error) && size <= kMaxDamageBytes;
  text.assign(ok ? static_cast<std::size_t>(size) : 0, '\0');
  // A read may return fewer bytes than asked, so the next goes on from there; zero bytes before
  // the measured size is a failure. An empty file skips the loop and counts as read.
  for (std::size_t at = 0; ok && at < text.size();) {
    SysResult r = files.Read(f.handle, text.data() + at, static_cast<std::uint32_t>(text.size() - at));
    ok = r && r.bytes != 0;
    at += r.bytes;
  }
  files.Close(f.handle);
  return ok;
}

}  // namespace

ImageDriveLoad LoadImageDrive(Files& files, Clock& clock, std::string_view entryText) {
  ImageDriveLoad out;
  ImageEntry entry;
  if (!ParseImageEntry(entryText, entry, out.error)) return out;
  out.drive = std::make_shared<VirtualDrive>(DriveModelOrDie(entry.model), clock);
  out.drive->SetReadOffset(entry.offset);
  std::vector<DamageRange> damage;
  if (!entry.damagePath.empty()) {
    std::string text;
    if (!ReadText(files, entry.damagePath, text)) {
      out.error = entry.damagePath + ": the damage file cannot be read";
      return out;
    }
    if (!ParseDamage(text, damage, out.error)) {
      out.error = entry.damagePath + " " + out.error;
      return out;
    }
  }
  out.drive->SetDamage(std::move(damage));
  CueLoad load = LoadCueSheet(files, entry.path);
  if (!load.ok()) {
    out.error = load.error;
    return out;
  }
  out.warnings = std::move(load.warnings);
  out.drive->InsertDisc(load.disc);
  out.files = load.disc->files;
  // The damage file is no part of the sheet's own list, so it is added here.
  if (!entry.damagePath.empty()) out.files.push_back(entry.damagePath);
  return out;
}

}  // namespace deck::emu
