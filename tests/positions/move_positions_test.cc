#include "positions/move_positions.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/errors.h"
#include "positions/decode_position.h"
#include "positions/find_move_origin.h"
#include "support/failure_kind.h"
#include "support/position_text.h"
#include "support/random.h"

namespace fuzeki {
namespace {

using testing::FailureKindOf;
using testing::PositionText;
using testing::PositionTextFields;
using testing::PositionTextFromFields;

// A position entry of a page: a start marker's or a move's.
struct Entry {
  bool start;
  std::string text;
};

// What an entry gives: the origin, or the type of the failure.
struct Outcome {
  MoveOrigin origin;
  std::string failure;  // empty on success

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

template <typename Step>
Outcome Try(Step step) {
  try {
    return {step(), ""};
  } catch (const Failure& failure) {
    return {{}, typeid(failure).name()};
  }
}

void PrintTo(const Outcome& outcome, std::ostream* out) {
  PrintTo(outcome.origin, out);
  *out << " " << outcome.failure;
}

// The plain reading: every text decoded whole, the origin found by looking
// at every square and slot.
class PlainReading {
 public:
  Outcome Read(const Entry& entry) {
    return Try([&] {
      Position decoded;
      DecodePosition(entry.text, decoded);
      const MoveOrigin origin = entry.start ? MoveOrigin{} : FindMoveOrigin(before_, decoded);
      before_ = decoded;
      return origin;
    });
  }
  const Position& Before() const { return before_; }

