#include "positions/zero_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "common/errors.h"
#include "common/position.h"
#include "positions/decode_position.h"
#include "support/random.h"

namespace fuzeki {
namespace {

// The text both implementations make of `text`; they must agree.
std::string Copied(std::string_view text) {
  std::string built(text.size() + kZeroFieldsSlack, '\xFF');
  std::string portable = built;
  built.resize(CopyWithoutZeroFields(text, built.data()));
  portable.resize(PortableCopyWithoutZeroFields(text, portable.data()));
  EXPECT_EQ(built, portable) << text;
  return built;
}

TEST(ZeroFields, OnlyALoneZeroBetweenClosingBarsIsLeftOut) {
  struct Case {
    const char* name;
    std::string text;
    std::string copied;
  };
  const std::vector<Case> cases = {
      {"BetweenBars", "|1|0|2|", "|1||2|"},
      {"EveryOne", "|0|0|0|", "|0|||"},  // the first field follows the dropped byte
      {"FirstField", "x0|5|", "x0|5|"},
      {"SecondField", "x|0|", "x||"},
      {"AfterPlusBar", "|1+|0|", "|1+|0|"},
      {"AfterPlusBarAtTheStart", "+|0|", "+|0|"},
      {"TwoZeros", "|1|00|", "|1|00|"},
      {"ZeroInANumber", "|1|10|01|", "|1|10|01|"},
      {"SignedZero", "|1|-0|", "|1|-0|"},
      {"NoBarAfter", "|1|0", "|1|0"},
      {"AtTheEnd", "|1|0|", "|1||"},
      {"Empty", "", ""},
      {"OneByte", "0", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Copied(c.text), c.copied) << c.name;
}

// What a text decodes to, or the type of its failure.
std::string Decoded(std::string_view text) {
  try {
    Position position;
    DecodePosition(text, position);
    std::string values;
    for (const std::int32_t cell : position.cells) values += std::to_string(cell) + ",";
    for (const auto& hand : position.hands) {
      for (const std::int32_t slot : hand) values += std::to_string(slot) + ",";
    }
    return values;
  } catch (const Failure& failure) {
    return typeid(failure).name();
  }
}

// Texts of plain bytes of every length up to a few blocks, most of their
// fields "0" or empty, with the bytes that decide what a field is: the copy
// decodes as the text does, and both implementations make the same copy.
TEST(ZeroFields, TheCopyDecodesAsTheText) {
  testing::Random random(31);
  const std::vector<std::string> pieces = {"0",  "0", "0", "",  "",   "|", "|",
                                           "+|", "+", "1", "-", "00", "x", " "};
  for (int round = 0; round < 3000; ++round) {
    std::string text(1, "|+0x"[random.Below(4)]);
    const std::size_t fields = random.Below(200);
    for (std::size_t k = 0; k < fields; ++k) text += pieces[random.Below(pieces.size())] + "|";
    // Now and then the text ends early, inside its last field or before it.
    const std::size_t cut = random.Below(3);
    if (cut < text.size()) text = text.substr(0, text.size() - cut);
    EXPECT_EQ(Decoded(Copied(text)), Decoded(text)) << text;
  }
}

}  // namespace
}  // namespace fuzeki
