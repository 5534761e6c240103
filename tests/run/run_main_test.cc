// Whole runs against the recording fake platform.
#include "run/run_main.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/cp932_text.h"
#include "support/fake_platform.h"
#include "support/position_text.h"
#include "support/random.h"
#include "support/saved_files.h"

namespace fuzeki {
namespace {

using testing::Cp932;
using testing::FakePlatform;
using testing::PositionText;
using testing::ShownBox;

// The texts the user sees, as CP932 bytes.
const std::string kWrongArgument =
    "\x83v\x83\x8D\x83O\x83\x89\x83\x80\x83\x41\x83\x43\x83R\x83\x93\x82\xC9 HTML "
    "\x83t\x83@\x83\x43\x83\x8B\x82\xF0\x83h\x83\x89\x83\x62\x83O\x81\x95\x83h\x83\x8D\x83\x62"
    "\x83v\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2.";
// Shown when opening the page throws, in place of the general failure text.
const std::string kCannotOpen =
    "\x83t\x83@\x83\x43\x83\x8B\x8E\x77\x92\xE8\x82\xC9\x8C\xEB\x82\xE8\x82\xAA\x82\xA0\x82\xE8"
    "\x82\xDC\x82\xB7.";
// A trail byte that is an ordinary character may stand as itself, as in \x83N, but one that is a
// hex digit has to be escaped, as in \x83\x62: written as a plain b it would lengthen the escape
// before it.
const std::string kCopied =
    "\x8A\xFB\x95\x88\x82\xF0\x83N\x83\x8A\x83\x62\x83v\x83{\x81[\x83h\x82\xC9\x83R\x83s\x81[\x82"
    "\xB5\x82\xDC\x82\xB5\x82\xBD.";
// One text for the failures after the page is open. What went wrong is told apart by the
// FailureReason handed to the platform, so the tests check the box and the reason separately.
const std::string kFailure =
    "\x90\xB3\x82\xB5\x82\xAD\x8F\x88\x97\x9D\x82\xB3\x82\xEA\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82"
    "\xB5\x82\xBD.";
const std::string kQuestion =
    "\x83R\x83\x81\x83\x93\x83g\x82\xF0\x8Fo\x97\xCD\x82\xB5\x82\xDC\x82\xB7\x82\xA9?";

const std::string kStartMarker = "\x8A\x4A\x8E\x6E\x94\xD5\x96\xCA";
const std::string kSente = "\x90\xE6\x8E\xE8\x81\x46";  // 先手：
const std::string kGote = "\x8C\xE3\x8E\xE8\x81\x46";   // 後手：
const std::string kHeader =
    "\x8A\xFB\x90\xED\x81\x46\x90\x89\x97\xE4\x94\x74\x91\x88\x92\x44\x90\xED\r\n";
const std::string kColumns =
    "\x8E\xE8\x90\x94----\x8E\x77\x8E\xE8---------\x8F\xC1\x94\xEF\x8E\x9E\x8A\xD4--\r\n";
const std::string kMove1 = "\x81\xA3\x82\x56\x98\x5A\x95\xE0";  // ▲７六歩
const std::string kMove2 = "\x81\xA2\x82\x52\x8E\x6C\x95\xE0";  // △３四歩
const std::string kMove3 = "\x81\xA3\x82\x51\x93\xF1\x8A\x70";  // ▲２二角 (after 8八)
// The three as the record writes them: without the side mark.
const std::string kWritten1 = kMove1.substr(2);
const std::string kWritten2 = kMove2.substr(2);
const std::string kWritten3 = kMove3.substr(2);

// The flags are written out as numbers, not through the program's constants, so that changing a
// constant shows up here as a failing test.
const ShownBox kCopiedBox{kCopied, 0x40};
const ShownBox kFailureBox{kFailure, 0x30};
const ShownBox kQuestionBox{kQuestion, 0x24};

// A tiny game: three pawns and a bishop; 7g-7f, 3c-3d, 8h-2b capturing.
Position Start() {
  // Cell takes the file first and the rank second. Positive values are sente's pieces and negative
  // ones gote's: the pawn on 7g is 1, the one on 3c is -1.
  Position p;
  p.Cell(7, 7) = 1;
  p.Cell(3, 3) = -1;
  p.Cell(8, 8) = 5;
  p.Cell(2, 2) = -5;
  return p;
}
// Built from the position before it, so that the two differ just where the move touches the board.
// The square that becomes empty, file 7 rank 7, is what the record shows as the origin (77).
Position After1() {
  Position p = Start();
  p.Cell(7, 7) = 0;
  p.Cell(7, 6) = 1;
  return p;
}
Position After2() {
  Position p = After1();
  p.Cell(3, 3) = 0;
  p.Cell(3, 4) = -1;
  return p;
}
// A capture leaves its target occupied: 2b goes from -5 to 5, and 8h alone becomes empty, which
// gives the origin (88). The captured bishop goes to the first slot of the first hand.
Position After3() {
  Position p = After2();
  p.Cell(8, 8) = 0;
  p.Cell(2, 2) = 5;
  p.hands[0][0] = 5;
  return p;
}

// Two lines that must stay together, since the program takes the line after a move entry as its
// position. The one leading blank and the closing quote and semicolon at the line's end are part
// of what makes it a move entry.
std::string MoveEntry(int n, const std::string& move, const Position& position) {
  return " sasite[" + std::to_string(n) + "]=\"" + move + "\";\r\n kyokumen[" + std::to_string(n) +
         "]=\"" + PositionText(position) + "\";\r\n";
}
std::string StartEntry() { return MoveEntry(0, kStartMarker, Start()); }
// The text goes into the page as it is, so a line break in a comment is passed as "\\n" in C++ and
// stands in the page as a backslash and an n.
std::string Comment(int n, const std::string& text) {
  return " comment[" + std::to_string(n) + "]=\"" + text + "\";\r\n";
}
std::string Players() {
  return "<html><body>\r\n<B>" + kSente + "Alpha</B><BR>\r\n<B>" + kGote + "Beta</B>\r\n";
}

// `players` brings its own line ends. A page without player lines still has two empty lines there,
// so such tests pass "\r\n\r\n".
std::string ExpectedRecord(const std::string& players, const std::string& moves) {
  return kHeader + players + kColumns + moves;
}

const std::string kPlayerLines = kSente + "Alpha\r\n" + kGote + "Beta\r\n";
const std::string kThreeMoves =
    "   1 " + kWritten1 + "(77)\r\n   2 " + kWritten2 + "(33)\r\n   3 " + kWritten3 + "(88)\r\n";

// Comments go in front of the moves because a comment is attached when its move line is written;
// one that is read later comes too late.
std::string ThreeMovePage(const std::string& comments = "") {
  return Players() + comments + StartEntry() + MoveEntry(1, kMove1, After1()) +
         MoveEntry(2, kMove2, After2()) + MoveEntry(3, kMove3, After3()) + "</body></html>\r\n";
}

// A run of a CP932 page, which must never be read as UTF-8.
int RunCp932(FakePlatform& platform) {
  const int code = RunMain(platform);
  EXPECT_EQ(platform.utf8Conversions, 0) << "the page was read as UTF-8";
  return code;
}

// GoogleTest makes a new fixture for each test, so platform_ starts clean there. Tests that run
// several pages in a loop make a FakePlatform of their own for every page, because boxes, failures
// and clipboard text add up or stay from one run to the next.
class RunMainTest : public ::testing::Test {
 protected:
  int Run(const std::string& page) {
    platform_.page = page;
    return RunCp932(platform_);
  }
  void ExpectFailureAndClipboardUntouched() {
    EXPECT_EQ(platform_.clipboardWrites, 0);
    EXPECT_EQ(platform_.clipboard, "sentinel");
    ASSERT_FALSE(platform_.boxes.empty());
    EXPECT_EQ(platform_.boxes.back(), kFailureBox);
  }