 private:
  Position before_;
};

Outcome Read(MovePositions& positions, const Entry& entry) {
  return Try([&]() -> MoveOrigin {
    if (!entry.start) return positions.Next(entry.text);
    positions.Start(entry.text);
    return {};
  });
}

// Reads the entries one after another both ways; every step must give the
// same origin or failure and leave the same position before the next move.
void ExpectSameAsPlain(const std::vector<Entry>& entries) {
  MovePositions positions;
  PlainReading plain;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(Read(positions, entries[i]), plain.Read(entries[i]))
        << "entry " << i << ": " << entries[i].text;
    EXPECT_TRUE(positions.Before() == plain.Before()) << "entry " << i << ": " << entries[i].text;
  }
}

// A mid-game position text: pieces, empty squares, promoted pieces written
// with "+|", a few pieces in hand.
PositionTextFields GameFields() {
  PositionTextFields fields;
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
  PositionTextFields fields = GameFields();
  fields[static_cast<std::size_t>(k)] = value;
  return PositionTextFromFields(fields);
}

struct Change {
  const char* name;
  std::string after;
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class MovePositionsChange : public ::testing::TestWithParam<Change> {};

// The text before, the changed one as a move, back again, and the changed
// one as a start marker's: every step reads the text against the one
// before it where it can.
TEST_P(MovePositionsChange, GivesWhatThePlainReadingGives) {
  const std::string before = PositionTextFromFields(GameFields());
  const std::string& after = GetParam().after;
  ExpectSameAsPlain({{true, before}, {false, after}, {false, before}, {true, after}});
}

const std::string kBefore = PositionTextFromFields(GameFields());

INSTANTIATE_TEST_SUITE_P(
    Changes, MovePositionsChange,
    ::testing::Values(
        Change{"Same", kBefore}, Change{"ValueSameLength", WithField(0, "-9")},
        Change{"FieldEmptied", WithField(4, "")}, Change{"FieldFilled", WithField(5, "-12")},
        Change{"TwoFieldsMoveOnePiece",
               [] {
                 PositionTextFields fields = GameFields();
                 fields[62] = "";
                 fields[53] = "1";
                 return PositionTextFromFields(fields);
               }()},
        Change{"PromotionAddsPlusBar", WithField(62, "+|11")},
        Change{"PlusBarGone", WithField(40, "9")},
        Change{"PlusBarJoinsNextField", WithField(41, "3+")},
        Change{"EmptySquareWrittenZero", WithField(5, "0")},
        Change{"EmptySlotWrittenZero", WithField(84, "0")},
        Change{"PieceTakenAndItsSquareWrittenZero", WithField(4, "0")},
        Change{"ZeroAfterPlusBar", WithField(5, "+|0")}, Change{"HandFilled", WithField(83, "4")},
        Change{"HandEmptied", WithField(81, "")},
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

TEST(MovePositions, FailureChangesNothing) {
  MovePositions positions;
  positions.Start(kBefore);
  const Position before = positions.Before();
  EXPECT_THROW(positions.Next(WithField(20, "99999999999")), EConvertError);
  EXPECT_THROW(positions.Start(WithField(90, "z")), EConvertError);
  EXPECT_EQ(FailureKindOf([&] { positions.Next(kBefore.substr(0, 40)); }),
            FailureKind::kBadPositionText);
  EXPECT_TRUE(positions.Before() == before);
  // What it kept still describes the text before: the next one is read
  // against it.
  EXPECT_EQ(positions.Next(WithField(62, "")), (MoveOrigin{"(17)", false}));
  EXPECT_EQ(positions.TextsCompared(), 1u);
  ExpectSameAsPlain({{true, kBefore},
                     {false, WithField(20, "99999999999")},
                     {true, kBefore.substr(0, 40)},
                     {false, WithField(21, "5")}});
}

// A move read against the text before it: the origin is looked for among
// the fields that changed, with what looking at all of them gives.
TEST(MovePositions, OriginAmongTheChangedFields) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> emptied;  // squares occupied before, empty after
    std::vector<std::pair<int, int>> filled;   // squares empty before, occupied after
    std::vector<int> slotsEmptied;             // hand slots (from 0)
    std::vector<int> slotsFilled;
    MoveOrigin origin;
  };
  const std::vector<Case> cases = {
      {"NoSquareEmptied", {}, {}, {}, {}, {}},
      {"OnePieceMoves", {{3, 7}}, {{3, 6}}, {}, {}, {"(37)", false}},
      {"LowerFileFirstWhateverTheFieldOrder", {{9, 1}, {4, 1}}, {}, {}, {}, {"(41)", false}},
      {"LastFieldOfTheBoard", {{1, 9}, {9, 9}}, {}, {}, {}, {"(19)", false}},
      {"SameFileLowerRank", {{5, 4}, {5, 2}}, {}, {}, {}, {"(52)", false}},
      {"DropWinsOverAnEmptiedSquare", {{7, 3}}, {{5, 5}}, {45}, {}, {"", true}},
      {"FirstHandSlot", {}, {{5, 5}}, {0}, {}, {"", true}},
      {"LastHandSlot", {{7, 3}}, {}, {79}, {}, {"", true}},
      {"CaptureFillsAHand", {{8, 8}}, {}, {}, {0, 41}, {"(88)", false}},
      {"HandsFilledNoneEmptied", {}, {}, {}, {0, 1}, {}},
  };
  for (const Case& c : cases) {
    Position before;
    before.Cell(2, 2) = -5;  // taken, not emptied, by a capture
    for (const auto& [file, rank] : c.emptied) before.Cell(file, rank) = 3;
    for (const int slot : c.slotsEmptied) before.hands[slot / 40][slot % 40] = 2;
    Position after = before;
    after.Cell(2, 2) = 6;
    for (const auto& [file, rank] : c.emptied) after.Cell(file, rank) = 0;
    for (const auto& [file, rank] : c.filled) after.Cell(file, rank) = 1;
    for (const int slot : c.slotsEmptied) after.hands[slot / 40][slot % 40] = 0;
    for (const int slot : c.slotsFilled) after.hands[slot / 40][slot % 40] = 4;

    MovePositions positions;
    positions.Start(PositionText(before));
    EXPECT_EQ(positions.Next(PositionText(after)), c.origin) << c.name;
    EXPECT_EQ(FindMoveOrigin(before, after), c.origin) << c.name;
    EXPECT_EQ(positions.TextsCompared(), 1u) << c.name;
    EXPECT_TRUE(positions.Before() == after) << c.name;
  }
}

// Pages write empty squares and slots now as "0", now as "": a text that
// differs from the one before in that alone changes nothing, and is read
// against it.
TEST(MovePositions, EmptyFieldsWrittenZeroAreReadAgainstTheTextBefore) {
  PositionTextFields zeros = GameFields();
  for (std::string& field : zeros) {
    if (field.empty()) field = "0";
  }
  PositionTextFields moved = zeros;
  moved[62] = "0";  // the piece on 1七 moves to 1六
  moved[53] = "1";
  const std::string empty = PositionTextFromFields(GameFields());
  ExpectSameAsPlain({{true, empty},
                     {false, PositionTextFromFields(zeros)},
                     {false, empty},
                     {false, PositionTextFromFields(moved)}});
  MovePositions positions;
  positions.Start(empty);
  EXPECT_EQ(positions.Next(PositionTextFromFields(zeros)), MoveOrigin{});
  EXPECT_EQ(positions.Next(empty), MoveOrigin{});
  EXPECT_EQ(positions.Next(PositionTextFromFields(moved)), (MoveOrigin{"(17)", false}));
  EXPECT_EQ(positions.TextsCompared(), 3u);  // the first is decoded whole
}

// A page of random entries: each text changes a few fields of the one
// before it, now and then inserts or removes a field, changes the leading
// byte or the bytes after the last field, with field texts that matter to
// the reading ("+|" inside and around fields, signs, blanks, letters,
// hexadecimal, numbers out of range, a lead byte, NUL); now and then an
// entry is a start marker's. Every step gives what the plain reading gives.
TEST(MovePositions, RandomEntriesGiveWhatThePlainReadingGives) {
  testing::Random random(12345);
  const std::vector<std::string> values = {"",         "",
                                           "",         "1",
                                           "-1",       "2",
                                           "-12",      "+|9",
                                           "+|-9",     "+",
                                           "9+",       "|",
                                           "x5",       " 3",
                                           "+3",       "0x1F",
                                           "3 ",       "99999999999",
                                           "+|+|1",    "1+|",
                                           "00",       "-",
                                           "+|",       "7",
                                           "-2",       "5",
                                           "\x81",     std::string(1, '\0'),
                                           "\x95\x5C", "0",
                                           "0",        "0"};
  const PositionTextFields start = GameFields();
  std::vector<std::string> fields(start.begin(), start.end());
  char lead = '|';
  std::string tail;
  MovePositions positions;
  PlainReading plain;
  constexpr int kSteps = 20000;
  for (int step = 0; step < kSteps; ++step) {
    const std::size_t changes = 1 + random.Below(3);
    for (std::size_t c = 0; c < changes; ++c) {
      const std::size_t at = random.Below(fields.size());
      switch (random.Below(40)) {
        case 0:
          fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(at),
                        values[random.Below(values.size())]);
          break;
        case 1:
          if (fields.size() > 150) fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        case 2:
          lead = "|+x\x81"[random.Below(4)];
          break;
        case 3:
          tail = values[random.Below(values.size())] + "|" + values[random.Below(values.size())];
          break;
        default:
          // Mostly plain values, so that most texts can be compared.
          fields[at] = values[random.Below(random.Below(16) == 0 ? values.size() : 7)];
      }
    }
    if (random.Below(50) == 0) fields.assign(start.begin(), start.end());
    std::string text(1, lead);
    for (const std::string& field : fields) text += field + "|";
    text += tail;
    const Entry entry{random.Below(10) == 0, text};
    ASSERT_EQ(Read(positions, entry), plain.Read(entry)) << "step " << step << ": " << text;
    ASSERT_TRUE(positions.Before() == plain.Before()) << "step " << step << ": " << text;
  }
  // The page must have given plenty to read against the text before.
  EXPECT_GT(positions.TextsCompared(), std::size_t{kSteps / 5});
}

}  // namespace
}  // namespace fuzeki
