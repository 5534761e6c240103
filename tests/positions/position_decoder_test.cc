#include "positions/position_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/errors.h"
#include "positions/decode_position.h"
#include "positions/find_move_origin.h"
#include "positions/position_fields.h"
#include "positions/position_text.h"

namespace fuzeki {
namespace {

using testing::kAllFields;
using testing::PositionTextFromFields;

// What decoding a text gives: a Position, or the type of the failure.
struct Outcome {
  Position position;
  std::string failure;  // empty on success
};

// A target that no text decodes to by accident, to see what was written.
Position Marked() {
  Position position;
  position.cells.fill(-7);
  for (auto& hand : position.hands) hand.fill(-7);
  return position;
}

template <typename Decode>
Outcome Run(Decode decode) {
  Outcome outcome{Marked(), ""};
  try {
    decode(outcome.position);
  } catch (const Failure& failure) {
    outcome.failure = typeid(failure).name();
  }
  return outcome;
}

Outcome Whole(const std::string& text) {
  return Run([&](Position& target) { DecodePosition(text, target); });
}

Outcome Next(PositionDecoder& decoder, const std::string& text) {
  return Run([&](Position& target) { decoder.Decode(text, target); });
}

// Decodes the texts one after another with one decoder; each must come out
// as decoding it on its own does.
void ExpectSameAsWhole(const std::vector<std::string>& texts) {
  PositionDecoder decoder;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Outcome expected = Whole(texts[i]);
    const Outcome actual = Next(decoder, texts[i]);
    EXPECT_EQ(actual.failure, expected.failure) << "text " << i << ": " << texts[i];
    EXPECT_TRUE(actual.position == expected.position) << "text " << i << ": " << texts[i];
  }
}

// A mid-game position text: pieces, empty squares, promoted pieces written
// with "+|", a few pieces in hand.
std::array<std::string, kAllFields> GameFields() {
  std::array<std::string, kAllFields> fields;
  const char* const board[] = {"-2", "-3", "", "-5", "-8", "", "-4", "-3", "-2", "",  "-7",
                               "",   "",   "", "",   "-6", "", "-1", "",   "-1", "-1"};
  for (std::size_t k = 0; k < std::size(board); ++k) fields[k] = board[k];
  fields[40] = "+|9";
  fields[62] = "1";
  fields[72] = "2";
  fields[80] = "2";
  fields[81] = "1";
  fields[82] = "3";
  fields[121] = "1";
  return fields;
}

std::string WithField(int k, const std::string& value) {
  std::array<std::string, kAllFields> fields = GameFields();
  fields[static_cast<std::size_t>(k)] = value;
  return PositionTextFromFields(fields);
}

struct Change {
  const char* name;
  std::string after;
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class PositionDecoderChange : public ::testing::TestWithParam<Change> {};

TEST_P(PositionDecoderChange, DecodesAsTheTextAlone) {
  const std::string before = PositionTextFromFields(GameFields());
  // The text before, the changed one, and back again: every step reuses
  // what the decoder kept from the one before it.
  ExpectSameAsWhole({before, GetParam().after, before, GetParam().after});
}

const std::string kBefore = PositionTextFromFields(GameFields());

INSTANTIATE_TEST_SUITE_P(
    Changes, PositionDecoderChange,
    ::testing::Values(
        Change{"Same", kBefore}, Change{"ValueSameLength", WithField(0, "-9")},
        Change{"FieldEmptied", WithField(4, "")}, Change{"FieldFilled", WithField(5, "-12")},
        Change{"TwoFieldsMoveOnePiece",
               [] {
                 std::array<std::string, kAllFields> fields = GameFields();
                 fields[62] = "";
                 fields[53] = "1";
                 return PositionTextFromFields(fields);
               }()},
        Change{"PromotionAddsPlusBar", WithField(62, "+|11")},
        Change{"PlusBarGone", WithField(40, "9")},
        Change{"PlusBarJoinsNextField", WithField(41, "3+")},
        Change{"HandFilled", WithField(83, "4")}, Change{"HandEmptied", WithField(81, "")},
        Change{"HandWithPlusBarInside", WithField(84, "3+|4")},
        Change{"HandHex", WithField(84, "0x1F")}, Change{"LastField", WithField(160, "7")},
        Change{"AfterTheLastField", kBefore + "9|9|9"},
        Change{"LongAfterTheLastField", kBefore + std::string(5000, '|')},
        Change{"LongRunOfPlusBars", WithField(3, std::string(6000, '+') + "|5")},
        Change{"FirstByte", "x" + kBefore.substr(1)}, Change{"StartsWithPlusBar", "+" + kBefore},
        Change{"FieldInserted", kBefore.substr(0, 5) + "|" + kBefore.substr(5)},
        Change{"FieldRemoved", kBefore.substr(0, 4) + kBefore.substr(5)},
        Change{"DoubleByteCharacter", WithField(30, "\x95\x5C")},
        Change{"LeadByteBeforePlusBar", WithField(40, "\x81+|9")},
        Change{"NulBeforePlusBar", WithField(39, std::string("\0", 1))},
        Change{"EndsEarly", kBefore.substr(0, kBefore.size() - 3)}, Change{"EmptiedToOneByte", "|"},
        Change{"BoardDigitsTooLarge", WithField(20, "2147483648")},
        Change{"BoardDigitsLargest", WithField(20, "-2147483647")},
        Change{"HandRejected", WithField(90, "3 ")},
        Change{"HandOutOfRange", WithField(90, "99999999999")}),
    [](const ::testing::TestParamInfo<Change>& info) { return info.param.name; });

TEST(PositionDecoder, FailureLeavesTheTargetAndWhatItKept) {
  PositionDecoder decoder;
  Position target;
  decoder.Decode(kBefore, target);
  const Position decoded = target;
  EXPECT_THROW(decoder.Decode(WithField(20, "99999999999"), target), EConvertError);
  EXPECT_THROW(decoder.Decode(kBefore.substr(0, 40), target), EPositionError);
  EXPECT_TRUE(target == decoded);
  // What it kept still describes the last text decoded.
  ExpectSameAsWhole({kBefore, WithField(20, "99999999999"), WithField(21, "5")});
}

// A game of random texts: each changes a few fields of the one before it,
// now and then inserts or removes a field, changes the leading byte or the
// bytes after the last field, with field texts that matter to the decoder
// ("+|" inside and around fields, signs, blanks, letters, hexadecimal,
// numbers out of range, a lead byte, NUL). Each text must decode as it does
// on its own.
TEST(PositionDecoder, RandomChangesDecodeAsTheTextAlone) {
  std::uint64_t state = 12345;
  const auto next = [&state](std::size_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>((state >> 33) % n);
  };
  const std::vector<std::string> values = {
      "",        "",     "",   "1",           "-1",    "2",    "-12",
      "+|9",     "+|-9", "+",  "9+",          "|",     "x5",   " 3",
      "+3",      "0x1F", "3 ", "99999999999", "+|+|1", "1+|",  "00",
      "-",       "+|",   "7",  "-2",          "5",     "\x81", std::string(1, '\0'),
      "\x95\x5C"};
  const std::array<std::string, kAllFields> start = GameFields();
  std::vector<std::string> fields(start.begin(), start.end());
  char lead = '|';
  std::string tail;
  PositionDecoder decoder;
  int reusable = 0;  // texts the decoder compared with the one before
  Position last;     // what the last text that decoded gave
  for (int step = 0; step < 20000; ++step) {
    const std::size_t changes = 1 + next(3);
    for (std::size_t c = 0; c < changes; ++c) {
      const std::size_t at = next(fields.size());
      switch (next(40)) {
        case 0:
          fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(at),
                        values[next(values.size())]);
          break;
        case 1:
          if (fields.size() > 150) fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        case 2:
          lead = "|+x\x81"[next(4)];
          break;
        case 3:
          tail = values[next(values.size())] + "|" + values[next(values.size())];
          break;
        default:
          // Mostly plain values, so that most texts can be compared.
          fields[at] = values[next(next(16) == 0 ? values.size() : 7)];
      }
    }
    if (next(50) == 0) fields.assign(start.begin(), start.end());
    std::string text(1, lead);
    for (const std::string& field : fields) text += field + "|";
    text += tail;
    const Outcome expected = Whole(text);
    const Outcome actual = Next(decoder, text);
    ASSERT_EQ(actual.failure, expected.failure) << "step " << step << ": " << text;
    ASSERT_TRUE(actual.position == expected.position) << "step " << step << ": " << text;
    if (!actual.failure.empty()) continue;
    // The fields not read again hold what the text before gave them, and
    // the origin found among those read again is the origin.
    if (const std::vector<std::uint8_t>* reread = decoder.FieldsReadAgain()) {
      ++reusable;
      Position unchanged = actual.position;
      for (const std::uint8_t field : *reread)
        FieldValue(unchanged, field) = FieldValue(last, field);
      ASSERT_TRUE(unchanged == last) << "step " << step;
      ASSERT_EQ(FindMoveOrigin(last, actual.position, *reread),
                FindMoveOrigin(last, actual.position))
          << "step " << step;
    }
    last = actual.position;
  }
  // The game must have given the decoder plenty to compare.
  EXPECT_GT(reusable, 20000 / 5);
}

}  // namespace
}  // namespace fuzeki