  FakePlatform platform_;
};

TEST_F(RunMainTest, WrongArgumentCountsWarnWithoutTouchingThePage) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"a.html", "b.html"}}) {
    FakePlatform platform;
    platform.arguments = arguments;
    // The page itself is good, so the number of arguments is the sole reason to stop.
    platform.page = ThreeMovePage();
    EXPECT_EQ(RunMain(platform), 1);
    EXPECT_THAT(platform.boxes, ::testing::ElementsAre(ShownBox{kWrongArgument, 0x30}));
    FailureReason reason(FailureKind::kNotOnePage);
    // The reason carries how many arguments there were, here 0 and then 2.
    reason.code = static_cast<int>(arguments.size());
    EXPECT_THAT(platform.failures, ::testing::ElementsAre(reason));
    EXPECT_TRUE(platform.openedPaths.empty());
    EXPECT_EQ(platform.clipboardWrites, 0);
  }
}

TEST_F(RunMainTest, PageThatCannotBeOpenedWarnsWithTheSystemsReason) {
  platform_.arguments = {"missing.html"};
  // Without a page the fake fails to open the file. The path and the system's message must both
  // arrive in the reason, while the box keeps its fixed text.
  platform_.page.reset();
  EXPECT_EQ(RunMain(platform_), 1);
  EXPECT_THAT(platform_.openedPaths, ::testing::ElementsAre("missing.html"));
  EXPECT_THAT(platform_.boxes, ::testing::ElementsAre(ShownBox{kCannotOpen, 0x30}));
  EXPECT_THAT(platform_.failures,
              ::testing::ElementsAre(FailureReason(FailureKind::kPageNotOpened, "missing.html",
                                                   "No such file or directory")));
  EXPECT_THAT(platform_.calls,
              ::testing::ElementsAre("Arguments", "OpenPage", "ReportFailure", "ShowMessageBox"))
      << "nothing is checked or asked before the page is open";
  EXPECT_EQ(platform_.clipboardWrites, 0);
}

// No comment line: no question, only the confirmation.
TEST_F(RunMainTest, GoodPageGoesToTheClipboardAndIsConfirmed) {
  EXPECT_EQ(Run(ThreeMovePage()), 0);
  EXPECT_EQ(platform_.clipboardWrites, 1);
  EXPECT_EQ(platform_.clipboard, ExpectedRecord(kPlayerLines, kThreeMoves));
  EXPECT_THAT(platform_.boxes, ::testing::ElementsAre(kCopiedBox));
  EXPECT_TRUE(platform_.pageClosed);
}

TEST_F(RunMainTest, LineEndsAndBufferBoundariesDoNotMatter) {
  std::string lf = ThreeMovePage();
  std::erase(lf, '\r');
  // With 1 byte per read every line is pieced together from many reads, with 13 the breaks fall at
  // varying places in the lines, and with 1 << 20 the whole page comes at once. The record has CR
  // LF line ends although this page has bare LFs.
  for (const std::size_t chunk : {1u, 13u, 1u << 20}) {
    FakePlatform platform;
    platform.chunk = chunk;
    platform.page = lf;
    EXPECT_EQ(RunCp932(platform), 0) << chunk;
    EXPECT_EQ(platform.clipboard, ExpectedRecord(kPlayerLines, kThreeMoves)) << chunk;
  }
}

// Each bad page must give exit code 1, one reason and one box, and leave the clipboard as it was.
// The list of calls also shows that delivery was checked beforehand but never tried.
TEST_F(RunMainTest, PagesThatFailReportOnceWithTheirReasonAndLeaveTheClipboard) {
  // Players() is three lines and StartEntry() two, so a move entry after them
  // is line 6 and its position line 7.
  const std::string lastLineIsMove = Players() + StartEntry() + " sasite[1]=\"" + kMove1 + "\";";
  struct Case {
    std::string name;
    std::string page;
    FailureKind kind;
    std::uint64_t line;  // where the reason says it failed; 0 for the page as a whole
  };
  const std::vector<Case> cases = {
      {"empty", "", FailureKind::kNoMove, 0},
      {"ctrl_z_only", "\x1A", FailureKind::kNoMove, 0},
      {"no_move_entries", Players(), FailureKind::kNoMove, 0},
      {"start_marker_only", Players() + StartEntry(), FailureKind::kNoMove, 0},
      {"last_line_is_a_move_entry", lastLineIsMove, FailureKind::kBadPositionText, 6},
      {"last_line_is_a_move_entry_with_line_end", lastLineIsMove + "\r\n",
       FailureKind::kBadPositionText, 6},
      {"move_entry_before_ctrl_z",
       lastLineIsMove + "\r\n\x1A kyokumen[1]=\"" + PositionText(After1()) + "\";\r\n",
       FailureKind::kBadPositionText, 6},
      {"short_position", Players() + " sasite[1]=\"x\";\r\n kyokumen[1]=\"|||\";\r\n",
       FailureKind::kBadPositionText, 5},
      {"bad_hand_field",
       Players() + StartEntry() + " sasite[1]=\"x\";\r\n kyokumen[1]=\"" + std::string(82, '|') +
           "z" + std::string(80, '|') + "\";\r\n",
       FailureKind::kBadNumber, 7},
      {"cr_only_line_ends",
       [] {
         // CRs alone do not end a line, so the page becomes one long line in which no move entry
         // is found.
         std::string page = ThreeMovePage();
         std::erase(page, '\n');
         return page;
       }(),
       FailureKind::kNoMove, 0},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.page = c.page;
    EXPECT_EQ(RunCp932(platform), 1) << c.name;
    EXPECT_EQ(platform.clipboard, "sentinel") << c.name;
    EXPECT_THAT(platform.boxes, ::testing::ElementsAre(kFailureBox)) << c.name;
    FailureReason expected(c.kind);
    expected.line = c.line;
    EXPECT_THAT(platform.failures, ::testing::ElementsAre(expected)) << c.name;
    EXPECT_THAT(platform.calls,
                ::testing::ElementsAre("Arguments", "OpenPage", "CheckCanDeliverRecord",
                                       "ReportFailure", "ShowMessageBox"))
        << c.name;
  }
}

