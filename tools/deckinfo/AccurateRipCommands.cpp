// verify: saved WAV files checked against a saved AccurateRip response. offset: the
// drive's read offset correction found from a disc the response knows.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cdrom/RawRead.h"
#include "platform/ByteOrder.h"
#include "tools/deckinfo/AccurateRip.h"
#include "tools/deckinfo/DeckInfo.h"
#include "tools/deckinfo/HostFiles.h"
#include "wavexport/OffsetSearch.h"
#include "wavexport/RipChecksums.h"

namespace deckinfo {

namespace {

// 2 GiB, which also keeps the count of 4-byte sample frames (at most 2^29) well within 32 bits.
constexpr std::uint64_t kMaxWavBytes = 1ull << 31;

// The PCM bytes of a CD-audio WAV file (44.1 kHz, 16-bit, stereo); throws naming the file.
std::vector<std::uint8_t> CdAudioOf(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadHostFile(path, kMaxWavBytes);
  // Builds the exception without throwing it, so each use reads "throw fail(...)" and the compiler
  // sees that the path ends there.
  auto fail = [&](const std::string& why) { return CommandError(QuotedPath(path) + " " + why); };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    throw fail("is not a WAV file");
  }
  bool format = false;
  // Walks the RIFF chunks from just after the 12-byte file header. Each has a 4-byte name and a
  // 4-byte size, so fewer than 8 remaining bytes end the walk.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = deck::GetLe32(bytes.data() + at + 4);
    const std::uint8_t* body = bytes.data() + at + 8;
    const std::size_t left = bytes.size() - at - 8;
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
      // Both the declared size and the bytes really present must cover the 16 bytes read below;
      // the declared size alone may run past the file's end.
      if (size < 16 || left < 16) throw fail("has a damaged format chunk");
      format = deck::GetLe16(body) == 1 && deck::GetLe16(body + 2) == 2 && deck::GetLe32(body + 4) == 44100 &&
               deck::GetLe16(body + 14) == 16;
      if (!format) throw fail("is not CD audio (44.1 kHz, 16-bit stereo PCM)");
    } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      if (!format) throw fail("has its samples before its format");
      // This check must come before the copy below, which trusts size. The first data chunk is
      // returned at once, so chunks after it are not looked at.
      if (size > left) throw fail("is cut short: its data chunk is longer than the file");
      if (size % 4) throw fail("holds a part of a sample frame");
      return std::vector<std::uint8_t>(body, body + size);
    }
    // RIFF pads chunks of odd size to an even length: a 5-byte body moves on by 8 + 5 + 1 = 14
    // bytes. Without the pad byte each later chunk name would be read one byte off.
    at += 8 + std::size_t{size} + (size & 1);
  }
  throw fail("has no data chunk");
}

std::string Hex32(std::uint32_t v) {
  char s[12];
  std::snprintf(s, sizeof s, "%08X", v);
  return s;
}

