#include "imagedrive/DiscImage.h"

#include <algorithm>
#include <cstring>

namespace deck::emu {

void FillPatternSector(std::uint32_t lba, std::uint8_t* sector) {
  // xorshift seeded by the LBA: cheap, and no two sectors or offsets share a run of bytes.
  std::uint32_t x = lba * 2654435761u + 0x9E3779B9u;
  for (std::uint32_t i = 0; i < kSectorBytes; i += 4) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    sector[i] = static_cast<std::uint8_t>(x);
    sector[i + 1] = static_cast<std::uint8_t>(x >> 8);
    sector[i + 2] = static_cast<std::uint8_t>(x >> 16);
    sector[i + 3] = static_cast<std::uint8_t>(x >> 24);
  }
}

std::uint8_t ImageTrack::IndexAt(std::uint32_t lba) const {
  if (lba < start) return 0;
  std::uint8_t index = 1;
  for (const TrackIndex& i : indexes) {
    if (lba < i.lba) break;
    index = i.number;
  }
  return index;
}

const ImageTrack* DiscImage::TrackAt(std::uint32_t lba) const {
  if (lba >= leadOut) return nullptr;
  const ImageTrack* found = nullptr;
  for (const ImageTrack& t : tracks) {
    if (t.start - std::min(t.pregap, t.start) <= lba) found = &t;
  }
  return found ? found : (tracks.empty() ? nullptr : &tracks.front());
}

const ImageTrack* DiscImage::Track(std::uint8_t number) const {
  for (const ImageTrack& t : tracks) {
    if (t.number == number) return &t;
  }
  return nullptr;
}

void DiscImage::ComputeLengths() {
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    std::uint32_t next = i + 1 < tracks.size() ? tracks[i + 1].start : leadOut;
    tracks[i].length = next > tracks[i].start ? next - tracks[i].start : 0;
  }
}

bool DiscImage::ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) const {
  if (!sectors) {
    std::memset(out, 0, std::size_t{count} * kSectorBytes);
    return true;
  }
  return sectors->Read(lba, count, out);
}

namespace {

class GeneratedSource : public SectorSource {
 public:
  explicit GeneratedSource(SectorGenerator gen) : gen_(std::move(gen)) {}
  bool Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override {
    for (std::uint32_t i = 0; i < count; ++i) gen_(lba + i, out + std::size_t{i} * kSectorBytes);
    return true;
  }

 private:
  SectorGenerator gen_;
};

}  // namespace

DiscImage GeneratedDisc(const std::vector<GeneratedTrack>& layout, SectorGenerator gen) {
  DiscImage disc;
  std::uint32_t lba = 0;
  std::uint8_t number = 1;
  for (const GeneratedTrack& wanted : layout) {
    ImageTrack t;
    t.number = number++;
    t.controlAdr = static_cast<std::uint8_t>(0x10 | (wanted.control & 0x0F));
    t.pregap = wanted.pregap;
    t.start = lba + (t.number == 1 ? wanted.pregap : 0);
    lba = t.start + wanted.length;
    disc.tracks.push_back(t);
  }
  disc.leadOut = lba;
  disc.ComputeLengths();
  disc.sectors = std::make_shared<GeneratedSource>(std::move(gen));
  return disc;
}

DiscImage GeneratedDisc(std::initializer_list<std::uint32_t> trackLengths, SectorGenerator gen) {
  std::vector<GeneratedTrack> layout;
  for (std::uint32_t len : trackLengths) layout.push_back({.length = len});
  return GeneratedDisc(layout, std::move(gen));
}

}  // namespace deck::emu
