#include "testmachine/DemoDisc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "imagedrive/CdTextEncoder.h"
#include "imagedrive/Cp932.h"
#include "imagedrive/DiscImage.h"

namespace deck::emu {

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kGapFrames = 75;  // a second of silence before tracks 2..5

struct Piece {
  const char* title;
  const char* titleJa;  // UTF-8 here, code page 932 on the disc
  int seconds;
  double bpm;
  int root;                 // MIDI note of the key
  std::array<int, 4> chords;  // scale degrees (0-based) of the bar chords
  bool drums;
  std::uint32_t seed;
};

constexpr Piece kPieces[] = {
    {"Morning Tide", "朝の潮", 22, 92, 62, {0, 4, 5, 3}, false, 11},
    {"Paper Lanterns", "紙灯籠", 25, 108, 65, {0, 5, 3, 4}, true, 23},
    {"Slow Train North", "北へ向かう夜汽車", 28, 84, 57, {0, 3, 4, 0}, true, 37},
    {"Rain on the Roof", "屋根の雨", 21, 72, 60, {5, 3, 0, 4}, false, 41},
    {"Harbour Lights", "港の灯り", 30, 100, 63, {0, 4, 5, 3}, true, 53},
};
constexpr const char* kAlbum = "Harbour Lights";
constexpr const char* kAlbumJa = "港の灯り";
constexpr const char* kArtist = "The Corvane Ensemble";
constexpr const char* kArtistJa = "コルヴェイン合奏団";
constexpr const char* kMessage = "Synthesized for the player's tests";
constexpr const char* kMessageJa = "テスト用の合成音楽";

std::string Cp932(const char* utf8) {
  std::string out;
  std::size_t bad = 0;
  Utf8To932(utf8, out, bad);
  return out;
}

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Major scale degrees to semitones.
int Degree(int d) {
  static constexpr int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
  const int octave = d >= 0 ? d / 7 : (d - 6) / 7;
  return kMajor[d - octave * 7] + 12 * octave;
}

class Mix {
 public:
  explicit Mix(std::size_t frames) : left_(frames), right_(frames) {}
  std::size_t Frames() const { return left_.size(); }

  // A voice of summed harmonics under an attack/sustain/release envelope, panned
  // 0 (left) .. 1 (right). Oscillators turn by a fixed rotation per sample: far cheaper
  // than a sine per sample and harmonic.
  void Tone(double at, double length, double hz, double gain, double pan, double attack,
            double decay, std::initializer_list<double> harmonics, double detune = 0) {
    struct Osc {
      double c, s, dc, ds, amp;
    };
    std::vector<Osc> osc[2];
    double k = 1;
    for (double h : harmonics) {
      for (int ch = 0; ch < 2; ++ch) {
        const double w = 2 * kPi * hz * k * (ch ? 1 + detune : 1 - detune) / kRate;
        if (h != 0 && hz * k < kRate / 2) osc[ch].push_back({1, 0, std::cos(w), std::sin(w), h});
      }
      k += 1;
    }
    const std::size_t from = static_cast<std::size_t>(at * kRate);
    const std::size_t n = static_cast<std::size_t>((length + decay * 5) * kRate);
    const double gains[2] = {gain * std::cos(pan * kPi / 2), gain * std::sin(pan * kPi / 2)};
    float* out[2] = {left_.data(), right_.data()};
    for (std::size_t i = 0; i < n && from + i < Frames(); ++i) {
      const double t = i / kRate;
      const double held = std::min(t, length);
      double env = held < attack ? held / attack : 0.75 + 0.25 * std::exp(-(held - attack) / decay);
      if (t > length) env *= std::exp(-(t - length) / decay);
      for (int ch = 0; ch < 2; ++ch) {
        double v = 0;
        for (Osc& o : osc[ch]) {
          v += o.amp * o.s;
          const double c = o.c * o.dc - o.s * o.ds;
          o.s = o.s * o.dc + o.c * o.ds;
          o.c = c;
        }
        out[ch][from + i] += static_cast<float>(env * gains[ch] * v);
      }
    }
  }

