#include "cdrom/CdText.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/ByteOrder.h"

namespace deck {

namespace {

bool Decoded(std::uint8_t type) { return (type >= 0x80 && type <= 0x87) || type == 0x8E; }
constexpr std::uint8_t kSizeInformation = 0x8F;

// The texts of one pack type of one block, read unit by unit. A unit is a text with its
// terminator, or a TAB (one byte, two in a double-byte block) that may be followed by a
// terminator of its own. `track` is always the track of the unit in progress, so a pack
// that starts inside a unit simply takes the unit's track from its byte 1.
class TextStream {
 public:
  TextStream(std::uint8_t type, std::uint8_t block, int doubleByte, std::vector<CdTextEntry>& out)
      : type_(type), block_(block), doubleByte_(doubleByte), out_(out) {}

  bool Continues(std::uint8_t type, std::uint8_t block) const {
    return type == type_ && block == block_;
  }

  void Pack(const std::uint8_t* p) {
    // Byte 1 names the track of the pack's first byte. A TAB's own terminator belongs to
    // the TAB, so when the pack opens with anything else the TAB's unit ended before it.
    if (state_ == State::AfterTab && p[4] != 0x00) state_ = State::Open;
    track_ = p[1];
    for (int i = 4; i < 16; ++i) Byte(p[i]);
  }

  // The stream ends (another type or block follows, or the packs end): a text whose
  // terminator began still counts; one that never ended does not.
  void Finish() {
    if (state_ == State::Ending) EndText();
    if (state_ == State::TabOpen) Tab();
  }

 private:
  enum class State {
    Open,        // between units, or inside a text
    Ending,      // double-byte: first byte of a text's terminator seen
    TabOpen,     // double-byte: first byte of a TAB seen
    AfterTab,    // a TAB ended; its terminator may follow
    TabEnding,   // double-byte: first byte of a TAB's terminator seen
  };

  void Byte(std::uint8_t c) {
    // The album's genre text opens with a two-byte genre code, which may hold any byte
    // (00h or 09h among them); it stays in the text ahead of the words.
    if (genreCodeLeft_ == 0 && type_ == kCdTextGenre && track_ == 0 && state_ == State::Open && current_.empty()) {
      genreCodeLeft_ = 2;
    }
    if (genreCodeLeft_ > 0) {
      --genreCodeLeft_;
      current_.push_back(static_cast<char>(c));
      return;
    }
    switch (state_) {
      case State::Ending: EndText(); return;  // second byte of the terminator
      case State::TabOpen: Tab(); return;
      case State::TabEnding: NextUnit(); return;
      case State::AfterTab:
        if (c == 0x00) {
          if (doubleByte_) {
            state_ = State::TabEnding;
          } else {
            NextUnit();
          }
          return;
        }
        NextUnit();
        break;
      case State::Open: break;
    }
    if (c == 0x00) {
      if (doubleByte_) {
        state_ = State::Ending;
      } else {
        EndText();
      }
    } else if (c == 0x09) {
      if (doubleByte_) {
        state_ = State::TabOpen;
      } else {
        Tab();
      }
    } else {
      current_.push_back(static_cast<char>(c));
    }
  }

  void EndText() {
    // An empty text is a track without this field: no entry, but the track moves on.
    if (!current_.empty()) Emit(current_);
    previous_ = current_;
    NextUnit();
  }

  // TAB repeats the previous track's text, even an empty one; a text the TAB interrupts
  // is dropped.
  void Tab() {
    Emit(previous_);
    current_.clear();
    state_ = State::AfterTab;
  }

  void Emit(const std::string& text) {
    out_.push_back({.packType = type_, .track = track_, .block = block_,
                    .doubleByte = doubleByte_, .text = text});
  }

  void NextUnit() {
    ++track_;
    current_.clear();
    state_ = State::Open;
  }

  std::uint8_t type_, block_;
  int doubleByte_;
  std::vector<CdTextEntry>& out_;
  std::uint8_t track_ = 0;
  std::string current_, previous_;
  State state_ = State::Open;
  int genreCodeLeft_ = 0;
};

}  // namespace

void DecodeCdTextPacks(std::span<const std::uint8_t> packs, CdTextResult& out) {
  out = CdTextResult{};
  std::optional<TextStream> stream;
  for (std::size_t off = 0; off + kCdTextPackSize <= packs.size(); off += kCdTextPackSize) {
    const std::uint8_t* p = packs.data() + off;
    const std::uint8_t type = p[0];
    if (type == kSizeInformation && p[1] == 0) out.characterCodes[(p[3] >> 4) & 0x07] = p[4];
    if (!Decoded(type)) continue;
    const std::uint8_t block = (p[3] >> 4) & 0x07;
    out.blockMask |= 1u << block;
    // A text never runs on into a pack of another type or block.
    if (!stream || !stream->Continues(type, block)) {
      if (stream) stream->Finish();
      stream.emplace(type, block, (p[3] & 0x80) ? 1 : 0, out.entries);
    }
    stream->Pack(p);
  }
  if (stream) stream->Finish();
}

void ParseCdTextReply(std::span<const std::uint8_t> reply, std::size_t returned, CdTextResult& out) {
  out = CdTextResult{};
  std::size_t limit = std::min(reply.size(), returned);
  if (limit < 4) return;
  std::size_t n = static_cast<std::uint16_t>(GetBe16(reply.data()) + 2);
  std::size_t count = n >= 2 ? (n - 2) / kCdTextPackSize : 0;
  count = std::min(count, (limit - 4) / kCdTextPackSize);
  if (count == 0) return;
  DecodeCdTextPacks(reply.subspan(4, count * kCdTextPackSize), out);
}

}  // namespace deck
