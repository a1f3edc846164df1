#include "ui/TextRuns.h"

#include "platform/TextCodec.h"

namespace deck {

namespace {

enum class Held { Cp932, Cp1252, Both };

Held HeldBy(char32_t c) {
  std::string scratch;
  const bool in932 = AppendCp932(scratch, c);
  const bool in1252 = AppendCp1252(scratch, c);
  if (in932 && in1252) return Held::Both;
  return in1252 ? Held::Cp1252 : Held::Cp932;  // neither: its plain form in 932
}

}  // namespace

bool Cp932Holds(std::u32string_view text) {
  std::string scratch;
  for (char32_t c : text)
    if (!AppendCp932(scratch, c)) return false;
  return true;
}

std::vector<CodePageRun> CodePageRuns(std::u32string_view text) {
  std::vector<Held> held(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) held[i] = HeldBy(text[i]);
  // A word with a letter only 1252 has is drawn whole in 1252: "Café" in one font.
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find(U' ', begin);
    if (end == std::u32string_view::npos) end = text.size();
    bool western = false, japanese = false;
    for (std::size_t i = begin; i < end; ++i) {
      western |= held[i] == Held::Cp1252;
      japanese |= held[i] == Held::Cp932;
    }
    if (western && !japanese)
      for (std::size_t i = begin; i < end; ++i) held[i] = Held::Cp1252;
    begin = end + 1;
  }
  // Characters both hold take the code page before them; leading ones the first after.
  Held page = Held::Cp932;
  for (Held h : held)
    if (h != Held::Both) {
      page = h;
      break;
    }
  std::vector<CodePageRun> runs;
  std::u32string pending;
  const auto flush = [&] {
    if (pending.empty()) return;
    CodePageRun run{.codePage = page == Held::Cp1252 ? 1252u : 932u, .bytes = {}};
    if (page == Held::Cp1252) {
      for (char32_t c : pending) AppendCp1252(run.bytes, c);
    } else {
      run.bytes = Cp932PlainFromCodePoints(pending);
    }
    runs.push_back(std::move(run));
    pending.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (held[i] != Held::Both && held[i] != page) {
      flush();
      page = held[i];
    }
    pending += text[i];
  }
  flush();
  return runs;
}

}  // namespace deck