  void Kick(double at, double gain) {
    const std::size_t from = static_cast<std::size_t>(at * kRate);
    double phase = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.4 * kRate) && from + i < Frames(); ++i) {
      const double t = i / kRate;
      phase += 2 * kPi * (50 + 70 * std::exp(-t / 0.03)) / kRate;
      const double v = gain * std::exp(-t / 0.12) * std::sin(phase);
      left_[from + i] += static_cast<float>(v);
      right_[from + i] += static_cast<float>(v);
    }
  }

  void Hat(double at, double gain, double pan, std::uint32_t& noise) {
    const std::size_t from = static_cast<std::size_t>(at * kRate);
    double last = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.08 * kRate) && from + i < Frames(); ++i) {
      noise = noise * 1664525u + 1013904223u;
      const double white = (noise >> 8) / 8388608.0 - 1.0;
      const double high = white - last;  // a crude high-pass keeps it a tick, not a hiss
      last = white;
      const double v = gain * std::exp(-(i / kRate) / 0.018) * high;
      left_[from + i] += static_cast<float>(v * (1 - pan));
      right_[from + i] += static_cast<float>(v * pan);
    }
  }

  // Fades, a soft limiter, and 16-bit little-endian stereo into out.
  void Render(std::vector<std::uint8_t>& out, double fadeOut) const {
    const std::size_t n = Frames();
    for (std::size_t i = 0; i < n; ++i) {
      const double t = i / kRate, left = (n - i) / kRate;
      double g = std::min(1.0, t / 0.05);
      if (left < fadeOut) g *= left / fadeOut;
      for (float s : {left_[i], right_[i]}) {
        const double v = std::tanh(s * g * 0.9);
        const auto q = static_cast<std::int16_t>(std::lround(v * 30000));
        out.push_back(static_cast<std::uint8_t>(q & 0xFF));
        out.push_back(static_cast<std::uint8_t>((q >> 8) & 0xFF));
      }
    }
  }

 private:
  std::vector<float> left_, right_;
};

void Compose(const Piece& p, std::size_t frames, std::vector<std::uint8_t>& out) {
  Mix mix(frames);
  const double beat = 60.0 / p.bpm;
  const double bar = beat * 4;
  const double length = frames / kRate - 1.5;  // let the last notes ring out
  std::uint32_t rng = p.seed * 2654435761u;
  auto next = [&rng](std::uint32_t range) {
    rng = rng * 1103515245u + 12345u;
    return (rng >> 16) % range;
  };
  std::uint32_t noise = p.seed;
  int melody = 7 + static_cast<int>(next(5));  // a degree above the chord tones
  static constexpr int kPentatonic[] = {0, 1, 2, 4, 5};

  for (int b = 0; b * bar < length; ++b) {
    const double at = b * bar;
    const int chord = p.chords[b % 4];
    // Pad: a soft triad, wide through a little detune between the channels.
    for (int v = 0; v < 3; ++v) {
      const int note = p.root - 12 + Degree(chord + 2 * v);
      mix.Tone(at, bar * 0.95, NoteHz(note), 0.07, 0.5, 0.35, 0.6, {1.0, 0.35, 0.12, 0.05}, 0.0015);
    }
    // Bass: root on one and three, a fifth pushing into the next bar.
    const int bass = p.root - 24 + Degree(chord);
    mix.Tone(at, beat * 1.6, NoteHz(bass), 0.32, 0.5, 0.008, 0.25, {1.0, 0.3, 0.08});
    mix.Tone(at + 2 * beat, beat * 1.2, NoteHz(bass), 0.28, 0.5, 0.008, 0.25, {1.0, 0.3, 0.08});
    mix.Tone(at + 3.5 * beat, beat * 0.4, NoteHz(bass + 7), 0.22, 0.5, 0.008, 0.2, {1.0, 0.3});
    // Melody: a walk over the pentatonic scale in eighths, resting now and then; the
    // phrases answer each other from the two sides.
    const double pan = b % 2 ? 0.3 : 0.7;
    for (int e = 0; e < 8; ++e) {
      if (b == 0 || next(10) < 3) continue;
      const int step = static_cast<int>(next(5)) - 2;
      melody = std::clamp(melody + step, 3, 14);
      const int octave = melody / 5, degree = melody % 5;
      const int note = p.root + 12 * (octave - 1) + Degree(kPentatonic[degree]);
      const double when = at + e * beat / 2;
      const double held = e % 2 ? beat * 0.45 : beat * (next(3) ? 0.45 : 0.95);
      mix.Tone(when, held, NoteHz(note), 0.16, pan, 0.004, 0.35, {1.0, 0.25, 0.12, 0.0, 0.04});
    }
    if (p.drums && b > 0) {
      for (int q = 0; q < 4; ++q) {
        if (q % 2 == 0) mix.Kick(at + q * beat, 0.35);
        mix.Hat(at + q * beat + beat / 2, 0.12, q % 2 ? 0.35 : 0.65, noise);
      }
    }
  }
  mix.Render(out, 2.0);
}

