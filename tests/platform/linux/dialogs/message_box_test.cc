/*
 * Tests for showing a message and bringing back the user's answer, on a terminal, in a desktop
 * dialog or as plain text on standard error. ShowMessageBox takes CP932 text and picks the way
 * from the Session it is given; ShowTextBox, which takes UTF-8, and FindDialog are also tested
 * directly. A Session here holds pipes, made-up display names and a search path chosen by the
 * test, so no real desktop is involved. DialogStandIn scripts record what they were asked to show,
 * while FakeTools serve where only the outcome matters. Most cases are rows of a table with the
 * expected id, output and unread input.
 */
#include "platform/linux/dialogs/message_box.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "common/message_box.h"
#include "platform/linux/test_support.h"

namespace fuzeki::linux_platform {
namespace {

using testing::FakeTools;
using testing::ScopedEnv;

// CP932 texts of the program's boxes and their UTF-8 forms.
const std::string kQuestionCp932 =
    "\x83\x52\x83\x81\x83\x93\x83\x67\x82\xF0\x8F\x6F\x97\xCD\x82\xB5\x82\xDC\x82\xB7\x82\xA9?";
const std::string kQuestionUtf8 = "コメントを出力しますか?";
const std::string kCopiedCp932 =
    "\x8A\xFB\x95\x88\x82\xF0\x83\x4E\x83\x8A\x83\x62\x83\x76\x83\x7B\x81\x5B\x83\x68\x82\xC9"
    "\x83\x52\x83\x73\x81\x5B\x82\xB5\x82\xDC\x82\xB5\x82\xBD.";
const std::string kCopiedUtf8 = "棋譜をクリップボードにコピーしました.";
// The flags of the program's question. MapsTheDialogOutcome compares with this exact value to
// choose its text.
constexpr unsigned kQuestion = kMbYesNo | kMbIconQuestion;

// Standard input and error of a box, as pipes.
class Terminal {
 public:
  explicit Terminal(const std::string& typed) : input_(testing::TypedInput(typed)) {}

  // The session carries bare descriptor numbers that the pipes below own, so the Terminal must
  // outlive it. Pipes are not terminals, so whether input counts as one is told by the flag.
  Session session(bool isTerminal, bool display, const std::string& searchPath) const {
    Session session;
    session.inputFd = input_.read.get();
    session.errorFd = error_.write.get();
    session.inputIsTerminal = isTerminal;
    session.x11Display = display ? ":99" : "";
    session.searchPath = searchPath;
    return session;
  }

  // Reading takes the bytes out of the pipe, so a second call gives just what was written since
  // the first.
  std::string error() const { return testing::ReadAvailable(error_.read.get()); }
  // What was left unread of the typed input.
  std::string unread() const { return testing::ReadAvailable(input_.read.get()); }

