// Decoding a full CD-TEXT reply: 8 blocks of 256 packs each (the most a drive returns),
// every block carrying titles, performers and the other texts of 99 tracks, half of the
// blocks double-byte with TABs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cdrom/CdText.h"

namespace {

std::vector<std::uint8_t> FullReply() {
  std::vector<std::uint8_t> packs;
  for (int block = 0; block < 8; ++block) {
    bool dbcs = block % 2 == 1;
    int inBlock = 0;
    for (std::uint8_t type : {0x80, 0x81, 0x82, 0x83, 0x84, 0x85}) {
      // One stream of texts per type: album then tracks 1..99, some repeated by TAB.
      std::string stream;
      std::vector<std::uint8_t> trackAt;  // track of the text each stream byte belongs to
      for (int t = 0; t <= 99; ++t) {
        std::string text;
        if (t > 1 && t % 7 == 0) {
          text = dbcs ? std::string("\t\t") : std::string("\t");
        } else {
          text = dbcs ? std::string("\x82\xA0\x82\xA2\x82\xA4 ") + std::to_string(t) + " " +
                            std::to_string(type)
                      : "Track " + std::to_string(t) + " text " + std::to_string(type);
          text += dbcs ? std::string("\0\0", 2) : std::string("\0", 1);
        }
        for (char c : text) {
          stream.push_back(c);
          trackAt.push_back(static_cast<std::uint8_t>(t));
        }
      }
      for (std::size_t off = 0; off < stream.size() && inBlock < 256; off += 12, ++inBlock) {
        std::uint8_t head[4] = {type, trackAt[off], static_cast<std::uint8_t>(inBlock),
                                static_cast<std::uint8_t>((dbcs ? 0x80 : 0) | (block << 4))};
        packs.insert(packs.end(), head, head + 4);
        for (std::size_t i = 0; i < 12; ++i)
          packs.push_back(off + i < stream.size() ? static_cast<std::uint8_t>(stream[off + i]) : 0);
        packs.push_back(0);
        packs.push_back(0);
      }
    }
    for (; inBlock < 256; ++inBlock) {  // the rest of the block: disc id packs
      std::uint8_t pack[18] = {0x86, 0, static_cast<std::uint8_t>(inBlock),
                               static_cast<std::uint8_t>(block << 4), 'C', 'A', 'T', '-', '0', '0', '1', 0};
      packs.insert(packs.end(), pack, pack + 18);
    }
  }
  std::size_t len = packs.size() + 2;
  std::vector<std::uint8_t> reply = {static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len), 0, 0};
  reply.insert(reply.end(), packs.begin(), packs.end());
  return reply;
}

void BM_CdTextDecodeFullPackSet(benchmark::State& state) {
  const std::vector<std::uint8_t> reply = FullReply();
  deck::CdTextResult out;
  for (auto _ : state) {
    deck::ParseCdTextReply(reply, reply.size(), out);
    benchmark::DoNotOptimize(out.entries.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
  state.counters["packs"] = static_cast<double>((reply.size() - 4) / 18);
  state.counters["entries"] = static_cast<double>(out.entries.size());
}
BENCHMARK(BM_CdTextDecodeFullPackSet);

}  // namespace

BENCHMARK_MAIN();
