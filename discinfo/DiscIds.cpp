#include "discinfo/DiscIds.h"

#include <array>
#include <cstdio>

#include "platform/ByteOrder.h"
#include "platform/CdFrames.h"

namespace deck {

namespace {

std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The MusicBrainz form of base64: '.', '_' and '-' for '+', '/' and '=', safe in a URL.
std::string Base64Mb(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '-';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '-';
  }
  return out;
}

std::uint32_t DigitSum(std::uint32_t n) {
  std::uint32_t s = 0;
  for (; n > 0; n /= 10) s += n % 10;
  return s;
}

}  // namespace

std::string Sha1(std::string_view data) {
  std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  std::string m(data);
  const std::uint64_t bits = std::uint64_t{data.size()} * 8;
  m += static_cast<char>(0x80);
  while (m.size() % 64 != 56) m += '\0';
  for (int i = 7; i >= 0; --i) m += static_cast<char>(bits >> (8 * i));
  for (std::size_t block = 0; block < m.size(); block += 64) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      w[i] = GetBe32(m.data() + block + 4 * i);
    }
    for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999u;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1u;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDCu;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6u;
      }
      const std::uint32_t t = Rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = Rotl(b, 30);
      b = a;
      a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  std::string out;
  for (std::uint32_t v : h)
    for (int i = 3; i >= 0; --i) out += static_cast<char>(v >> (8 * i));
  return out;
}

std::string DiscIds::AccurateRipName() const {
  char name[64];
  std::snprintf(name, sizeof name, "dBAR-%03d-%08x-%08x-%08x.bin", audioTracks, accurateRip1, accurateRip2, freedb);
  return name;
}

DiscIds ComputeDiscIds(const DiscInfo& disc, TrackAddresses addresses) {
  DiscIds ids;
  if (disc.tracks.empty()) return ids;
  const std::int64_t toLba = addresses == TrackAddresses::FrameNumbers ? kLbaToFrameOffset : 0;
  auto lba = [&](std::int64_t address) { return static_cast<std::uint32_t>(address - toLba); };
  const TrackInfo& lastTrack = disc.tracks.back();
  const std::uint32_t leadOut = lba(std::int64_t{lastTrack.start} + lastTrack.length);

  // freedb: every track, seconds counted from the start of the disc (LBA + 150).
  std::uint32_t n = 0;
  auto second = [](std::uint32_t sector) { return (sector + kLbaToFrameOffset) / kFramesPerSecond; };
  for (const TrackInfo& t : disc.tracks) n += DigitSum(second(lba(t.start)));
  const std::uint32_t seconds = second(leadOut) - second(lba(disc.tracks.front().start));
  ids.freedb = (n % 255) << 24 | seconds << 8 | static_cast<std::uint32_t>(disc.tracks.size() & 0xFF);

  // The audio tracks up to the first data track after them; a data track leading the
  // disc (a mixed-mode CD) stays in for MusicBrainz, as the disc's first session holds it.
  std::size_t first = 0;
  while (first < disc.tracks.size() && disc.tracks[first].IsDataTrack()) ++first;
  std::size_t end = first;
  while (end < disc.tracks.size() && !disc.tracks[end].IsDataTrack()) ++end;
  if (first == end) return ids;
  const TrackInfo& lastAudio = disc.tracks[end - 1];
  const std::uint32_t audioLeadOut = lba(std::int64_t{lastAudio.start} + lastAudio.length);

  char text[16];
  std::string toc;
  std::snprintf(text, sizeof text, "%02X%02X", disc.tracks.front().number, lastAudio.number);
  toc += text;
  std::array<std::uint32_t, 100> offsets{};
  offsets[0] = audioLeadOut + kLbaToFrameOffset;
  for (std::size_t i = 0; i < end; ++i) {
    const int number = disc.tracks[i].number;
    if (number >= 1 && number <= 99) offsets[static_cast<std::size_t>(number)] = lba(disc.tracks[i].start) + kLbaToFrameOffset;
  }
  for (std::uint32_t o : offsets) {
    std::snprintf(text, sizeof text, "%08X", o);
    toc += text;
  }
  ids.musicBrainz = Base64Mb(Sha1(toc));

  ids.audioTracks = static_cast<int>(end - first);
  for (std::size_t i = first; i < end; ++i) {
    const std::uint32_t offset = lba(disc.tracks[i].start);
    ids.accurateRip1 += offset;
    // Audio tracks count from 1 whatever their numbers on the disc (a mixed-mode CD's
    // first audio track is number 2), as the lead-out's factor does below.
    ids.accurateRip2 += (offset ? offset : 1) * static_cast<std::uint32_t>(i - first + 1);
  }
  ids.accurateRip1 += leadOut;
  ids.accurateRip2 += (leadOut ? leadOut : 1) * static_cast<std::uint32_t>(ids.audioTracks + 1);
  ids.valid = true;
  return ids;
}

}  // namespace deck