 private:
  Pipe input_;
  Pipe error_ = testing::OutputCollector();
};

TEST(IsYesAnswerTest, AcceptsOnlyYYesAndHai) {
  // Spaces, tabs and a carriage return around the word do not count, nor does the case of its
  // letters.
  for (const char* yes : {"y", "Y", "yes", "YES", "Yes", "yEs", " yes ", "\ty\t", "yes\r", "  Y",
                          "\xE3\x81\xAF\xE3\x81\x84", " \xE3\x81\xAF\xE3\x81\x84\r"}) {  // はい
    EXPECT_TRUE(IsYesAnswer(yes)) << '"' << yes << '"';
  }
  // The word must match whole: "ye", "yess" and "y es" fail, and so does the first character of はい
  // alone. The bytes EF BD 99 are a full-width y, which is not taken for the plain letter.
  for (const char* no : {"", " ", "n", "no", "N", "ye", "yess", "y es", "yes!", "1", "true", "oui",
                         "\xEF\xBD\x99", "yy", "yes yes",
                         "\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88",  // いいえ
                         "\xE3\x81\xAF"}) {
    EXPECT_FALSE(IsYesAnswer(no)) << '"' << no << '"';
  }
}

struct TextBoxCase {
  // Becomes part of the test's name, where googletest wants letters and digits, and must be unique
  // in its table.
  const char* name;
  std::string text;
  unsigned flags;
  std::string typed;  // then the end of input
  int id;
  std::string error;
  std::string unread;
};

class ShowTextBoxTest : public ::testing::TestWithParam<TextBoxCase> {};

TEST_P(ShowTextBoxTest, WritesTheLineAndReadsTheAnswer) {
  const TextBoxCase& c = GetParam();
  Terminal terminal(c.typed);
  // The last argument is true here, where the answer is read, and false in the test of a question
  // nobody can answer.
  EXPECT_EQ(ShowTextBox(terminal.session(true, false, ""), c.text, c.flags, true), c.id);
  EXPECT_EQ(terminal.error(), c.error);
  // What is left in the pipe shows how far the box read: one line for a question and nothing for a
  // plain message.
  EXPECT_EQ(terminal.unread(), c.unread);
}

// Ends without a line break, since the user types the answer on the same line. It is built from
// kQuestionUtf8 and must stay below it, because constants of one source file are initialised in
// the order they stand.
const std::string kPrompt = "Fuzeki: " + kQuestionUtf8 + " [y/N] ";

// At the end of input nobody has pressed Enter, so that row expects a line break after the prompt.
// The long line of 10000 letters is consumed up to its end and leaves just "z", so its tail cannot
// be read as the answer to a later question.
INSTANTIATE_TEST_SUITE_P(
    Table, ShowTextBoxTest,
    ::testing::Values(
        TextBoxCase{"Information", kCopiedUtf8, kMbIconInformation, "y\n", kIdOk,
                    "Fuzeki: " + kCopiedUtf8 + "\n", "y\n"},
        TextBoxCase{"WarningReadsNothing", "x.", kMbIconWarning, "", kIdOk, "Fuzeki: x.\n", ""},
        TextBoxCase{"Yes", kQuestionUtf8, kQuestion, "yes\n", kIdYes, kPrompt, ""},
        TextBoxCase{"YReadsOneLineOnly", kQuestionUtf8, kQuestion, "Y\nno\n", kIdYes, kPrompt,
                    "no\n"},
        TextBoxCase{"YesWithCrLf", kQuestionUtf8, kQuestion, " YES \r\n", kIdYes, kPrompt, ""},
        TextBoxCase{"YesWithoutLineEnd", kQuestionUtf8, kQuestion, "yes", kIdYes, kPrompt, ""},
        TextBoxCase{"No", kQuestionUtf8, kQuestion, "n\n", kIdNo, kPrompt, ""},
        TextBoxCase{"EmptyLineIsNo", kQuestionUtf8, kQuestion, "\nyes\n", kIdNo, kPrompt, "yes\n"},
        TextBoxCase{"OtherWordIsNo", kQuestionUtf8, kQuestion, "yeah\n", kIdNo, kPrompt, ""},
        TextBoxCase{"EndOfInputIsNo", kQuestionUtf8, kQuestion, "", kIdNo, kPrompt + "\n", ""},
        TextBoxCase{"LongLineIsNo", kQuestionUtf8, kQuestion, std::string(10000, 'y') + "\nz",
                    kIdNo, kPrompt, "z"}),
    [](const ::testing::TestParamInfo<TextBoxCase>& info) { return info.param.name; });

TEST(ShowTextBoxTest, QuestionNobodyCanAnswerIsNoAndSaysSo) {
  Terminal terminal("yes\n");
  EXPECT_EQ(ShowTextBox(terminal.session(false, false, ""), kQuestionUtf8, kQuestion, false),
            kIdNo);
  // The assumed answer is written after the prompt, so whoever reads the output later sees what
  // was decided. The typed "yes" stays in the pipe.
  EXPECT_EQ(terminal.error(), kPrompt + "no\n");
  EXPECT_EQ(terminal.unread(), "yes\n");
}

// A stand-in for zenity, kdialog, xmessage or notify-send that takes their
// arguments as the real program does and writes what the user would see into
// the file "box": the kind of box (with its button labels, and "unwrapped"
// when zenity is told not to wrap), its title and its text. zenity shows a
// text with markup unless told not to; that text is written with "markup:"
// before it. It ends as a user's click would end the real program: with the
// status in the file "click" (0, OK or Yes, when there is none).
class DialogStandIn {
 public:
  explicit DialogStandIn(const std::string& program) {
    // Put at the end of every script. `$d` is the script's own folder, set by its first line;
    // without a click file cat fails and echo supplies 0.
    const std::string click = "exit $(cat \"$d/click\" 2>/dev/null || echo 0)";
    if (program == "zenity") {
      // `kind` grows in the order of the arguments, and the option for the kind of box sets it
      // afresh, so that option must come before --no-wrap and the labels. An unknown option ends
      // the script with 255 before the box is written.
      tools_.Add("zenity", R"(d=$(dirname "$0"); kind=; title=; text=; markup="markup:"
for a in "$@"; do
  case "$a" in
    --info) kind=information;; --warning) kind=warning;; --question) kind=question;;
    --error) kind=error;; --title=*) title=${a#--title=};; --text=*) text=${a#--text=};;
    --no-markup) markup=;; --no-wrap) kind="$kind unwrapped";;
    --ok-label=*) kind="$kind ${a#--ok-label=}";;
    --cancel-label=*) kind="$kind ${a#--cancel-label=}";;
    *) echo "zenity: unknown option $a" >&2; exit 255;;
  esac
