#include "discinfo/CdTextView.h"

#include "discinfo/TextCodes.h"

namespace deck {

std::u16string CdTextFieldsText(const DiscInfo& disc, int block, const CdTextFields& fields,
                                const CdTextLabels& labels) {
  // An undeclared block is read as double-byte when its packs say so.
  bool doubleByte = false;
  for (const CdTextEntry& e : disc.cdTextEntries)
    if (e.block == block && e.doubleByte) doubleByte = true;

  const std::string* values[6] = {&fields.title,    &fields.performer, &fields.songwriter,
                                  &fields.composer, &fields.arranger,  &fields.message};
  std::u32string text;
  for (std::size_t i = 0; i < 6; ++i) {
    if (values[i]->empty()) continue;
    const std::string& label = labels[i];
    const std::size_t at = label.find("%s");
    text += DecodeCp932(label.substr(0, at));
    text += DecodeCdTextOf(disc, block, doubleByte, *values[i]);
    if (at != std::string::npos) text += DecodeCp932(label.substr(at + 2));
    text += U"\r\n";
  }
  return Utf16FromCodePoints(text);
}

}  // namespace deck