TEST_F(RunMainTest, AGoodRunChecksTheWayOutFirstAndReportsNothing) {
  EXPECT_EQ(Run(ThreeMovePage()), 0);
  EXPECT_THAT(platform_.calls,
              ::testing::ElementsAre("Arguments", "OpenPage", "CheckCanDeliverRecord",
                                     "DeliverRecord", "ReportRecord", "ShowMessageBox"));
  EXPECT_TRUE(platform_.failures.empty());
}

TEST_F(RunMainTest, TheConfirmationIsToldThePlayersAndTheMoves) {
  const std::string resign = "¹";  // 投了: the position stays as it was
  Position dropped = After3();            // the bishop put from the hand on 5e
  dropped.hands[0][0] = 0;
  dropped.Cell(5, 5) = 5;
  const std::string moves = StartEntry() + MoveEntry(1, kMove1, After1()) +
                            MoveEntry(2, kMove2, After2()) + MoveEntry(3, kMove3, After3());
  struct Case {
    const char* name;
    std::string page;
    GameSummary game;
  };
  const Case cases[] = {
      {"both players", ThreeMovePage(), {"Alpha", "Beta", 3}},
      {"no player lines", moves, {"", "", 3}},
      {"a player line without its end", "<B>" + kSente + "Alpha\r\n" + moves, {"", "", 3}},
      {"a later line of the same side",
       Players() + "<B>" + kGote + "Gamma</B>\r\n" + moves,
       {"Alpha", "Gamma", 3}},
      {"a text that is no move",
       Players() + moves + MoveEntry(4, resign, After3()),
       {"Alpha", "Beta", 3}},
      {"a drop", Players() + moves + MoveEntry(4, "x", dropped), {"Alpha", "Beta", 4}},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.page = c.page;
    EXPECT_EQ(RunCp932(platform), 0) << c.name;
    EXPECT_THAT(platform.games, ::testing::ElementsAre(c.game)) << c.name;
  }
}

TEST_F(RunMainTest, AFailedRunNamesNoGame) {
  platform_.clipboardFails = true;
  EXPECT_EQ(Run(ThreeMovePage()), 1);
  EXPECT_TRUE(platform_.games.empty());
}

TEST_F(RunMainTest, NoWayToTheClipboardEndsTheRunBeforeTheQuestion) {
  FailureReason unreachable(FailureKind::kNotDelivered, "", "no way to the clipboard");
  // Set to something other than the default so that losing it between the check and the report
  // would be noticed.
  unreachable.platformReason = 1;
  platform_.cannotDeliver = unreachable;
  // An answer is ready although no question is expected. If one were asked, it would show up as an
  // extra box below instead of as an exception from the fake.
  platform_.answers = {kIdYes};
  EXPECT_EQ(Run(ThreeMovePage(Comment(1, "a"))), 1);
  EXPECT_THAT(platform_.boxes, ::testing::ElementsAre(kFailureBox)) << "no question";
  EXPECT_THAT(platform_.failures, ::testing::ElementsAre(unreachable));
  EXPECT_THAT(platform_.calls,
              ::testing::ElementsAre("Arguments", "OpenPage", "CheckCanDeliverRecord",
                                     "ReportFailure", "ShowMessageBox"));
  EXPECT_EQ(platform_.clipboard, "sentinel");
}

// Delivery comes after the whole page has been read, so by the time it fails the question has been
// answered: two boxes, and the sentinel of the failure is the message the platform threw. The
// check beforehand passes here, which shows that it does not replace handling a failed delivery.
TEST_F(RunMainTest, ClipboardFailureIsReportedAfterTheQuestion) {
  platform_.clipboardFails = true;
  platform_.answers = {kIdYes};
  EXPECT_EQ(Run(ThreeMovePage(Comment(1, "a"))), 1);
  EXPECT_THAT(platform_.boxes, ::testing::ElementsAre(kQuestionBox, kFailureBox));
  EXPECT_THAT(platform_.failures, ::testing::ElementsAre(FailureReason(FailureKind::kNotDelivered,
                                                                       "", "clipboard is busy")));
  EXPECT_THAT(
      platform_.calls,
      ::testing::ElementsAre("Arguments", "OpenPage", "CheckCanDeliverRecord", "ShowMessageBox",
                             "DeliverRecord", "ReportFailure", "ShowMessageBox"));
}

TEST_F(RunMainTest, FailuresOfAnyKindHaveAReason) {
  // A platform whose calls fail in ways the program has no name for.
  class FailingPlatform : public FakePlatform {
   public:
    // Both hooks run before the fake's own call. A hook that throws thus keeps the fake from
    // opening or writing, and the default hooks change nothing.
    std::function<void()> onOpen = [] {};
    std::function<void()> onWrite = [] {};
    std::unique_ptr<ByteSource> OpenPage(const std::string& path) override {
      onOpen();
      return FakePlatform::OpenPage(path);
    }
    void DeliverRecord(std::string_view cp932) override {
      onWrite();
      FakePlatform::DeliverRecord(cp932);
    }
  };

  FailingPlatform notOpened;
  notOpened.page = ThreeMovePage();
  // Not one of the program's own error types, yet it still counts as a page that was not opened,
  // because of where it is thrown. The reason keeps its message and the path.
  notOpened.onOpen = [] { throw std::runtime_error("name too long"); };
  EXPECT_EQ(RunMain(notOpened), 1);
  EXPECT_THAT(notOpened.boxes, ::testing::ElementsAre(ShownBox{kCannotOpen, 0x30}));
  EXPECT_THAT(notOpened.failures, ::testing::ElementsAre(FailureReason(
                                      FailureKind::kPageNotOpened, "page.html", "name too long")));

  FailingPlatform outOfMemory;
  outOfMemory.page = ThreeMovePage();
  outOfMemory.onWrite = [] { throw std::bad_alloc(); };
  EXPECT_EQ(RunMain(outOfMemory), 1);
  EXPECT_THAT(outOfMemory.failures,
              ::testing::ElementsAre(FailureReason(FailureKind::kOutOfMemory)));

  FailingPlatform thrownInt;
  thrownInt.page = ThreeMovePage();
  // An int is not a std::exception and has no message, so the reason is the bare kind. It must
  // still end in a report, a box and exit code 1 instead of leaving RunMain.
  thrownInt.onWrite = [] { throw 42; };
  EXPECT_EQ(RunMain(thrownInt), 1);
  EXPECT_THAT(thrownInt.failures, ::testing::ElementsAre(FailureReason(FailureKind::kUnexpected)));
  EXPECT_THAT(thrownInt.boxes, ::testing::ElementsAre(kFailureBox));

  // The question box itself fails (the fake has no answer to give): the
  // reason keeps the message and the line of the comment that asked.
  FakePlatform noAnswer;
  noAnswer.page = ThreeMovePage(Comment(1, "a"));
  EXPECT_EQ(RunMain(noAnswer), 1);
  FailureReason unexpected(FailureKind::kUnexpected, "", "unexpected question");
  // The comment line follows the three lines of Players().
  unexpected.line = 4;
  EXPECT_THAT(noAnswer.failures, ::testing::ElementsAre(unexpected));
}