std::string Time(std::uint32_t frames) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / 4500, frames / 75 % 60, frames % 75);
  return text;
}

}  // namespace

DemoDiscFiles MakeDemoDisc() {
  DemoDiscFiles files;
  CdTextBlock english;
  CdTextBlock japanese;
  japanese.language = kLanguageJapanese;
  japanese.characterCode = kCharMsJis;
  english.Set(0x80, 0, kAlbum);
  english.Set(0x81, 0, kArtist);
  english.Set(0x85, 0, kMessage);
  japanese.Set(0x80, 0, Cp932(kAlbumJa));
  japanese.Set(0x81, 0, Cp932(kArtistJa));
  japanese.Set(0x85, 0, Cp932(kMessageJa));

  std::string cue =
      "REM COMMENT \"Demo disc, generated at build time\"\r\n"
      "PERFORMER \"" + std::string(kArtist) + "\"\r\n"
      "TITLE \"" + std::string(kAlbum) + "\"\r\n"
      "CDTEXTFILE \"" + std::string(kDemoCdTextName) + "\"\r\n"
      "FILE \"" + std::string(kDemoBinName) + "\" BINARY\r\n";

  std::uint32_t lba = 0;
  std::uint8_t number = 1;
  for (const Piece& p : kPieces) {
    char head[64];
    std::snprintf(head, sizeof head, "  TRACK %02u AUDIO\r\n", number);
    cue += head;
    cue += "    TITLE \"" + std::string(p.title) + "\"\r\n";
    cue += "    PERFORMER \"" + std::string(kArtist) + "\"\r\n";
    if (number > 1) {
      cue += "    INDEX 00 " + Time(lba) + "\r\n";
      files.bin.insert(files.bin.end(), std::size_t{kGapFrames} * kSectorBytes, 0);
      lba += kGapFrames;
    }
    cue += "    INDEX 01 " + Time(lba) + "\r\n";
    files.trackStarts.push_back(lba);
    const std::uint32_t sectors = static_cast<std::uint32_t>(p.seconds) * 75;
    Compose(p, std::size_t{sectors} * kSectorBytes / 4, files.bin);
    lba += sectors;
    english.Set(0x80, number, p.title);
    english.Set(0x81, number, kArtist);
    japanese.Set(0x80, number, Cp932(p.titleJa));
    japanese.Set(0x81, number, Cp932(kArtistJa));
    ++number;
  }
  files.leadOut = lba;
  files.cue = std::move(cue);
  files.cdText = CdTextFileBytes(EncodeCdText({english, japanese}, 1, number - 1).packs);
  return files;
}

}  // namespace deck::emu