done
printf '%s\n%s\n%s%s\n' "$kind" "$title" "$markup" "$text" > "$d/box"
)" + click);
    } else if (program == "xmessage") {
      // Its options, each with one value, then the text.
      tools_.Add("xmessage", R"(d=$(dirname "$0"); kind=; title=; resources=
while [ $# -gt 1 ]; do
  case "$1" in
    -title) title=$2; shift 2;; -center) shift;; -xrm) resources="$resources [$2]"; shift 2;;
    -buttons) kind="buttons $2"; shift 2;; -default) kind="$kind default $2"; shift 2;;
    *) echo "xmessage: unknown option $1" >&2; exit 1;;
  esac
done
printf '%s%s\n%s\n%s\n' "$kind" "$resources" "$title" "$1" > "$d/box"
)" + click);
    } else if (program == "notify-send") {
      // The loop stops with two arguments left, the title and the body. The body is written with
      // "markup:" in every case, as this tool is given no option to turn markup off.
      tools_.Add("notify-send", R"(d=$(dirname "$0"); kind=
while [ $# -gt 2 ]; do
  case "$1" in
    --app-name=*) kind="$kind ${1#--app-name=}";; --icon=*) kind="$kind ${1#--icon=}";;
    *) echo "notify-send: unknown option $1" >&2; exit 1;;
  esac
  shift
done
printf 'notification%s\n%s\nmarkup:%s\n' "$kind" "$1" "$2" > "$d/box"
)" + click);
    } else {
      // Every option here takes one value, hence the shift by two. The labels are joined to the
      // kind at the moment --yesno is met, so they have to come before it on the command line.
      tools_.Add("kdialog", R"(d=$(dirname "$0"); kind=; title=; text=; labels=
while [ $# -gt 0 ]; do
  case "$1" in
    --title) title=$2;; --msgbox) kind=information; text=$2;; --sorry) kind=warning; text=$2;;
    --error) kind=error; text=$2;; --yesno) kind="question$labels"; text=$2;;
    --yes-label|--no-label) labels="$labels $2";;
    *) echo "kdialog: unknown option $1" >&2; exit 255;;
  esac
  shift 2
done
printf '%s\n%s\n%s\n' "$kind" "$title" "$text" > "$d/box"
)" + click);
    }
  }

  std::string searchPath() const { return tools_.searchPath(); }
  // Must be called before the box is shown, since the script reads the file as its last step.
  void Click(int status) { testing::WriteFile(tools_ / "click", std::to_string(status)); }
  std::string box() const { return testing::ReadFile(tools_ / "box"); }

 private:
  // Holds the scripts as well as their "click" and "box" files, which are found next to the script
  // that runs.
  testing::ScriptTools tools_;
};

// The question with its buttons labelled as on Windows.
constexpr const char* kZenityQuestion =
    "question unwrapped \xE3\x81\xAF\xE3\x81\x84(_Y) "
    "\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88(_N)";
// kdialog marks the access key with an ampersand where zenity takes an underscore, so the same
// labels are spelt differently for the two.
constexpr const char* kKdialogQuestion =
    "question \xE3\x81\xAF\xE3\x81\x84(&Y) "
    "\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88(&N)";
// xmessage in international mode, with a font set for any locale's text.
const std::string kXmessageResources =
    " [*international: true] [*fontSet: -*-fixed-medium-r-normal--18-*-*-*-*-*-*-*,"
    "-*-*-medium-r-normal--*-*-*-*-*-*-*-*,*]";