TEST_F(RunMainTest, WithoutStartMarkerTheFirstMoveHasNoOrigin) {
  EXPECT_EQ(Run(MoveEntry(1, kMove1, After1()) + MoveEntry(2, kMove2, After2())), 0);
  EXPECT_EQ(platform_.clipboard,
            ExpectedRecord("\r\n\r\n", "   1 " + kWritten1 + "\r\n   2 " + kWritten2 + "(33)\r\n"));
}

TEST_F(RunMainTest, StartMarkerAnywhereReplacesThePreviousPosition) {
  // A second start marker resets to the start: move 2 compared with Start()
  // empties 7g (the pawn went back) and 3c.
  const std::string page =
      StartEntry() + MoveEntry(1, kMove1, After1()) + StartEntry() + MoveEntry(2, kMove2, After2());
  EXPECT_EQ(Run(page), 0);
  EXPECT_EQ(platform_.clipboard, ExpectedRecord("\r\n\r\n", "   1 " + kWritten1 + "(77)\r\n   2 " +
                                                                kWritten2 + "(33)\r\n"));
}

TEST_F(RunMainTest, OriginsDoNotDependOnHowThePositionTextsAreWritten) {
  // Each position is written a different way from the one before: with
  // bytes of a double-byte character after its last field, with a piece
  // behind "+|", the same text twice, and a start marker in between.
  const auto entry = [](int n, const std::string& move, const std::string& position) {
    return " sasite[" + std::to_string(n) + "]=\"" + move + "\";\r\n kyokumen[" +
           std::to_string(n) + "]=\"" + position + "\";\r\n";
  };
  testing::PositionTextFields fields = testing::PositionFields(After3());
  fields[16] = "+|5";  // 2b, rank 2 from file 9: the bishop that took it, promoted
  const std::string after3 = testing::PositionTextFromFields(fields);
  const std::string page = StartEntry() + entry(1, kMove1, PositionText(After1()) + "\x81\x40") +
                           entry(2, kMove2, PositionText(After2())) + entry(3, kMove3, after3) +
                           entry(4, kMove1, after3) + StartEntry() +
                           entry(5, kMove2, PositionText(After1()));
  EXPECT_EQ(Run(page), 0);
  EXPECT_EQ(platform_.clipboard,
            ExpectedRecord("\r\n\r\n", "   1 " + kWritten1 + "(77)\r\n   2 " + kWritten2 +
                                           "(33)\r\n   3 " + kWritten3 + "(88)\r\n   4 " +
                                           kWritten1 + "\r\n   5 " + kWritten2 + "(77)\r\n"));
}

TEST_F(RunMainTest, MoveNumbersFollowThePageOrderNotTheBrackets) {
  const std::string page =
      StartEntry() + MoveEntry(9, kMove1, After1()) + MoveEntry(9, "", After2());
  EXPECT_EQ(Run(page), 0);
  EXPECT_EQ(platform_.clipboard,
            ExpectedRecord("\r\n\r\n", "   1 " + kWritten1 + "(77)\r\n   2 (33)\r\n"));
}

// The page's move texts, in whatever form its site writes them, become
// plain KIF; a piece put from a hand is written with 打 whether the page
// says so or not, and a start-marker test is made on the page's own text.
TEST_F(RunMainTest, MoveTextsArePlainKif) {
  Position dropped = After3();  // the bishop taken on 2二 put on 5五
  dropped.hands[0][0] = 0;
  dropped.Cell(5, 5) = 5;
  const std::string page =
      StartEntry() + MoveEntry(1, Cp932("▲７六歩"), After1()) +
      MoveEntry(2, Cp932("△同 歩"), After2()) + MoveEntry(3, Cp932("▲２二角不成"), After3()) +
      MoveEntry(4, Cp932("▲５五角"), dropped) + MoveEntry(5, Cp932("▲開始盤面"), dropped) +
      MoveEntry(6, Cp932("△投了"), dropped);
  EXPECT_EQ(Run(page), 0);
  EXPECT_EQ(platform_.clipboard,
            ExpectedRecord("\r\n\r\n", Cp932("   1 ７六歩(77)\r\n   2 同　歩(33)\r\n"
                                             "   3 ２二角(88)\r\n   4 ５五角打\r\n"
                                             "   5 開始盤面\r\n   6 投了\r\n")));
}

// The start the first move is made from names its handicap on the line
// after the tournament line: the page's field 1 is 9一, field 9 is 1一.
TEST_F(RunMainTest, HandicapStartIsNamed) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> emptied;  // file, rank
    std::string line;                          // after the tournament line; empty for none
  };
  const std::vector<Case> cases = {
      {"Even", {}, ""},
      {"Lance", {{1, 1}}, "手合割：香落ち\r\n"},
      {"RightLance", {{9, 1}}, "手合割：右香落ち\r\n"},
      {"Bishop", {{2, 2}}, "手合割：角落ち\r\n"},
      {"Rook", {{8, 2}}, "手合割：飛車落ち\r\n"},
      {"TwoPieces", {{8, 2}, {2, 2}}, "手合割：二枚落ち\r\n"},
      {"BishopAndLance", {{2, 2}, {1, 1}}, ""},
  };
  for (const Case& c : cases) {
    Position start = testing::EvenStart();
    for (const auto& [file, rank] : c.emptied) start.Cell(file, rank) = 0;
    Position after = start;
    after.Cell(3, 3) = 0;
    after.Cell(3, 4) = 17;
    FakePlatform platform;
    platform.page = Players() + MoveEntry(0, kStartMarker, start) +
                    MoveEntry(1, Cp932("△３四歩"), after) + MoveEntry(2, kStartMarker, start) +
                    MoveEntry(3, Cp932("△３四歩"), after);
    EXPECT_EQ(RunCp932(platform), 0) << c.name;
    EXPECT_EQ(platform.clipboard, kHeader + Cp932(c.line) + kPlayerLines + kColumns +
                                      Cp932("   1 ３四歩(33)\r\n   2 ３四歩(33)\r\n"))
        << c.name;
  }
}

// Only the start the first move is made from counts: with no start marker
// before it there is no handicap, whatever comes later.
TEST_F(RunMainTest, OnlyTheFirstMovesStartNamesAHandicap) {
  Position start = testing::EvenStart();
  start.Cell(2, 2) = 0;
  Position after = start;
  after.Cell(3, 3) = 0;
  after.Cell(3, 4) = 17;
  EXPECT_EQ(Run(MoveEntry(1, Cp932("△３四歩"), start) + MoveEntry(0, kStartMarker, start) +
                MoveEntry(2, Cp932("△３四歩"), after)),
            0);
  EXPECT_EQ(platform_.clipboard,
            ExpectedRecord("\r\n\r\n", Cp932("   1 ３四歩\r\n   2 ３四歩(33)\r\n")));
}

