// The viewer's text: labels, order, empty fields, and each block in its own code.
#include "discinfo/CdTextView.h"

#include <gtest/gtest.h>

namespace deck {
namespace {

const CdTextLabels kLabels = {"[T] %s", "[P] %s", "[S] %s", "[C] %s", "[A] %s", "\x83\x81 %s!"};  // メ %s!

TEST(CdTextView, FieldsInTheirOrderEachInTheBlocksCode) {
  DiscInfo disc;
  disc.cdTextCharacterCodes = {kCdTextIso8859_1, kCdTextMsJis, kCdTextUndeclared, kCdTextUndeclared,
                               kCdTextUndeclared, kCdTextUndeclared, kCdTextUndeclared, kCdTextUndeclared};
  disc.cdTextEntries = {CdTextEntry{.packType = 0x80, .block = 3, .doubleByte = 1, .text = "x"}};
  const CdTextFields all{.title = "Caf\xE9", .performer = "P", .songwriter = "S", .composer = "C", .arranger = "A",
                         .message = "M"};
  struct Case {
    const char* label;
    int block;
    CdTextFields fields;
    std::u16string text;
  };
  const Case cases[] = {
      {"Latin-1 block: its own characters", 0, all,
       u"[T] Caf\u00E9\r\n[P] P\r\n[S] S\r\n[C] C\r\n[A] A\r\n\u30E1 M!\r\n"},
      {"empty fields are left out", 0, CdTextFields{.composer = "Bach", .message = "m"},
       u"[C] Bach\r\n\u30E1 m!\r\n"},
      {"no field at all", 0, CdTextFields{}, u""},
      {"MS-JIS block", 1, CdTextFields{.title = "\x92\xA9\x82\xCC\x92\xAA"}, u"[T] \u671D\u306E\u6F6E\r\n"},
      {"undeclared single-byte block reads as Latin-1", 2, CdTextFields{.title = "\xC0"}, u"[T] \u00C0\r\n"},
      {"undeclared double-byte block reads as MS-JIS", 3, CdTextFields{.title = "\x82\xA0"}, u"[T] \u3042\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(CdTextFieldsText(disc, c.block, c.fields, kLabels), c.text) << c.label;
}

}  // namespace
}  // namespace deck