// Each button is written as label:status. The statuses 10 and 11 keep a pressed button apart from
// 0 and 1, which xmessage also gives for a closed window and for an error.
const std::string kXmessageQuestion =
    "buttons \xE3\x81\xAF\xE3\x81\x84:10,\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88:11 default "
    "\xE3\x81\xAF\xE3\x81\x84" +
    kXmessageResources;
const std::string kXmessageOk = "buttons OK:0 default OK" + kXmessageResources;

// A text as a failure reason may hold it: what looks like markup is shown as
// it is, in the box's text and in the note under it.
const std::string kMarkupCp932 = kCopiedCp932 + " <b>a&b</b>";
const std::string kMarkupUtf8 = kCopiedUtf8 + " <b>a&b</b>";
// The escaped form for places where markup is read: < becomes &lt;, > becomes &gt; and & becomes
// &amp;.
const std::string kMarkupEscaped = kCopiedUtf8 + " &lt;b&gt;a&amp;b&lt;/b&gt;";
const std::string kNote = "3 \xE8\xA1\x8C\xE7\x9B\xAE: \"x\" < y";  // 3 行目: "x" < y
// Double quotes are escaped too, so the note expects &quot; on both sides of the x.
const std::string kNoteEscaped = "3 \xE8\xA1\x8C\xE7\x9B\xAE: &quot;x&quot; &lt; y";

struct DialogCase {
  const char* name;
  const char* program;
  unsigned flags;
  std::string note;
  int click;  // the dialog's exit status
  std::string kind;
  std::string shown;  // the text as the stand-in writes it
  int id;
};

class DialogBoxTest : public ::testing::TestWithParam<DialogCase> {};

TEST_P(DialogBoxTest, TheUserSeesTheBoxAndTheirAnswerComesBack) {
  const DialogCase& c = GetParam();
  DialogStandIn dialog(c.program);
  dialog.Click(c.click);
  // There is input waiting although the session has no terminal; an answer taken from it instead
  // of from the dialog would show in the "No" rows.
  Terminal terminal("yes\n");
  EXPECT_EQ(ShowMessageBox(terminal.session(false, true, dialog.searchPath()), kMarkupCp932,
                           c.flags, c.note),
            c.id);
  // The whole file is compared: first the kind with its labels, then the title, then the text,
  // which may itself run over several lines.
  EXPECT_EQ(dialog.box(), c.kind + "\nFuzeki\n" + c.shown + "\n");
  EXPECT_EQ(terminal.error(), "") << "the dialog was shown";
}

// With a note, zenity must read markup to make the note small, so the message has to be escaped as
// well. Without one, the rows expect the plain text and no "markup:" in front.
const std::string kZenityNote =
    "markup:" + kMarkupEscaped + "\n<small>" + kNoteEscaped + "</small>";
// Rich text would fold line breaks and runs of spaces; white-space:pre keeps the message laid out
// as it was written. The note then needs an explicit <br> before it.
const std::string kKdialogNote = "<qt><p style=\"white-space:pre\">" + kMarkupEscaped +
                                 "<br><small>" + kNoteEscaped + "</small></p></qt>";