TEST_F(RunMainTest, TheLineAfterAMoveEntryIsNeverScanned) {
  // The position line is itself a player line, a comment line and a move
  // entry; none of them may be acted on.
  const std::string position = PositionText(After1());
  const std::string page = StartEntry() + " sasite[1]=\"" + kMove1 + "\";\r\n" + " comment[2]=\"" +
                           position + "\";<B>" + kSente + "X</B>;\r\n" + " sasite[2]=\"" + kMove2 +
                           "\";\r\n" + " x=\"" + PositionText(After2()) + "\";\r\n";
  EXPECT_EQ(Run(page), 0);
  EXPECT_EQ(platform_.clipboard, ExpectedRecord("\r\n\r\n", "   1 " + kWritten1 + "(77)\r\n   2 " +
                                                                kWritten2 + "(33)\r\n"));
  EXPECT_THAT(platform_.boxes, ::testing::ElementsAre(kCopiedBox)) << "no question asked";
}

TEST_F(RunMainTest, LinesThatOnlyLookLikeEntries) {
  const std::string page = StartEntry() + "  sasite[5]=\"bad\";\r\n" + " sasite[5]=\"bad\"; \r\n" +
                           " SASITE[5]=\"bad\";\r\n" + " comment[1]=\"c\"; \r\n" +
                           MoveEntry(1, kMove1, After1());
  EXPECT_EQ(Run(page), 0);
  EXPECT_EQ(platform_.clipboard, ExpectedRecord("\r\n\r\n", "   1 " + kWritten1 + "(77)\r\n"));
  EXPECT_THAT(platform_.boxes, ::testing::ElementsAre(kCopiedBox));
}

TEST_F(RunMainTest, PlayerLines) {
  const std::string page = "<td><B>" + kSente + "Old</B></td>\r\n" +  // replaced later
                           "x " + kGote + "bare <B>" + kGote +
                           "G</B> tail\r\n" +  // earlier bare key is taken
                           "<B>" + kSente + "S</B><B>" + kGote + "ignored</B>\r\n" +  // sente only
                           StartEntry() + MoveEntry(1, kMove1, After1());
  EXPECT_EQ(Run(page), 0);
  EXPECT_EQ(platform_.clipboard,
            ExpectedRecord(kSente + "S\r\n" + kGote + "bare <B>" + kGote + "G\r\n",
                           "   1 " + kWritten1 + "(77)\r\n"));

  FakePlatform unclosed;
  unclosed.page = "<B>" + kSente + "NoEnd\r\n<B>" + kGote + "G</B>\r\n" + StartEntry() +
                  MoveEntry(1, kMove1, After1());
  EXPECT_EQ(RunCp932(unclosed), 0);
  EXPECT_EQ(unclosed.clipboard,
            ExpectedRecord("\r\n" + kGote + "G\r\n", "   1 " + kWritten1 + "(77)\r\n"));
}

TEST_F(RunMainTest, PlayerLineTestsLookAtEveryBoldMark) {
  struct Case {
    std::string line;
    std::string sente;  // the record's second line
    std::string gote;   // its third line
  };
  const std::vector<Case> cases = {
      {"<B>" + kGote + "g</B><B>" + kSente + "s</B>", kSente + "s", ""},  // sente wins anywhere
      {"<B><B>" + kGote + "g</B>", "", kGote + "g"},
      {"<B<B>" + kSente + "s</B>", kSente + "s", ""},
      {"<B>x</B> <B>" + kSente + "s</B>", kSente + "s", ""},
      {"B>" + kSente + "s</B>", "", ""},             // no "<"
      {"<b>" + kSente + "s</b>", kSente + "s", ""},  // lower case, as a browser saves it
      {"<b>" + kGote + "g</b>", "", kGote + "g"},
      {"<b>" + kSente + "s</B>", kSente + "s", ""},       // the two cases mixed
      {"<B>" + kSente + "s</b>x</B>", kSente + "s", ""},  // the first end of either case
      {"<B>" + kSente + "s</B>x</b>", kSente + "s", ""},
      {"<b>" + kGote + "g</b><B>" + kSente + "s</B>", kSente + "s", ""},
      {"<b>" + kSente + "s</b >", "", ""},  // no end mark
      {"<i>" + kSente + "s</i>", "", ""},
      {kSente + "s</B>", "", ""},                   // at the line's start, with no mark before it
      {"<B >" + kSente + "s</B>", "", ""},          // blank inside the mark
      {"<B>" + kSente.substr(0, 4) + "s", "", ""},  // key without its colon
      {"x<B", "", ""},
      {"<B>", "", ""},
      {"B", "", ""},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.page = c.line + "\r\n" + StartEntry() + MoveEntry(1, kMove1, After1());
    EXPECT_EQ(RunCp932(platform), 0) << c.line;
    EXPECT_EQ(platform.clipboard,
              ExpectedRecord(c.sente + "\r\n" + c.gote + "\r\n", "   1 " + kWritten1 + "(77)\r\n"))
        << c.line;
  }
}

// Random lines of bold marks, keys and the pieces they are made of: the
// scan's search for the keys' common end finds the player lines that
// searching each line for "<B>先手：", "<b>先手：", "<B>後手：" and "<b>後手："
// finds.
TEST_F(RunMainTest, RandomLinesGiveThePlayerLinesAPlainSearchGives) {
  const std::vector<std::string> pieces = {"<B>",
                                           "<B>",
                                           "<b>",
                                           "<",
                                           "B",
                                           "b",
                                           ">",
                                           "<B",
                                           "B>",
                                           "</B>",
                                           "</b>",
                                           kSente,
                                           kGote,
                                           kSente.substr(0, 4),
                                           kSente.substr(2),
                                           "x",
                                           " "};
  testing::Random random(77);
  // The text from the key on, up to "</B>" or "</b>"; empty without one.
  const auto playerText = [](const std::string& line, const std::string& key) {
    const std::string rest = line.substr(line.find(key));
    const std::size_t end = std::min(rest.find("</B>"), rest.find("</b>"));
    return end == std::string::npos ? std::string() : rest.substr(0, end);
  };
  const auto holds = [](const std::string& line, const std::string& key) {
    return line.find("<B>" + key) != std::string::npos ||
           line.find("<b>" + key) != std::string::npos;
  };
  for (int round = 0; round < 300; ++round) {
    std::string page;
    std::string sente;
    std::string gote;
    for (std::size_t lines = 1 + random.Below(4); lines > 0; --lines) {
      std::string line;
      for (std::size_t length = random.Below(12); length > 0; --length)
        line += pieces[random.Below(pieces.size())];
      page += line + "\r\n";
      if (holds(line, kSente)) {
        sente = playerText(line, kSente);
      } else if (holds(line, kGote)) {
        gote = playerText(line, kGote);
      }
    }
    FakePlatform platform;
    platform.page = page + StartEntry() + MoveEntry(1, kMove1, After1());
    ASSERT_EQ(RunMain(platform), 0) << page;
    ASSERT_EQ(platform.clipboard,
              ExpectedRecord(sente + "\r\n" + gote + "\r\n", "   1 " + kWritten1 + "(77)\r\n"))
        << page;
  }
}

