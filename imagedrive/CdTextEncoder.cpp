#include "imagedrive/CdTextEncoder.h"

#include <algorithm>
#include <array>

namespace deck::emu {

std::uint16_t CdTextCrc(const std::uint8_t* bytes, std::size_t count) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= static_cast<std::uint16_t>(bytes[i] << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return static_cast<std::uint16_t>(~crc);
}

bool CdTextBlock::Empty() const {
  for (const auto& [type, byTrack] : texts) {
    for (const auto& [track, text] : byTrack) {
      if (!text.empty()) return false;
    }
  }
  return true;
}

namespace {

constexpr std::uint8_t kSizeInfo = 0x8F;
constexpr std::size_t kMaxBlocks = 8;
constexpr std::size_t kMaxPacksPerBlock = 256;  // sequence numbers are one byte

void Seal(CdTextPack& p) {
  const std::uint16_t crc = CdTextCrc(p.data(), 16);
  p[16] = static_cast<std::uint8_t>(crc >> 8);
  p[17] = static_cast<std::uint8_t>(crc);
}

struct TextRun {
  std::uint8_t track;
  std::size_t start;  // offset of the first byte in the type's stream
};

// The text packs of one pack type of one block, without sequence numbers.
std::vector<CdTextPack> TextPacks(const CdTextBlock& block, std::uint8_t blockNumber,
                                  std::uint8_t type, std::uint8_t firstTrack,
                                  std::uint8_t lastTrack) {
  const auto& byTrack = block.texts.at(type);
  const bool dbcs = block.DoubleByte();
  const std::size_t width = dbcs ? 2 : 1;
  auto textOf = [&](std::uint8_t track) -> std::string {
    auto it = byTrack.find(track);
    return it == byTrack.end() ? std::string() : it->second;
  };

  std::vector<std::uint8_t> stream;
  std::vector<TextRun> runs;
  auto put = [&](std::uint8_t track, const std::string& text) {
    runs.push_back({track, stream.size()});
    stream.insert(stream.end(), text.begin(), text.end());
    stream.insert(stream.end(), width, 0x00);
  };
  put(0, textOf(0));
  for (int t = firstTrack; t <= lastTrack; ++t) {
    const std::string text = textOf(static_cast<std::uint8_t>(t));
    // A track repeating its predecessor's text is written as TAB.
    if (t > firstTrack && !text.empty() && text == textOf(static_cast<std::uint8_t>(t - 1))) {
      put(static_cast<std::uint8_t>(t), std::string(width, '\t'));
    } else {
      put(static_cast<std::uint8_t>(t), text);
    }
  }

  std::vector<CdTextPack> packs;
  std::size_t run = 0;
  for (std::size_t at = 0; at < stream.size(); at += 12) {
    while (run + 1 < runs.size() && runs[run + 1].start <= at) ++run;
    CdTextPack p{};
    p[0] = type;
    p[1] = runs[run].track;
    const std::size_t position = std::min<std::size_t>((at - runs[run].start) / width, 15);
    p[3] = static_cast<std::uint8_t>((dbcs ? 0x80 : 0x00) | (blockNumber & 7) << 4 | position);
    const std::size_t n = std::min<std::size_t>(12, stream.size() - at);
    std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n, p.begin() + 4);
    packs.push_back(p);
  }
  return packs;
}

bool HasText(const CdTextBlock& block, std::uint8_t type) {
  auto it = block.texts.find(type);
  if (it == block.texts.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(),
                     [](const auto& kv) { return !kv.second.empty(); });
}

}  // namespace