// The same message reaches the tools in different forms. xmessage gets plain text with the note on
// a line of its own, while a notification is escaped even when it has no note. For questions,
// zenity and kdialog answer 0 for yes and 1 for no, and xmessage answers 10 and 11.
INSTANTIATE_TEST_SUITE_P(
    Table, DialogBoxTest,
    ::testing::Values(DialogCase{"ZenityWarning", "zenity", kMbIconWarning, "", 0,
                                 "warning unwrapped", kMarkupUtf8, kIdOk},
                      DialogCase{"ZenityWarningWithNote", "zenity", kMbIconWarning, kNote, 0,
                                 "warning unwrapped", kZenityNote, kIdOk},
                      DialogCase{"ZenityInformation", "zenity", kMbIconInformation, "", 0,
                                 "information unwrapped", kMarkupUtf8, kIdOk},
                      DialogCase{"ZenityInformationWithNote", "zenity", kMbIconInformation, kNote,
                                 0, "information unwrapped", kZenityNote, kIdOk},
                      DialogCase{"ZenityPlainOk", "zenity", kMbOk, "", 0, "information unwrapped",
                                 kMarkupUtf8, kIdOk},
                      DialogCase{"ZenityQuestionYes", "zenity", kQuestion, "", 0, kZenityQuestion,
                                 kMarkupUtf8, kIdYes},
                      DialogCase{"ZenityQuestionNo", "zenity", kQuestion, "", 1, kZenityQuestion,
                                 kMarkupUtf8, kIdNo},
                      DialogCase{"ZenityYesNoWithoutIcon", "zenity", kMbYesNo, "", 0,
                                 kZenityQuestion, kMarkupUtf8, kIdYes},
                      DialogCase{"KdialogWarning", "kdialog", kMbIconWarning, "", 0, "warning",
                                 kMarkupUtf8, kIdOk},
                      DialogCase{"KdialogWarningWithNote", "kdialog", kMbIconWarning, kNote, 0,
                                 "warning", kKdialogNote, kIdOk},
                      DialogCase{"KdialogInformation", "kdialog", kMbIconInformation, "", 0,
                                 "information", kMarkupUtf8, kIdOk},
                      DialogCase{"KdialogQuestionYes", "kdialog", kQuestion, "", 0,
                                 kKdialogQuestion, kMarkupUtf8, kIdYes},
                      DialogCase{"KdialogQuestionNo", "kdialog", kQuestion, "", 1, kKdialogQuestion,
                                 kMarkupUtf8, kIdNo},
                      DialogCase{"XmessageOk", "xmessage", kMbIconInformation, "", 0, kXmessageOk,
                                 kMarkupUtf8, kIdOk},
                      DialogCase{"XmessageOkWithNote", "xmessage", kMbIconWarning, kNote, 0,
                                 kXmessageOk, kMarkupUtf8 + "\n" + kNote, kIdOk},
                      DialogCase{"XmessageQuestionYes", "xmessage", kQuestion, "", 10,
                                 kXmessageQuestion, kMarkupUtf8, kIdYes},
                      DialogCase{"XmessageQuestionNo", "xmessage", kQuestion, "", 11,
                                 kXmessageQuestion, kMarkupUtf8, kIdNo},
                      DialogCase{"NotificationWarning", "notify-send", kMbIconWarning, kNote, 0,
                                 "notification Fuzeki dialog-warning",
                                 "markup:" + kMarkupEscaped + "\n" + kNoteEscaped, kIdOk},
                      DialogCase{"NotificationInformation", "notify-send", kMbIconInformation, "",
                                 0, "notification Fuzeki dialog-information",
                                 "markup:" + kMarkupEscaped, kIdOk}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return info.param.name; });

TEST(GameNoteTest, NamesThePlayersAndCountsTheMoves) {
  // Some CP932 characters have an ASCII letter as their second byte, written here as Z and i. That
  // works because neither is a hexadecimal digit; a letter from a to f would be read as part of
  // the escape before it.
  const std::string sente = "\x92\xA9\x94\xE4\x93\xDE \x91\x93 \x98Z\x92i";  // 朝比奈 蒼 六段
  const std::string gote = "Beta";
  // When one name is empty, the word for that side stands in, 先手 or 後手, in the English note as
  // well. When both are empty the players are left out and just the count remains. English uses
  // the singular for 1.
  struct Case {
    GameSummary game;
    MessageLanguage language;
    std::string note;
  } const cases[] = {
      {{sente, gote, 42}, MessageLanguage::kJapanese, "朝比奈 蒼 六段 対 Beta・42手"},
      {{sente, gote, 42}, MessageLanguage::kEnglish, "朝比奈 蒼 六段 vs Beta, 42 moves"},
      {{"", gote, 1}, MessageLanguage::kEnglish, "先手 vs Beta, 1 move"},
      {{sente, "", 0}, MessageLanguage::kJapanese, "朝比奈 蒼 六段 対 後手・0手"},
      {{"", "", 7}, MessageLanguage::kJapanese, "7手"},
      {{"", "", 7}, MessageLanguage::kEnglish, "7 moves"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GameNote(c.game, c.language), c.note) << c.note;
  }
}

// The tools listed are the ones that exist for the case. Where no dialog is expected, `expected`
// is empty and `program` is not looked at.
struct FindDialogCase {
  const char* name;
  std::vector<std::string> tools;
  bool x11;
  bool wayland;
  std::optional<DialogTool> expected;
  const char* program;
};

class FindDialogTest : public ::testing::TestWithParam<FindDialogCase> {};