TEST_F(RunMainTest, CommentsAnsweredYesFollowTheirMoves) {
  platform_.answers = {kIdYes};
  const std::string comments = Comment(1, "Opening\\nthe diagonal") + Comment(3, "old") +
                               Comment(3, "Trade\\n") + Comment(500, "never used");
  EXPECT_EQ(Run(ThreeMovePage(comments) + Comment(2, "too late")), 0);
  EXPECT_EQ(platform_.clipboard,
            ExpectedRecord(kPlayerLines, "   1 " + kWritten1 +
                                             "(77)\r\n*Opening\r\n*the diagonal\r\n"
                                             "   2 " +
                                             kWritten2 +
                                             "(33)\r\n"
                                             "   3 " +
                                             kWritten3 + "(88)\r\n*Trade\r\n"));
  EXPECT_THAT(platform_.boxes, ::testing::ElementsAre(kQuestionBox, kCopiedBox));
}

// The record is the same, byte for byte, as for a page without comments.
TEST_F(RunMainTest, CommentsAnsweredNoAreLeftOut) {
  platform_.answers = {kIdNo};
  EXPECT_EQ(Run(ThreeMovePage(Comment(1, "a") + Comment(2, "b"))), 0);
  EXPECT_EQ(platform_.clipboard, ExpectedRecord(kPlayerLines, kThreeMoves));
  EXPECT_THAT(platform_.boxes, ::testing::ElementsAre(kQuestionBox, kCopiedBox));
}

TEST_F(RunMainTest, QuestionComesAtTheFirstCommentLineWhereverItStands) {
  // Only after the moves: asked once, at the end of the scan, nothing attached.
  platform_.answers = {kIdYes};
  std::string comments;
  // The fake has a single answer, so asking again at one of the other 399 lines would throw and
  // fail the run.
  for (int n = 1; n <= 400; ++n) comments += Comment(n, "c");
  EXPECT_EQ(Run(ThreeMovePage() + comments), 0);
  EXPECT_EQ(platform_.clipboard, ExpectedRecord(kPlayerLines, kThreeMoves));
  EXPECT_THAT(platform_.boxes, ::testing::ElementsAre(kQuestionBox, kCopiedBox));
}

TEST_F(RunMainTest, LongGamesKeepCommentsBeyondMoveThreeHundred) {
  platform_.answers = {kIdYes};
  std::string page = StartEntry();
  // Each round adds two moves and a comment for the second one, which gives 302 moves in 151
  // rounds. The pawn goes back and forth: Start to After1 empties 7g, giving (77), and After1 to
  // Start empties 7f, giving (76). So the even moves carry both (76) and the comment.
  for (int n = 1; n <= 302; n += 2) {
    page += Comment(n + 1, "m" + std::to_string(n + 1));
    page += MoveEntry(n, "a", After1()) + MoveEntry(n + 1, "b", Start());
  }
  EXPECT_EQ(Run(page), 0);
  EXPECT_THAT(platform_.clipboard, ::testing::HasSubstr(" 300 b(76)\r\n*m300\r\n 301 a(77)\r\n"));
  EXPECT_THAT(platform_.clipboard, ::testing::EndsWith(" 302 b(76)\r\n*m302\r\n"));
}

// The comment line is checked after the question and regardless of its answer, so a "no" does not
// let a malformed line pass. The bad lines have an empty text, a blank inside the number, and no
// number at all.
TEST_F(RunMainTest, BadCommentLinesFailWhateverTheAnswer) {
  for (const int answer : {kIdYes, kIdNo}) {
    for (const std::string& line : {Comment(0, ""), std::string(" comment[1 ]=\"a\";\r\n"),
                                    std::string(" comment[]=\"a\";\r\n")}) {
      FakePlatform platform;
      platform.answers = {answer};
      platform.page = ThreeMovePage(line);
      EXPECT_EQ(RunCp932(platform), 1) << line;
      EXPECT_EQ(platform.clipboard, "sentinel") << line;
      EXPECT_THAT(platform.boxes, ::testing::ElementsAre(kQuestionBox, kFailureBox)) << line;
      ASSERT_EQ(platform.failures.size(), 1u) << line;
      // Two quotes in a row occur just in the line made by Comment(0, ""), the one with an empty
      // text; the other two lines fail at their numbers.
      EXPECT_EQ(platform.failures[0].kind, line.find("\"\"") != std::string::npos
                                               ? FailureKind::kEmptyComment
                                               : FailureKind::kBadNumber)
          << line;
      EXPECT_EQ(platform.failures[0].line, 4u) << "the comment line: " << line;
    }
  }
}

// Pages saved as UTF-8 by an editor that left the page's declaration as it
// was: the same record, question and boxes as their CP932 originals.

const std::string kMeta =
    "<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n";
const std::string kTable = "\x95\x5C";                             // 表, second byte 5C
const std::string kAh = "\x82\xA0";                                // あ
// The UTF-8 bytes D0 AB are also two half-width katakana in CP932, so this title alone does not
// tell which encoding a UTF-8 page has.
const std::string kCyrillicTitle = "<TITLE>\x84\x5C</TITLE>\r\n";  // Ы, D0 AB in UTF-8
const std::string kHalfWidth = "<p>\xC3\xBD</p>\r\n";              // ﾃｽ, "ý" in UTF-8

// Changes the declaration and no other byte. Comparing a page with and without it shows whether
// the declaration had any influence.
std::string DeclaredUtf8(std::string page) {
  const std::size_t at = page.find("Shift_JIS");
  if (at != std::string::npos) page.replace(at, 9, "UTF-8");
  return page;
}

// All that a run leaves behind, compared as a whole. Failures are included with their lines, so
// neither a byte-order mark nor converting the text may shift the line count.
struct Outcome {
  int code;
  std::string clipboard;
  int clipboardWrites;
  std::vector<ShownBox> boxes;
  std::vector<FailureReason> failures;  // with the line each one happened at
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Used by GoogleTest when a comparison fails. Box texts and the messages inside reasons are not
// printed, so two outcomes that differ just in those look alike here.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << "exit " << outcome.code << ", " << outcome.clipboardWrites << " clipboard writes, "
      << outcome.boxes.size() << " boxes, clipboard [" << outcome.clipboard << "]";
  for (const FailureReason& failure : outcome.failures) {
    out << ", failure " << static_cast<int>(failure.kind) << " at line " << failure.line;
  }
  return out;
}