// Sums each file as the track at its position, then matches both checksums against all entries.
// With no disc at hand the response is loaded without ids, so the order of the files is all that
// ties them to tracks.
int Verify(Context& c) {
  const Options& o = c.options();
  const std::string* response = o.Value("accuraterip");
  if (!response || o.positional.empty()) throw UsageError("verify needs --accuraterip RESPONSE and one WAV file per track, from track 1");
  const std::vector<deck::AccurateRipEntry> entries = LoadAccurateRip(*response, nullptr);
  const std::size_t trackCount = entries.front().tracks.size();
  // Fewer files than tracks are accepted; more would index past the response's tracks.
  if (o.positional.size() > trackCount) {
    throw UsageError("the response is for a disc of " + std::to_string(trackCount) + " tracks; " +
                     std::to_string(o.positional.size()) + " files were given");
  }
  struct Row {
    std::string path;
    std::uint32_t v1, v2;
    deck::AccurateRipTrackResult result;
  };
  std::vector<Row> rows;
  bool allAccurate = true;
  for (std::size_t i = 0; i < o.positional.size(); ++i) {
    const std::vector<std::uint8_t> pcm = CdAudioOf(o.positional[i]);
    const auto samples = static_cast<std::uint32_t>(pcm.size() / 4);
    // The edge flags follow the disc, not the list of files: with 3 files for a 12-track response,
    // file 1 is summed as the first track and none as the last. A wrong flag would change the
    // checksum of a good rip.
    deck::AccurateRipSums sums(samples, i == 0, i + 1 == trackCount);
    sums.Update(pcm.data(), pcm.size());
    Row r{o.positional[i], sums.V1(), sums.V2(), deck::MatchAccurateRip(entries, i, sums.V1(), sums.V2())};
    allAccurate = allAccurate && r.result.match == deck::AccurateRipMatch::Accurate;
    rows.push_back(r);
  }
  if (o.json) {
    JsonWriter j(c.out());
    j.BeginObject();
    // JSON reports a mismatch inside the object and returns 1, whereas the text form prints its
    // rows and then throws.
    if (!allAccurate) j.Number("exitStatus", 1);
    j.Number("responseEntries", static_cast<long long>(entries.size()));
    j.BeginArray("tracks");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      j.BeginObject();
      j.Number("number", static_cast<long long>(i + 1));
      j.String("path", PathText(rows[i].path));
      j.String("accurateRipV1", Hex32(rows[i].v1));
      j.String("accurateRipV2", Hex32(rows[i].v2));
      j.String("result", AccurateRipWord(rows[i].result.match));
      j.Number("confidence", rows[i].result.confidence);
      j.Number("totalConfidence", rows[i].result.totalConfidence);
      j.Number("version", rows[i].result.version);
      j.EndObject();
    }
    j.EndArray();
    j.Bool("accurate", allAccurate);
    j.EndObject();
    j.Finish();
    return allAccurate ? 0 : 1;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::fprintf(c.out(), "track %2zu  %s\n  AccurateRip v1 %s  v2 %s: %s\n", i + 1, QuotedPath(rows[i].path).c_str(),
                 Hex32(rows[i].v1).c_str(), Hex32(rows[i].v2).c_str(), AccurateRipText(rows[i].result).c_str());
  }
  if (!allAccurate) throw CommandError("not every file is accurately ripped");
  std::fprintf(c.out(), "every file accurately ripped\n");
  return 0;
}

RegisterCommand verify({"verify", "--accuraterip RESPONSE FILE.wav... (track 1 first)", Verify});

// Corrections tried either way: ten sectors, beyond every drive in the public lists.
constexpr std::uint32_t kSearchMargin = 10 * deck::kSamplesPerSector;
// Limits how much audio is read. It has to stay at 2 or more, since "sure" below needs two
// agreeing tracks.
constexpr std::size_t kTracksTried = 3;

