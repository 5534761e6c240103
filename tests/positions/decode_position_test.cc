#include "positions/decode_position.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "support/failure_kind.h"
#include "support/position_text.h"

namespace fuzeki {
namespace {

using testing::FailureKindOf;
using testing::PositionTextFields;
using testing::PositionTextFromFields;

std::string Bars(int count) { return std::string(static_cast<std::size_t>(count), '|'); }

Position Decode(const std::string& text) {
  Position position;
  position.Cell(5, 5) = 99;  // must be overwritten
  DecodePosition(text, position);
  return position;
}

TEST(DecodePosition, LeadingByteAndEmptyFieldsGiveAnEmptyPosition) {
  for (const char lead : {'|', 'a', '-', ' '}) {
    EXPECT_EQ(Decode(std::string(1, lead) + Bars(161)), Position{}) << lead;
  }
}

struct FieldPlace {
  int field;  // counted from 1
  int file;   // 0 for hand fields
  int rankOrSlot;
};

class DecodeFieldOrder : public ::testing::TestWithParam<FieldPlace> {};

TEST_P(DecodeFieldOrder, FieldLandsInItsPlace) {
  const FieldPlace place = GetParam();
  PositionTextFields fields;
  fields[place.field - 1] = "7";
  Position expected;
  if (place.file != 0) {
    expected.Cell(place.file, place.rankOrSlot) = 7;
  } else {
    const int slot = place.field - 82;
    expected.hands[slot / 40][slot % 40] = 7;
  }
  EXPECT_EQ(Decode(PositionTextFromFields(fields)), expected);
}

INSTANTIATE_TEST_SUITE_P(Board, DecodeFieldOrder,
                         ::testing::Values(FieldPlace{1, 9, 1}, FieldPlace{9, 1, 1},
                                           FieldPlace{10, 9, 2}, FieldPlace{23, 5, 3},
                                           FieldPlace{73, 9, 9}, FieldPlace{81, 1, 9},
                                           FieldPlace{82, 0, 0}, FieldPlace{121, 0, 0},
                                           FieldPlace{122, 0, 0}, FieldPlace{161, 0, 0}));

struct FieldValue {
  std::string field;
  std::int32_t value;
};

class DecodeBoardField : public ::testing::TestWithParam<FieldValue> {};

TEST_P(DecodeBoardField, OnlyDigitsCount) {
  PositionTextFields fields;
  fields[0] = GetParam().field;
  EXPECT_EQ(Decode(PositionTextFromFields(fields)).Cell(9, 1), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Values, DecodeBoardField,
                         ::testing::Values(FieldValue{"-5", 5}, FieldValue{"a5b", 5},
                                           FieldValue{"05", 5}, FieldValue{"a", 0},
                                           FieldValue{"-", 0}, FieldValue{"", 0},
                                           FieldValue{"00", 0}, FieldValue{" 1 2 ", 12},
                                           FieldValue{"2147483647", 2147483647},
                                           FieldValue{"000000000000002147483647", 2147483647},
                                           FieldValue{std::string("4\0"
                                                                  "2",
                                                                  3),
                                                      42}));

class DecodeHandField : public ::testing::TestWithParam<FieldValue> {};

TEST_P(DecodeHandField, ReadWhole) {
  PositionTextFields fields;
  fields[81] = GetParam().field;
  EXPECT_EQ(Decode(PositionTextFromFields(fields)).hands[0][0], GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Values, DecodeHandField,
                         ::testing::Values(FieldValue{" 3", 3}, FieldValue{"+3", 3},
                                           FieldValue{"-1", -1}, FieldValue{"", 0},
                                           FieldValue{"$10", 16},
                                           FieldValue{std::string("3\0x", 3), 3}));

TEST(DecodePosition, RejectedNumbersFailAndLeaveTheTargetAlone) {
  for (const auto& [index, field] : std::vector<std::pair<int, std::string>>{
           {0, "2147483648"}, {80, "99999999999999999999"}, {81, "3 "}, {81, "a"}, {160, "-"}}) {
    PositionTextFields fields;
    fields[index] = field;
    Position target;
    target.Cell(1, 1) = 4;
    const Position before = target;
    EXPECT_THROW(DecodePosition(PositionTextFromFields(fields), target), EConvertError)
        << "field " << index + 1 << ": " << field;
    EXPECT_EQ(target, before);
  }
}

TEST(DecodePosition, TextsEndingBeforeTheLastFieldFail) {
  for (const std::string& text :
       {std::string(), std::string("|"), std::string("+|"), std::string("x"), "|" + Bars(160),
        "|" + Bars(160) + "5", "+" + Bars(161), std::string(200, 'a')}) {
    Position target;
    target.hands[1][0] = 1;
    const Position before = target;
    EXPECT_EQ(FailureKindOf([&] { DecodePosition(text, target); }), FailureKind::kBadPositionText)
        << text;
    EXPECT_EQ(target, before);
  }
}

TEST(DecodePosition, BytesAfterTheLastFieldAreIgnored) {
  PositionTextFields fields;
  fields[160] = "2";
  Position expected;
  expected.hands[1][39] = 2;
  EXPECT_EQ(Decode(PositionTextFromFields(fields) + "junk|3|\x81|" + std::string(1000, 'x')),
            expected);
  // The same behind "+|" that the removal takes out, before and after a NUL,
  // with a leading "|" that the removal leaves as the first byte.
  fields[0] = "+|4";
  expected.Cell(9, 1) = 4;
  for (const std::string& tail :
       {std::string("+|") + Bars(500) + "+|9|", std::string("\0+|9|", 5) + Bars(300)}) {
    EXPECT_EQ(Decode(PositionTextFromFields(fields) + tail), expected);
    EXPECT_EQ(Decode("+|" + PositionTextFromFields(fields) + tail), expected);
  }
}

TEST(DecodePosition, PlusBarRemovalJoinsFields) {
  // 1, "+|", 2 and "|" become one field worth 12.
  Position expected;
  expected.Cell(9, 1) = 12;
  EXPECT_EQ(Decode("|1+|2|" + Bars(160)), expected);

  // A "+" ending the 161st field goes with its "|": the field runs on.
  Position last;
  last.hands[1][39] = 5;
  EXPECT_EQ(Decode("|" + Bars(160) + "+|5|"), last);

  // A removal that brings "+" and "|" together is not looked at again.
  Position twice;
  twice.Cell(9, 1) = 3;
  EXPECT_EQ(Decode("|3++||" + Bars(160)), twice);
}

TEST(DecodePosition, PlusBarWalkGoesByCharacter) {
  // 0x81 0x2B is one (invalid) double-byte character: its "+" and the "|"
  // after it are no "+|". A byte search would remove them and run short.
  EXPECT_EQ(Decode("|\x81+|" + Bars(160)), Position{});
  // After a real double-byte character the search goes on as usual.
  Position expected;
  expected.Cell(9, 1) = 12;
  EXPECT_EQ(Decode("|\x82\xA0"
                   "1+|2|" +
                   Bars(160)),
            expected);
}

TEST(DecodePosition, PlusBarWalkTakesOnlyLeadBytesInPairs) {
  // Single-byte characters above 0x7F (0x80, 0xA0-0xDF, 0xFD-0xFF) do not
  // take the "+" after them; a lead byte does, also right before the end.
  Position one;
  one.Cell(9, 1) = 1;
  for (const char* single : {"\x80", "\xA0", "\xB1", "\xDF", "\xFD", "\xFF"}) {
    EXPECT_EQ(Decode("|" + std::string(single) + "1+|" + Bars(161)), one) << single;
  }
  // After a lead byte the "+|" stays, so the 1 is the second field.
  Position second;
  second.Cell(8, 1) = 1;
  for (const char* lead : {"\x81", "\x9F", "\xE0", "\xFC"}) {
    EXPECT_EQ(Decode("|" + std::string(lead) + "+|1|" + Bars(160)), second) << lead;
  }
  // A lead byte that ends the text has nothing to pair with.
  Position target;
  EXPECT_EQ(FailureKindOf([&] { DecodePosition("+|" + Bars(40) + "\x81", target); }),
            FailureKind::kBadPositionText);
  // "+|" at the very start goes before the first byte is dropped.
  Position first;
  first.Cell(9, 1) = 7;
  EXPECT_EQ(Decode("+|x7|" + Bars(160)), first);
}

TEST(DecodePosition, ManyDigitsAndFailuresInFieldOrder) {
  // Leading zeros never count towards the limit; digits spread between
  // other bytes do.
  PositionTextFields zeros;
  zeros[40] = std::string(60, '0') + "7";
  Position seven;
  seven.Cell(5, 5) = 7;
  EXPECT_EQ(Decode(PositionTextFromFields(zeros)), seven);
  PositionTextFields spread;
  spread[3] = "2a1b4c7d4e8f3g6h4i8";  // 2147483648
  EXPECT_THROW(Decode(PositionTextFromFields(spread)), EConvertError);

  // A number out of range fails before a text that ends too early.
  for (const std::string& text :
       {"|" + Bars(5) + std::string(30, '9'), "|" + Bars(5) + std::string(30, '9') + "|" + Bars(10),
        "|" + Bars(90) + "z|" + Bars(3)}) {
    EXPECT_THROW(Decode(text), EConvertError) << text;
  }
  // Hand fields at the limits of ReadInteger.
  PositionTextFields limits;
  limits[81] = "-2147483648";
  limits[82] = "2147483647";
  limits[83] = "999999999";
  limits[84] = "0000000000001";
  Position expected;
  expected.hands[0][0] = -2147483647 - 1;
  expected.hands[0][1] = 2147483647;
  expected.hands[0][2] = 999999999;
  expected.hands[0][3] = 1;
  EXPECT_EQ(Decode(PositionTextFromFields(limits)), expected);
}

TEST(DecodePosition, PlusBarWalkStopsAtNul) {
  // After the NUL the "+|" stays: "1\0+" and "2" remain two fields.
  Position expected;
  expected.Cell(9, 1) = 1;
  expected.Cell(8, 1) = 2;
  EXPECT_EQ(Decode(std::string("|1\0+|2|", 7) + Bars(159)), expected);
}

}  // namespace
}  // namespace fuzeki