// Runs `page`; `read` says how many pieces were converted from UTF-8.
Outcome RunPage(const std::string& page, std::deque<int> answers, std::size_t chunk,
                int* read = nullptr) {
  FakePlatform platform;
  platform.page = page;
  platform.answers = std::move(answers);
  platform.chunk = chunk;
  const int code = RunMain(platform);
  // Handed out beside the Outcome, not as part of it: the count differs between a CP932 page and
  // its UTF-8 forms, whose outcomes must be equal.
  if (read != nullptr) *read = platform.utf8Conversions;
  return {code, platform.clipboard, platform.clipboardWrites, platform.boxes, platform.failures};
}

struct Utf8Case {
  const char* name;
  std::string cp932;
  std::deque<int> answers;
  bool converts = true;  // whether the UTF-8 forms have lines to convert
};

std::vector<Utf8Case> Utf8Cases() {
  const std::string position = PositionText(After1());
  // The first comment has the bytes 95 5C 5C 6E: the first 5C belongs to the double-byte character
  // and the second starts the line break. Escapes must be found by characters, not by looking for
  // the byte 5C.
  const std::string comments =
      Comment(1, kTable + "\\n" + kAh + "\\\\") + Comment(3, "\xC3\xBD\\\"" + kTable + "\\t");
  // The cases mainly vary where the first bytes beyond ASCII stand. Until a line settles the
  // encoding, lines are held back, and they must then give the same moves, comments, questions and
  // failure lines as if they had been read at once.
  return {
      {"moves_and_players", kMeta + ThreeMovePage(), {}},
      {"comments_yes", kMeta + ThreeMovePage(comments), {kIdYes}},
      {"comments_no", kMeta + ThreeMovePage(comments), {kIdNo}},
      {"cyrillic_title_first", kMeta + kCyrillicTitle + "\r\n" + ThreeMovePage(), {}},
      {"half_width_katakana_first", kHalfWidth + kMeta + ThreeMovePage(comments), {kIdYes}},
      // An ASCII move entry before any other text: its move text must
      // survive the lines held back while its position line is read.
      {"first_text_in_the_line_after_a_move_entry",
       kMeta + " sasite[1]=\"P-76\";\r\n kyokumen[1]=\"" + position + "\"; // \x84\x5C\r\n" +
           "x\r\n" + ThreeMovePage(),
       {}},
      {"first_text_after_a_move_entry",
       kMeta + " sasite[1]=\"P-76\";\r\n kyokumen[1]=\"" + position + "\";\r\n" + ThreeMovePage(),
       {}},
      {"move_entry_with_held_text_last",
       kMeta + kCyrillicTitle + StartEntry() + " sasite[1]=\"" + kMove1 + "\";",
       {}},
      {"no_moves", kMeta + kCyrillicTitle + Players() + StartEntry(), {}},
      {"bad_comment", kMeta + ThreeMovePage(Comment(0, "")), {kIdYes}},
      // The failure is at a line held back, before the line that settles the
      // page was read: its number is still the failing line's.
      {"bad_comment_held_back",
       kMeta + kCyrillicTitle + Comment(0, "") + ThreeMovePage(),
       {kIdYes}},
      // The input ends at once, byte-order mark or not.
      {"ctrl_z_first", "\x1A" + kMeta + ThreeMovePage(), {}, false},
      // Not where a line begins: the CRs before it are dropped from the line.
      {"ctrl_z_after_crs", "\r\r\x1A\r" + kMeta + ThreeMovePage(), {}},
  };
}

TEST(Utf8PageTest, GivesWhatTheCp932OriginalGives) {
  for (const Utf8Case& c : Utf8Cases()) {
    const std::string utf8 = testing::KnownCp932ToUtf8(c.cp932);
    const std::vector<std::pair<std::string, std::string>> forms = {
        {"utf8", utf8},
        {"byte_order_mark", "\xEF\xBB\xBF" + utf8},
        {"declared_utf8", DeclaredUtf8(utf8)},
        {"declared_utf8_with_mark", "\xEF\xBB\xBF" + DeclaredUtf8(utf8)},
    };
    // Reads of 7 bytes split lines and multi-byte sequences between buffers. The expected outcome
    // is taken anew with the same chunk size.
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{7}}) {
      int read = 0;
      const Outcome expected = RunPage(c.cp932, c.answers, chunk, &read);
      EXPECT_EQ(read, 0) << c.name;
      // The bytes decide, not the declaration.
      EXPECT_EQ(RunPage(DeclaredUtf8(c.cp932), c.answers, chunk, &read), expected) << c.name;
      EXPECT_EQ(read, 0) << c.name;
      for (const auto& [form, page] : forms) {
        EXPECT_EQ(RunPage(page, c.answers, chunk, &read), expected) << c.name << " " << form;
        // Equal records alone would not show how a page was read. This catches a UTF-8 form taken
        // for CP932 and, for the page that starts with Ctrl-Z, lines converted although the input
        // had already ended.
        EXPECT_EQ(read > 0, c.converts) << c.name << " " << form;
      }
    }
  }
}

TEST(Utf8PageTest, WhatCp932CannotHoldBecomesOneQuestionMarkEach) {
  // An emoji, a Hangul syllable and a broken sequence in a comment; a wave
  // dash and a yen sign as other systems write them: the yen sign stands for
  // the backslash byte, so "¥n" is a line break.
  const std::string page =
      "<B>\xE5\x85\x88\xE6\x89\x8B\xEF\xBC\x9A\xE3\x80\x9C</B>\r\n" +
      testing::KnownCp932ToUtf8(StartEntry()) +
      " comment[1]=\"a\xF0\x9F\x98\x80"
      "b\xEA\xB0\x80\xE3\x81\xC2\xA5n\\n\";\r\n" +
      MoveEntry(1, "\xE2\x96\xB2\xEF\xBC\x97\xE5\x85\xAD\xE6\xAD\xA9", After1());
  int read = 0;
  const Outcome outcome = RunPage(page, {kIdYes}, 1 << 20, &read);
  EXPECT_GT(read, 0);
  EXPECT_EQ(outcome.code, 0) << outcome;
  EXPECT_EQ(outcome.clipboard, ExpectedRecord(kSente + "\x81\x60\r\n\r\n",
                                              "   1 " + kWritten1 + "(77)\r\n*a?b??\r\n*\r\n"));
  EXPECT_THAT(outcome.boxes, ::testing::ElementsAre(kQuestionBox, kCopiedBox));
}

