/*
 * Pins down the wording LinuxFailureText makes of a FailureReason. A table pairs reasons with
 * their exact Japanese text, and two of them are checked in English as well. Reasons that rest on
 * further reasons come from small helper functions, which fill `attempts`; the text then carries
 * on with those after a colon. A last test walks the DeliveryFailure values by number and checks
 * in both languages that no two of them read alike.
 */
#include "platform/linux/failure/delivery_failure.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace fuzeki::linux_platform {
namespace {

// One row of the table. `name` ends up in the test's name, so it must be unique among the rows and
// hold only letters, digits and underscores, as gtest demands.
struct TextCase {
  const char* name;
  FailureReason reason;
  std::string text;
};

// The plain TESTs below use the same suite name without this fixture. That works because the
// table's tests are registered under "Table/DeliveryFailureTextTest", so gtest does not see two
// fixtures in one suite.
class DeliveryFailureTextTest : public ::testing::TestWithParam<TextCase> {};

// The line the program writes before the failure box says these.
TEST_P(DeliveryFailureTextTest, SaysWhyInOneLine) {
  // The whole string is compared, so a change to a message's wording or punctuation needs the same
  // change in the table.
  EXPECT_EQ(LinuxFailureText(GetParam().reason, MessageLanguage::kJapanese), GetParam().text);
}

// wl-copy failed, then the X11 display.
FailureReason EveryWayFailed() {
  // The outer reason is of the general kind, not a DeliveryFailure. It gives only the opening
  // words; the causes come from the attempts.
  FailureReason reason(FailureKind::kNotDelivered);
  // The text lists the attempts in this order, joined by "; ". The 1 is the exit status and shows
  // up as "wl-copy ended with exit status 1", followed by what the tool said.
  reason.attempts = {DeliveryReason(DeliveryFailure::kToolFailed, "wl-copy",
                                    "Failed to connect to a Wayland server", 1),
                     DeliveryReason(DeliveryFailure::kSelectionRefused, ":0")};
  return reason;
}

// Unlike EveryWayFailed, the outer reason here is itself a DeliveryFailure with attempts below it.
// Each attempt names its own display and cause, so the text tells the refused Wayland connection
// from the refused X11 one.
FailureReason NoDisplayAnswers() {
  FailureReason reason = DeliveryReason(DeliveryFailure::kNoDisplayAnswers);
  reason.attempts = {
      DeliveryReason(DeliveryFailure::kDisplayNotAnswering, "wayland-1", "Connection refused"),
      DeliveryReason(DeliveryFailure::kDisplayNotAnswering, ":0", "No protocol specified")};
  return reason;
}

// What the clipboard held could not be read, so nothing was written.
FailureReason NotKept() {
  FailureReason reason = DeliveryReason(DeliveryFailure::kClipboardNotKept);
  reason.attempts = {DeliveryReason(DeliveryFailure::kToolNotFinished, "wl-paste")};
  return reason;
}

// The hand-over failed half-way, and the old content could not be put back.
FailureReason NotRestored() {
  // Two levels deep: the failed restore has its own cause and is in turn the only attempt of the
  // killed wl-copy. The text follows the nesting outside in: signal 9, then the content not put
  // back, then exit status 1 with "no seat".
  FailureReason restore = DeliveryReason(DeliveryFailure::kClipboardNotRestored);
  restore.attempts = {DeliveryReason(DeliveryFailure::kToolFailed, "wl-copy", "no seat", 1)};
  // For a killed tool the number is the signal, where for kToolFailed it is the exit status.
  FailureReason reason = DeliveryReason(DeliveryFailure::kToolKilled, "wl-copy", "", 9);
  reason.attempts = {restore};
  return reason;
}

// The function at the end takes each test's name from its row, so a failing row shows up as, say,
// Table/DeliveryFailureTextTest.SaysWhyInOneLine/NotKept rather than by its index.
INSTANTIATE_TEST_SUITE_P(
    Table, DeliveryFailureTextTest,
    ::testing::Values(
        TextCase{"NoDisplay", DeliveryReason(DeliveryFailure::kNoDisplay),
                 "クリップボードを使えるディスプレイがありません (DISPLAY も WAYLAND_DISPLAY "
                 "も設定されていません)。-o - か -o ファイル で棋譜を書き出せます"},
        TextCase{"NoTool", DeliveryReason(DeliveryFailure::kNoClipboardTool, "wl-copy, wl-paste"),
                 "クリップボードに書き込むプログラムが見つかりません (wl-copy, wl-paste)"},
        TextCase{"DisplayNotAnswering",
                 DeliveryReason(DeliveryFailure::kDisplayNotAnswering, ":1",
                                "connect: Connection refused"),
                 "ディスプレイ :1 に接続できません: connect: Connection refused"},
        TextCase{"NoDisplayAnswers", NoDisplayAnswers(),
                 "どのディスプレイにも接続できません: ディスプレイ wayland-1 に接続できません: "
                 "Connection refused; ディスプレイ :0 に接続できません: No protocol specified"},
        TextCase{"EveryWayFailed", EveryWayFailed(),
                 "クリップボードに棋譜を書き込めませんでした: wl-copy が終了コード 1 "
                 "で終了しました: Failed to connect to a Wayland server; ディスプレイ :0 "
                 "でクリップボードの所有権を取得できませんでした"},
        TextCase{"NotStarted",
                 DeliveryReason(DeliveryFailure::kToolNotStarted, "wl-copy", "Permission denied"),
                 "wl-copy を起動できません: Permission denied"},
        TextCase{"TookNoInput", DeliveryReason(DeliveryFailure::kToolTookNoInput, "wl-copy"),
                 "wl-copy が棋譜を最後まで読み込みませんでした"},
        TextCase{"Killed", DeliveryReason(DeliveryFailure::kToolKilled, "wl-copy", "", 9),
                 "wl-copy がシグナル 9 で終了しました"},
        TextCase{"TimedOut", DeliveryReason(DeliveryFailure::kToolTimedOut, "wl-copy"),
                 "wl-copy が時間内にクリップボードを取得しませんでした"},
        TextCase{"NotKept", NotKept(),
                 "クリップボードの現在の内容を読み取れないため、書き込みを中止しました: wl-paste "
                 "が時間内に終了しませんでした"},
        TextCase{"NotRestored", NotRestored(),
                 "wl-copy がシグナル 9 で終了しました: クリップボードを元の内容に戻せませんでした: "
                 "wl-copy が終了コード 1 で終了しました: no seat"},
        TextCase{"SelectionRefused", DeliveryReason(DeliveryFailure::kSelectionRefused, ":0"),
                 "ディスプレイ :0 でクリップボードの所有権を取得できませんでした"},
        TextCase{"SelectionNotServed",
                 DeliveryReason(DeliveryFailure::kSelectionNotServed, "",
                                "Resource temporarily unavailable"),
                 "クリップボードを提供するプロセスを起動できません: Resource temporarily "
                 "unavailable"},
        TextCase{"DisplaySilent", DeliveryReason(DeliveryFailure::kDisplaySilent, ":1"),
                 "ディスプレイ :1 が時間内に応答しませんでした"},
        TextCase{"TakingUnanswered", DeliveryReason(DeliveryFailure::kTakingUnanswered, ":1"),
                 "クリップボードの所有権を取得している間にディスプレイ :1 "
                 "が時間内に応答しませんでした"},
        TextCase{"DisplayGone", DeliveryReason(DeliveryFailure::kDisplayGone, ":1"),
                 "ディスプレイ :1 との接続が切れました"},
        TextCase{
            "NotWritten",
            DeliveryReason(DeliveryFailure::kRecordNotWritten, "out/a.kif", "Permission denied"),
            "out/a.kif に書き込めません: Permission denied"},
        TextCase{"SameTarget", DeliveryReason(DeliveryFailure::kSameTarget, "out/a.kif"),
                 "out/a.kif には同じ名前のページの棋譜を書き出し済みのため、上書きしません"},
        TextCase{"APageFailureAsTheCoreSaysIt",
                 FailureReason(FailureKind::kPageNotOpened, "a.html", "Is a directory"),
                 "ページ「a.html」を開けません: Is a directory"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// The command line's -o says the same in English outside a Japanese locale.
TEST(DeliveryFailureTextTest, EnglishSaysTheSameParts) {
  EXPECT_EQ(LinuxFailureText(DeliveryReason(DeliveryFailure::kRecordNotWritten, "out/a.kif",
                                            "Permission denied"),
                             MessageLanguage::kEnglish),
            "cannot write out/a.kif: Permission denied");
  // The same nested reason as in the table, so the order of the attempts and the colons and
  // semicolons between the parts are held equal in both languages.
  EXPECT_EQ(LinuxFailureText(EveryWayFailed(), MessageLanguage::kEnglish),
            "the record could not be put on the clipboard: wl-copy ended with exit status 1: "
            "Failed to connect to a Wayland server; display :0 refused the clipboard");
}

TEST(DeliveryFailureTextTest, EveryReasonSaysSomethingOfItsOwn) {
  for (const MessageLanguage language : {MessageLanguage::kEnglish, MessageLanguage::kJapanese}) {
    // Starts with the general text for kNotDelivered, so a delivery failure that said no more than
    // that would count as a repeat. The set is new for each language.
    std::set<std::string> seen{
        LinuxFailureText(FailureReason(FailureKind::kNotDelivered), language)};
    // The bounds take in each number from 1 up to but not including kEnd. A value added before
    // kEnd is therefore checked without touching this test, as long as the numbering has no gaps;
    // 0 is not covered.
    for (int failure = 1; failure < static_cast<int>(DeliveryFailure::kEnd); ++failure) {
      // The same subject goes into each reason, so two texts can differ only by their own wording
      // and not by the name they mention.
      const FailureReason reason = DeliveryReason(static_cast<DeliveryFailure>(failure), "x.kif");
      // The value put in must come back out, since callers tell failures apart by
      // DeliveryFailureOf and not by the text.
      EXPECT_EQ(DeliveryFailureOf(reason), static_cast<DeliveryFailure>(failure));
      const std::string text = LinuxFailureText(reason, language);
      EXPECT_EQ(text.find('\n'), std::string::npos) << failure;
      // insert reports false in `second` when the text is already there, which means two failures
      // read the same; the message prints the repeated text.
      EXPECT_TRUE(seen.insert(text).second) << text;
    }
  }
}

}  // namespace
}  // namespace fuzeki::linux_platform