CdTextEncoding EncodeCdText(const std::vector<CdTextBlock>& blocks, std::uint8_t firstTrack,
                            std::uint8_t lastTrack) {
  CdTextEncoding result;
  if (blocks.empty()) return result;
  if (blocks.size() > kMaxBlocks) {
    result.error = "more than 8 CD-TEXT blocks";
    return result;
  }
  if (firstTrack < 1 || lastTrack < firstTrack || lastTrack > 99) {
    result.error = "bad track range for CD-TEXT";
    return result;
  }
  for (const CdTextBlock& block : blocks) {
    for (const auto& [type, byTrack] : block.texts) {
      if (type < 0x80 || type > 0x85) {
        result.error = "CD-TEXT pack type not encodable";
        return result;
      }
      for (const auto& [track, text] : byTrack) {
        if (track != 0 && (track < firstTrack || track > lastTrack)) {
          result.error = "CD-TEXT for a track not on the disc";
          return result;
        }
      }
    }
  }

  // Text packs first: the size information of every block names every block's last
  // sequence number.
  std::vector<std::vector<CdTextPack>> texts(blocks.size());
  std::array<std::uint8_t, 8> lastSequence{};
  std::array<std::uint8_t, 8> languages{};
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (std::uint8_t type = 0x80; type <= 0x85; ++type) {
      if (!HasText(blocks[b], type)) continue;
      auto packs = TextPacks(blocks[b], static_cast<std::uint8_t>(b), type, firstTrack, lastTrack);
      texts[b].insert(texts[b].end(), packs.begin(), packs.end());
    }
    const std::size_t total = texts[b].size() + 3;
    if (total > kMaxPacksPerBlock) {
      result.error = "CD-TEXT block " + std::to_string(b) + " has too much text";
      return result;
    }
    lastSequence[b] = static_cast<std::uint8_t>(total - 1);
    languages[b] = blocks[b].language;
  }

  for (std::size_t b = 0; b < blocks.size(); ++b) {
    std::array<std::uint8_t, 36> info{};
    info[0] = blocks[b].characterCode;
    info[1] = firstTrack;
    info[2] = lastTrack;
    for (const CdTextPack& p : texts[b]) ++info[4 + (p[0] & 0x0F)];
    info[4 + (kSizeInfo & 0x0F)] = 3;
    std::copy(lastSequence.begin(), lastSequence.end(), info.begin() + 20);
    std::copy(languages.begin(), languages.end(), info.begin() + 28);

    std::uint8_t sequence = 0;
    for (CdTextPack p : texts[b]) {
      p[2] = sequence++;
      Seal(p);
      result.packs.push_back(p);
    }
    for (std::uint8_t i = 0; i < 3; ++i) {
      CdTextPack p{};
      p[0] = kSizeInfo;
      p[1] = i;
      p[2] = sequence++;
      p[3] = static_cast<std::uint8_t>((b & 7) << 4);
      std::copy_n(info.begin() + i * 12, 12, p.begin() + 4);
      Seal(p);
      result.packs.push_back(p);
    }
  }
  return result;
}

std::vector<std::uint8_t> CdTextFileBytes(const std::vector<CdTextPack>& packs) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(packs.size() * 18);
  for (const CdTextPack& p : packs) bytes.insert(bytes.end(), p.begin(), p.end());
  return bytes;
}

bool ParseCdTextFile(const std::vector<std::uint8_t>& bytes, std::vector<CdTextPack>& packs,
                     std::string& error) {
  packs.clear();
  std::size_t size = bytes.size();
  std::size_t at = 0;
  // Some writers end the file with one zero byte.
  if (size % 18 == 1 || size % 18 == 5) {
    if (bytes.back() == 0) --size;
  }
  if (size % 18 == 4) {
    const std::size_t declared = std::size_t{bytes[0]} << 8 | bytes[1];
    if (declared + 2 != size) {
      error = "CD-TEXT file header does not match its size";
      return false;
    }
    at = 4;
  } else if (size % 18 != 0) {
    error = "CD-TEXT file size is not a whole number of packs";
    return false;
  }
  if (size == at) {
    error = "CD-TEXT file holds no packs";
    return false;
  }
  for (; at < size; at += 18) {
    CdTextPack p;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 18, p.begin());
    if (p[0] < 0x80 || p[0] > 0x8F) {
      error = "CD-TEXT file holds a pack of unknown type";
      return false;
    }
    packs.push_back(p);
  }
  return true;
}

}  // namespace deck::emu