// Reads a few tracks with a margin on both sides, looks for the shifts at which their checksums
// equal the response's, and tallies the matching corrections across tracks. The correction that
// most tracks share is reported.
int Offset(Context& c) {
  const Options& o = c.options();
  const std::string* response = o.Value("accuraterip");
  if (!response) throw UsageError("offset needs --accuraterip RESPONSE (the disc's saved AccurateRip response)");
  deck::CdEngine& engine = c.Engine();
  deck::DiscInfo info;
  // An error is tolerated as long as some tracks came back; only an empty list ends the command
  // here.
  if (deck::CdResult r = engine.ReadDiscInfo(info, 0); r != deck::CdSuccess && info.tracks.empty()) {
    throw CommandError("reading the disc failed (" + std::to_string(r) + ")");
  }
  if (info.normalOrder.empty()) throw CommandError("the disc has no audio track");
  const deck::DiscIds ids = deck::ComputeDiscIds(info, TrackAddressesOf(engine));
  // Passing the ids refuses a response for another disc before any audio is read. It also matters
  // for the indexing below, where one index serves both normalOrder and an entry's tracks.
  const std::vector<deck::AccurateRipEntry> entries = LoadAccurateRip(*response, &ids);

  // Tracks with the most confidence first; the disc's first and last only after the
  // others, as their checksums leave out the samples near the disc's edges.
  const std::size_t count = info.normalOrder.size();
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < count; ++i) order.push_back(i);
  auto weight = [&](std::size_t i) {
    int total = 0;
    for (const auto& e : entries) total += e.tracks[i].confidence;
    return total;
  };
  // With confidences 9, 4, 7, 5, 8 on five tracks, the order becomes indexes 2, 3, 1, 0, 4, and
  // the cut to three drops both edge tracks despite their higher confidence. The sort is stable,
  // so equal weights stay in disc order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const bool edgeA = a == 0 || a + 1 == count, edgeB = b == 0 || b + 1 == count;
    if (edgeA != edgeB) return !edgeA;
    return weight(a) > weight(b);
  });
  if (order.size() > kTracksTried) order.resize(kTracksTried);

  engine.SetReadSpeed(deck::kFastestSpeed);
  // The plan starts kSearchMargin samples early, so the window's first sample belongs to the most
  // negative correction. The margin is unsigned and must be cast before it is negated.
  const deck::ReadPlan plan = deck::PlanForDisc(-static_cast<std::int32_t>(kSearchMargin), false,
                                                o.Value("overread") != nullptr, engine, info);
  // versions: bit 0 for a v1 checksum matched, bit 1 for v2.
  struct Found {
    int tracks = 0, confidence = 0;
    unsigned versions = 0;
  };
  struct Match {
    std::int32_t correction;
    unsigned versions;
    int confidence;
  };
  std::map<std::int32_t, Found> found;  // by correction
  std::vector<std::pair<int, std::vector<Match>>> perTrack;
  for (std::size_t i : order) {
    const deck::TrackInfo& t = info.tracks[static_cast<std::size_t>(info.normalOrder[i])];
    const std::uint32_t samples = static_cast<std::uint32_t>(t.length) * deck::kSamplesPerSector;
    // At 588 samples a sector the margin is 5880 samples, so 20 sectors are added, ten for each
    // side. A 15000-sector track needs 15020 sectors, about 35 MB held in memory.
    const std::uint32_t sectors = static_cast<std::uint32_t>(t.length) + 2 * kSearchMargin / deck::kSamplesPerSector;
    std::vector<std::uint8_t> window;
    window.reserve(std::size_t{sectors} * deck::kCdDaSectorSize);
    deck::CorrectedReader reader(engine, plan, nullptr);
    const deck::PlannedRead r = reader.Read(
        static_cast<std::uint32_t>(LbaOf(engine, t.start)), sectors,
        [&](std::uint32_t, std::uint32_t n, const std::uint8_t* data) {
          window.insert(window.end(), data, data + std::size_t{n} * deck::kCdDaSectorSize);
          return true;
        },
        nullptr);
    // One track that cannot be read in full ends the command; no result is drawn from the others.
    if (r != deck::PlannedRead::Done) throw CommandError("track " + std::to_string(t.number) + " could not be read");
    const deck::AccurateRipShifts shifts(window.data(), window.size() / 4, samples, kSearchMargin, i == 0,
                                         i + 1 == count);
    // An entry holds v1 or v2 checksums, nothing says which. v1 is known at every shift at
    // once; v2 costs a full sum at the few shifts its bounds let through, so an entry whose
    // checksum is some shift's v1 is not tried as v2.
    std::map<std::size_t, Match> at;  // by index
    for (const auto& e : entries) {
      const deck::AccurateRipTrackEntry& te = e.tracks[i];
      // An entry with no confidence would add a match with no weight behind it.
      if (te.confidence == 0) continue;
      std::vector<std::size_t> hits;
      for (std::size_t k = 0; k < shifts.size(); ++k) {
        if (shifts.V1(k) == te.checksum) hits.push_back(k);
      }
      const unsigned version = hits.empty() ? 2u : 1u;
      if (hits.empty()) hits = shifts.V2Matches(te.checksum);
      for (std::size_t k : hits) {
        // Index k stands for correction k - kSearchMargin: with a margin of 5880, k = 6547 is
        // +667. Both sides are cast to signed first, as the lower half is negative. Entries
        // hitting the same shift share one Match, so a v1 entry of confidence 12 and a v2 entry of
        // 30 give versions 3 and confidence 42.
        Match& m = at.try_emplace(k, Match{static_cast<std::int32_t>(k) - static_cast<std::int32_t>(kSearchMargin), 0, 0})
                       .first->second;
        m.versions |= version;
        m.confidence += te.confidence;
      }
    }
    std::vector<Match> matches;
    for (const auto& [k, m] : at) {
      matches.push_back(m);
      Found& f = found[m.correction];
      // Counts tracks, not entries: the map above holds each shift once per track, however many
      // entries hit it.
      f.tracks += 1;
      f.confidence += m.confidence;
      f.versions |= m.versions;
    }
    // Tracks without a match are stored too, so the size of perTrack is the number of tracks
    // tried.
    perTrack.emplace_back(t.number, matches);
  }
  // Agreement between tracks outranks confidence: a correction found on two tracks with confidence
  // 15 beats one found on a single track with 90. On a full tie the lowest correction wins, as the
  // map is sorted and max_element keeps the first.
  const auto best = std::max_element(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.second.tracks != b.second.tracks ? a.second.tracks < b.second.tracks : a.second.confidence < b.second.confidence;
  });
  const bool have = best != found.end();
  bool unique = true;
  for (const auto& [number, m] : perTrack) unique = unique && m.size() <= 1;
  const int agreeing = have ? best->second.tracks : 0;
  // The order of the tests matters, as any rival correction rules out "sure". Matches of {+667},
  // {+667}, {} are "sure", since a track without a match does not count against the others;
  // {+667}, {+667}, {+12} are "uncertain", with +667 still reported.
  const char* certainty = !have ? "not found"
                          : !unique || found.size() > 1 ? "uncertain (more than one correction matches)"
                          : agreeing >= 2 ? "sure"
                                          : "likely (one track only)";
  // A mask of 0 would read as "v1", but the calls below pass the mask of a real match, which has
  // at least one bit set.
  const auto versionsText = [](unsigned v) { return v == 3 ? "v1 and v2" : v == 2 ? "v2" : "v1"; };
  const auto versionsJson = [](JsonWriter& j, unsigned v) {
    j.BeginArray("versions");
    if (v & 1) j.Number({}, 1);
    if (v & 2) j.Number({}, 2);
    j.EndArray();
  };
  if (o.json) {
    JsonWriter j(c.out());
    j.BeginObject();
    if (!have) j.Number("exitStatus", 1);
    j.Bool("found", have);
    // Left out when nothing matched, because best is then the map's end and must not be
    // dereferenced.
    if (have) j.Number("readOffset", best->first);
    j.String("certainty", certainty);
    j.Number("tracksAgreeing", agreeing);
    j.Number("tracksTried", static_cast<long long>(perTrack.size()));
    j.Number("confidence", have ? best->second.confidence : 0);
    versionsJson(j, have ? best->second.versions : 0);
    j.BeginArray("tracks");
    for (const auto& [number, ms] : perTrack) {
      j.BeginObject();
      j.Number("number", number);
      j.BeginArray("matches");
      for (const Match& m : ms) {
        j.BeginObject();
        j.Number("readOffset", m.correction);
        versionsJson(j, m.versions);
        j.Number("confidence", m.confidence);
        j.EndObject();
      }
      j.EndArray();
      j.EndObject();
    }
    j.EndArray();
    j.EndObject();
    j.Finish();
    // An uncertain result still exits with 0; scripts have to look at "certainty" to tell.
    return have ? 0 : 1;
  }
  for (const auto& [number, ms] : perTrack) {
    std::fprintf(c.out(), "track %2d:", number);
    if (ms.empty()) std::fprintf(c.out(), " no correction within %u samples matches", kSearchMargin);
    for (const Match& m : ms) {
      // printf writes the minus sign itself, so only positive corrections need one added; 0 stays
      // bare.
      std::fprintf(c.out(), " %s%d (AccurateRip %s, confidence %d)", m.correction > 0 ? "+" : "", m.correction,
                   versionsText(m.versions), m.confidence);
    }
    std::fprintf(c.out(), "\n");
  }
  // Thrown only after the lines for each track are printed, and needed before the use of best
  // below.
  if (!have) throw CommandError("no read offset correction found: no track matched the response");
  std::fprintf(c.out(), "read offset correction %s%d: %s, %d of %zu tracks agree, AccurateRip %s, confidence %d\n",
               best->first > 0 ? "+" : "", best->first, certainty, agreeing, perTrack.size(),
               versionsText(best->second.versions), best->second.confidence);
  return 0;
}

RegisterCommand offset({"offset", "--accuraterip RESPONSE [--overread]", Offset});

}  // namespace
}  // namespace deckinfo