TEST_P(FindDialogTest, PrefersZenityAndNeedsADisplay) {
  const FindDialogCase& c = GetParam();
  FakeTools tools(c.tools);
  Session session;
  // The values merely have to be non-empty to say that a display is there; nothing connects to
  // them.
  session.x11Display = c.x11 ? ":99" : "";
  session.waylandDisplay = c.wayland ? "wayland-99" : "";
  session.searchPath = tools.searchPath();
  const std::optional<Dialog> dialog = FindDialog(session);
  // Stops the test on a mismatch, because `c.expected` is dereferenced below and may be empty when
  // a dialog was found against expectation.
  ASSERT_EQ(dialog.has_value(), c.expected.has_value());
  if (dialog) {
    EXPECT_EQ(dialog->tool, *c.expected);
    EXPECT_EQ(dialog->program, tools.program(c.program));
  }
}

// The rows take the preferred tool away one at a time, which gives the order zenity, kdialog,
// xmessage, notify-send. xmessage needs an X display: under Wayland alone it is passed over for
// notify-send, and with nothing else installed there is no dialog.
INSTANTIATE_TEST_SUITE_P(
    Table, FindDialogTest,
    ::testing::Values(
        FindDialogCase{"AllUnderX",
                       {"zenity", "kdialog", "xmessage", "notify-send"},
                       true,
                       false,
                       DialogTool::kZenity,
                       "zenity"},
        FindDialogCase{
            "BothUnderWayland", {"zenity", "kdialog"}, false, true, DialogTool::kZenity, "zenity"},
        FindDialogCase{"KdialogBeforeTheFallbacks",
                       {"kdialog", "xmessage", "notify-send"},
                       true,
                       false,
                       DialogTool::kKdialog,
                       "kdialog"},
        FindDialogCase{"XmessageBeforeANotification",
                       {"xmessage", "notify-send"},
                       true,
                       true,
                       DialogTool::kXmessage,
                       "xmessage"},
        FindDialogCase{"XmessageNeedsX11",
                       {"xmessage", "notify-send"},
                       false,
                       true,
                       DialogTool::kNotifySend,
                       "notify-send"},
        FindDialogCase{"XmessageAloneUnderWayland", {"xmessage"}, false, true, std::nullopt, ""},
        FindDialogCase{"NoDisplay", {"zenity", "kdialog"}, false, false, std::nullopt, ""},
        FindDialogCase{"NoTool", {"xclip"}, true, true, std::nullopt, ""}),
    [](const ::testing::TestParamInfo<FindDialogCase>& info) { return info.param.name; });

struct DialogRunCase {
  const char* name;
  const char* program;
  unsigned flags;
  std::optional<int> exitStatus;  // nothing: the dialog is killed by a signal
  int id;
  // True when the message must also appear on standard error because the dialog did not do its
  // job.
  bool fallsBackToText;
  // The default lets the rows leave this out; the notification that cannot ask is the one row that
  // sets it to false.
  bool runs = true;  // whether the program is run at all
};

class ShowMessageBoxDialogTest : public ::testing::TestWithParam<DialogRunCase> {};

TEST_P(ShowMessageBoxDialogTest, MapsTheDialogOutcome) {
  const DialogRunCase& c = GetParam();
  FakeTools tools({c.program});
  // Optional because the variable to set depends on the case. The object lives to the end of the
  // test, so the setting is still in force when the tool is started.
  std::optional<ScopedEnv> outcome;
  if (c.exitStatus) {
    outcome.emplace("FAKE_TOOL_EXIT", std::to_string(*c.exitStatus));
  } else {
    // 9 is SIGKILL, so the tool ends with no exit status to interpret.
    outcome.emplace("FAKE_TOOL_SIGNAL", "9");
  }
  Terminal terminal("yes\n");
  const std::string text = c.flags == kQuestion ? kQuestionCp932 : kCopiedCp932;
  const std::string utf8 = c.flags == kQuestion ? kQuestionUtf8 : kCopiedUtf8;

  EXPECT_EQ(ShowMessageBox(terminal.session(false, true, tools.searchPath()), text, c.flags), c.id);

  EXPECT_EQ(tools.ran(), c.runs);
  std::string error;
  if (c.fallsBackToText) {
    // A question that falls back is answered for the user, so " [y/N] no" follows the text; a
    // plain message ends after its line.
    error = "Fuzeki: " + utf8 + (c.flags == kQuestion ? " [y/N] no\n" : "\n");
  }
  EXPECT_EQ(terminal.error(), error);
  EXPECT_EQ(terminal.unread(), "yes\n") << "standard input is never read without a terminal";
}

