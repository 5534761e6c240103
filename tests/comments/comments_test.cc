/*
 * Feeds single comment lines to HandleCommentLine and checks what they leave in the CommentState:
 * the user's choice and the table of texts by number. The fake platform supplies the answers and
 * records the boxes shown. The last test fills the table directly and checks when CommentFor hands
 * a text out.
 */
#include "comments/comments.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "support/failure_kind.h"
#include "support/fake_platform.h"

namespace fuzeki {
namespace {

using testing::FailureKindOf;
using testing::FakePlatform;

// State and platform are shared by the calls within one test and start afresh for the next, so a
// test can check what an earlier line left behind.
class CommentLineTest : public ::testing::Test {
 protected:
  void Handle(const std::string& line) {
    HandleCommentLine(line, state_, platform_, platform_.Converter());
  }

  FakePlatform platform_;
  CommentState state_;
};

TEST_F(CommentLineTest, AsksOnceAndKeepsTheAnswer) {
  // A single answer is queued for two lines, since the second must not ask again.
  platform_.answers = {kIdYes};
  Handle(" comment[1]=\"a\";");
  Handle(" comment[2]=\"b\";");
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text,
            "\x83R\x83\x81\x83\x93\x83g\x82\xF0\x8Fo\x97\xCD\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x3F");
  EXPECT_EQ(platform_.boxes[0].flags, 0x24u);
  EXPECT_EQ(state_.choice, CommentChoice::Yes);
  EXPECT_EQ(state_.table.Find(1), "*a");
  EXPECT_EQ(state_.table.Find(2), "*b");
}

TEST_F(CommentLineTest, AnyAnswerButYesMeansNo) {
  for (const int answer : {kIdNo, 0, 2, kIdOk}) {
    // A state of its own for each answer: the fixture's would still hold the choice made in the
    // round before.
    CommentState state;
    platform_.answers = {answer};
    HandleCommentLine(" comment[1]=\"a\";", state, platform_, platform_.Converter());
    EXPECT_EQ(state.choice, CommentChoice::No) << answer;
    EXPECT_EQ(state.table.Find(1), "*a") << "read even when not wanted";
  }
}

TEST_F(CommentLineTest, NumberAndTextArePickedByPosition) {
  // The choice is set beforehand, so the test is about number and text and not about asking.
  state_.choice = CommentChoice::No;
  Handle(" comment[ 7]=\"x\\ny\";");
  EXPECT_EQ(state_.table.Find(7), "*x\r\n*y");
  // The $ marks a hexadecimal number, so $10 is stored under 16.
  Handle(" comment[$10]=\"h\";");
  EXPECT_EQ(state_.table.Find(16), "*h");
  // Without quotes the text starts at the first byte and stops before the
  // last two.
  Handle(" comment[3]=abc;");
  // The last two bytes, "c;", are cut off, and the rest of the line, its leading blank included,
  // follows the "*".
  EXPECT_EQ(state_.table.Find(3), "* comment[3]=ab");
  // The text ends before the last two bytes, whatever they are.
  Handle(" comment[4]=\"a\"b\";");
  EXPECT_EQ(state_.table.Find(4), "*a\"b");
  // The later text for a number wins.
  Handle(" comment[7]=\"z\";");
  EXPECT_EQ(state_.table.Find(7), "*z");
}

TEST_F(CommentLineTest, NumbersBeyondThreeHundredAreKeptAndNonPositiveOnesAreNot) {
  state_.choice = CommentChoice::No;
  Handle(" comment[301]=\"a\";");
  Handle(" comment[2147483647]=\"b\";");
  Handle(" comment[0]=\"c\";");
  // Zero and negative numbers are read without a failure, but nothing is stored for them.
  Handle(" comment[-5]=\"d\";");
  EXPECT_EQ(state_.table.Find(301), "*a");
  EXPECT_EQ(state_.table.Find(2147483647), "*b");
  EXPECT_EQ(state_.table.Find(0), "");
  EXPECT_EQ(state_.table.Find(-5), "");
}

TEST_F(CommentLineTest, BadNumbersFail) {
  state_.choice = CommentChoice::No;
  // A blank after the digits fails, though one before them is accepted above. 2147483648 is one
  // more than the largest 32-bit value, which is still kept.
  for (const char* line : {" comment[5 ]=\"a\";", " comment[]=\"a\";", " comment[x]=\"a\";",
                           " comment[5=\"a\";", " comment[2147483648]=\"a\";"}) {
    EXPECT_THROW(Handle(line), EConvertError) << line;
  }
}

TEST_F(CommentLineTest, EmptyTextsFailWhateverTheNumber) {
  state_.choice = CommentChoice::No;
  // Numbers that would not be stored fail here too, so an empty text is not excused by its number.
  // In the last two lines the only quote is also the first of the two bytes cut off, which leaves
  // nothing between.
  for (const char* line : {" comment[1]=\"\";", " comment[0]=\"\";", " comment[-1]=\"\";",
                           " comment[1]=\";", " comment[1]\";"}) {
    EXPECT_EQ(FailureKindOf([&] { Handle(line); }), FailureKind::kEmptyComment) << line;
  }
}

TEST(CommentFor, OnlyWhenChosen) {
  CommentState state;
  state.table.Store(1, "*a");
  // The table holds a text for 1 throughout, so the empty result comes from the choice alone.
  for (const CommentChoice choice : {CommentChoice::NotAsked, CommentChoice::No}) {
    state.choice = choice;
    EXPECT_EQ(CommentFor(1, state), "");
  }
  state.choice = CommentChoice::Yes;
  EXPECT_EQ(CommentFor(1, state), "*a");
  EXPECT_EQ(CommentFor(2, state), "");  // no comment for 2
}

}  // namespace
}  // namespace fuzeki