// A Latin-1 "©" in a comment before the game is a broken byte of the UTF-8
// page, not a sign of CP932: the page gives its CP932 original's record.
TEST(Utf8PageTest, ABrokenByteBeforeTheFirstTextLeavesThePageUtf8) {
  const std::string original = kMeta + ThreeMovePage();
  for (const std::string& stray : {std::string("\xA9"), std::string("\xA9\xAE")}) {
    const std::string page =
        "<!-- " + stray + " 2024 -->\r\n" + testing::KnownCp932ToUtf8(original);
    int read = 0;
    const Outcome outcome = RunPage(page, {}, 1 << 20, &read);
    EXPECT_GT(read, 0);
    EXPECT_EQ(outcome, RunPage(original, {}, 1 << 20)) << ::testing::PrintToString(stray);
    EXPECT_EQ(outcome.clipboard, ExpectedRecord(kPlayerLines, kThreeMoves));
  }
}

// CP932 text behind a UTF-8 byte-order mark: the run fails at the first line
// that shows it, instead of copying a record of question marks.
TEST(Utf8PageTest, Cp932TextBehindAMarkFails) {
  FailureReason reason(FailureKind::kCp932AfterMark);
  reason.line = 3;  // the first player line, after the declaration and <html>
  for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{7}}) {
    const Outcome outcome = RunPage("\xEF\xBB\xBF" + kMeta + ThreeMovePage(), {}, chunk);
    EXPECT_EQ(outcome.code, 1) << outcome;
    EXPECT_EQ(outcome.clipboardWrites, 0);
    EXPECT_EQ(outcome.clipboard, "sentinel");
    EXPECT_THAT(outcome.boxes, ::testing::ElementsAre(kFailureBox));
    EXPECT_THAT(outcome.failures, ::testing::ElementsAre(reason));
  }
}

TEST(Utf8PageTest, Cp932PageThatLooksLikeUtf8ForAFewBytesStaysCp932) {
  // "縺あ" in CP932 begins with "あ" in UTF-8 (E3 81 82), then A0 cannot follow.
  const std::string accidental = "\xE3\x81\x82\xA0";
  const std::string page = "<TITLE>" + accidental + "</TITLE>\r\n<B>" + kSente + accidental +
                           "</B>\r\n" + StartEntry() + MoveEntry(1, kMove1, After1());
  FakePlatform platform;
  platform.page = page;
  EXPECT_EQ(RunCp932(platform), 0);
  EXPECT_EQ(platform.clipboard,
            ExpectedRecord(kSente + accidental + "\r\n\r\n", "   1 " + kWritten1 + "(77)\r\n"));
}

// Pages as browsers save them give the record of the page itself, whatever
// the file around it, in either encoding, with comments too.
TEST(SavedPageRunTest, ContainersGiveThePagesRecord) {
  const std::string page = kMeta + ThreeMovePage(Comment(1, "Opening"));
  const std::string utf8 = testing::KnownCp932ToUtf8(DeclaredUtf8(page));
  const Outcome expected = RunPage(page, {kIdYes}, 1 << 20);
  ASSERT_EQ(expected.code, 0) << expected;
  struct Case {
    const char* name;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"quoted-printable single file", testing::SingleFileSave(page, "quoted-printable")},
      {"base64 single file", testing::SingleFileSave(page, "base64")},
      {"UTF-8 quoted-printable single file",
       testing::SingleFileSave(utf8, "quoted-printable", "utf-8")},
      {"8bit single file without a charset", testing::SingleFileSave(page, "8bit", "")},
      {"web archive", testing::WebArchive(page)},
      {"UTF-8 web archive", testing::WebArchive(utf8, "UTF-8", true)},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{3}}) {
      EXPECT_EQ(RunPage(c.file, {kIdYes}, chunk), expected) << c.name << ", chunk " << chunk;
    }
  }
}

// The container's charset is a hint: where the page's bytes settle its
// encoding, a wrong one changes nothing.
TEST(SavedPageRunTest, TheBytesOutweighAWrongCharset) {
  const std::string page = kHalfWidth + ThreeMovePage();
  const std::string utf8 = testing::KnownCp932ToUtf8(page);
  const Outcome expected = RunPage(page, {}, 1 << 20);
  ASSERT_EQ(expected.code, 0) << expected;
  EXPECT_EQ(RunPage(testing::WebArchive(page, "utf-8"), {}, 1 << 20), expected);
  EXPECT_EQ(RunPage(testing::SingleFileSave(page, "base64", "utf-8"), {}, 1 << 20), expected);
  EXPECT_EQ(RunPage(testing::WebArchive(utf8, "shift_jis"), {}, 1 << 20),
            RunPage(utf8, {}, 1 << 20));
}

TEST(SavedPageRunTest, ASingleFileSaveWithoutMovesSaysHowToSaveThePage) {
  // As Chromium saves it: the scripts, and the moves with them, are gone.
  std::string page = kMeta + Players() + "</body></html>\r\n";
  for (const std::string& file :
       {testing::SingleFileSave(page, "quoted-printable"), testing::SingleFileSave("", "7bit")}) {
    const Outcome outcome = RunPage(file, {}, 1 << 20);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.clipboardWrites, 0);
    EXPECT_EQ(outcome.clipboard, "sentinel");
    EXPECT_THAT(outcome.boxes, ::testing::ElementsAre(kFailureBox));
    EXPECT_THAT(outcome.failures,
                ::testing::ElementsAre(FailureReason(FailureKind::kNoMoveInSingleFile)));
  }
  // A web archive keeps the scripts: without moves it is a page without moves.
  EXPECT_THAT(RunPage(testing::WebArchive(page), {}, 1 << 20).failures,
              ::testing::ElementsAre(FailureReason(FailureKind::kNoMove)));
}

// A container that breaks while the page is read fails with its own reason,
// which names no line of the page.
TEST(SavedPageRunTest, ABrokenContainerFailsWithItsOwnReason) {
  const std::string page = ThreeMovePage();
  std::string cut = testing::SingleFileSave(page, "base64");
  cut.resize(cut.find("\r\n--", cut.find("base64\r\n")) - 1);  // the page's last group cut
  std::string bad = testing::SingleFileSave(page, "base64");
  bad[bad.find("\r\n", bad.find("\r\n\r\nPG") + 200) - 3] = '*';
  const std::string archive = testing::WebArchive(page);
  struct Case {
    const char* name;
    std::string file;
    FailureKind kind;
  };
  const std::vector<Case> cases = {
      {"boundary never comes", cut, FailureKind::kBrokenSingleFile},
      {"broken base64", bad, FailureKind::kBrokenSingleFile},
      {"web archive cut short", archive.substr(0, archive.size() - 3),
       FailureKind::kBrokenWebArchive},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunPage(c.file, {}, 7);
    EXPECT_EQ(outcome.code, 1) << c.name;
    EXPECT_EQ(outcome.clipboardWrites, 0) << c.name;
    EXPECT_THAT(outcome.boxes, ::testing::ElementsAre(kFailureBox)) << c.name;
    EXPECT_THAT(outcome.failures, ::testing::ElementsAre(FailureReason(c.kind))) << c.name;
  }
}

}  // namespace
}  // namespace fuzeki