// For zenity's question 0 and 1 are answers, and anything else, such as 5, 255 or a signal, means
// the user was not properly asked: the result is No and the text is shown. For information, status
// 1 is just a closed window and still counts as OK, while 2 falls back to text.
INSTANTIATE_TEST_SUITE_P(
    Table, ShowMessageBoxDialogTest,
    ::testing::Values(
        DialogRunCase{"QuestionYes", "zenity", kQuestion, 0, kIdYes, false},
        DialogRunCase{"QuestionNo", "zenity", kQuestion, 1, kIdNo, false},
        DialogRunCase{"QuestionDialogError", "zenity", kQuestion, 255, kIdNo, true},
        DialogRunCase{"QuestionTimeout", "zenity", kQuestion, 5, kIdNo, true},
        DialogRunCase{"QuestionKilled", "zenity", kQuestion, std::nullopt, kIdNo, true},
        DialogRunCase{"InformationOk", "zenity", kMbIconInformation, 0, kIdOk, false},
        DialogRunCase{"InformationClosed", "zenity", kMbIconInformation, 1, kIdOk, false},
        DialogRunCase{"InformationDialogError", "zenity", kMbIconInformation, 2, kIdOk, true},
        DialogRunCase{"InformationKilled", "zenity", kMbIconInformation, std::nullopt, kIdOk, true},
        // xmessage's own statuses: 1 for an error, 0 for a question's closed window.
        DialogRunCase{"XmessageQuestionError", "xmessage", kQuestion, 1, kIdNo, true},
        DialogRunCase{"XmessageQuestionClosed", "xmessage", kQuestion, 0, kIdNo, true},
        DialogRunCase{"XmessageInformationError", "xmessage", kMbIconInformation, 1, kIdOk, true},
        DialogRunCase{"NotificationSent", "notify-send", kMbIconInformation, 0, kIdOk, false},
        DialogRunCase{"NotificationNotSent", "notify-send", kMbIconInformation, 1, kIdOk, true},
        // A notification cannot ask.
        DialogRunCase{"NotificationCannotAsk", "notify-send", kQuestion, 0, kIdNo, true, false}),
    [](const ::testing::TestParamInfo<DialogRunCase>& info) { return info.param.name; });

// Both ways are open here, a terminal and a display with two tools, so the outcome shows which one
// is preferred.
TEST(ShowMessageBoxTest, TerminalWinsOverADesktop) {
  FakeTools tools({"zenity", "kdialog"});
  Terminal terminal("y\n");
  EXPECT_EQ(
      ShowMessageBox(terminal.session(true, true, tools.searchPath()), kQuestionCp932, kQuestion),
      kIdYes);
  EXPECT_FALSE(tools.ran());
  // The prompt stands alone, without the "no" of an unanswered question, as the typed y was read.
  EXPECT_EQ(terminal.error(), kPrompt);
}

TEST(ShowMessageBoxTest, WithoutDisplayTheTextGoesToStandardError) {
  FakeTools tools({"zenity", "kdialog"});
  Terminal terminal("y\n");
  // The tools can be found on the search path, so it is the missing display that keeps them from
  // being run.
  const Session session = terminal.session(false, false, tools.searchPath());
  EXPECT_EQ(ShowMessageBox(session, kQuestionCp932, kQuestion), kIdNo);
  EXPECT_EQ(ShowMessageBox(session, kCopiedCp932, kMbIconInformation), kIdOk);
  EXPECT_FALSE(tools.ran());
  // One read collects the output of both calls, so their order matters: the question with its
  // assumed "no" comes first, then the message.
  EXPECT_EQ(terminal.error(), kPrompt + "no\nFuzeki: " + kCopiedUtf8 + "\n");
}

TEST(ShowMessageBoxTest, InvalidBytesOfTheTextAreReplaced) {
  Terminal terminal("");
  EXPECT_EQ(ShowMessageBox(terminal.session(true, false, ""), "a\x80\x81", kMbIconWarning), kIdOk);
  // The two bytes make no CP932 character, and each becomes a replacement character of its own, EF
  // BF BD in UTF-8, while the "a" before them is kept.
  EXPECT_EQ(terminal.error(), "Fuzeki: a\xEF\xBF\xBD\xEF\xBF\xBD\n");
}

}  // namespace
}  // namespace fuzeki::linux_platform
