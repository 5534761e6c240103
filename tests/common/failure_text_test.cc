#include "common/failure_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace fuzeki {
namespace {

FailureReason Reason(FailureKind kind, std::string subject = {}, std::string detail = {},
                     int code = 0, std::uint64_t line = 0) {
  FailureReason reason(kind, std::move(subject), std::move(detail));
  reason.code = code;
  reason.line = line;
  return reason;
}

struct TextCase {
  const char* name;
  FailureReason reason;
  std::string text;
};

class FailureTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(FailureTextTest, SaysWhyInOneLine) {
  EXPECT_EQ(FailureText(GetParam().reason, MessageLanguage::kJapanese), GetParam().text);
}

FailureReason AllToolsFailed() {
  FailureReason reason(FailureKind::kClipboardNotWritten);
  reason.attempts = {
      Reason(FailureKind::kToolFailed, "wl-copy", "Failed to connect to a Wayland server", 1),
      Reason(FailureKind::kToolTimedOut, "xclip"), Reason(FailureKind::kToolKilled, "xsel", "", 9)};
  return reason;
}

// What the clipboard held could not be read, so nothing was written.
FailureReason NotKept() {
  FailureReason reason(FailureKind::kClipboardNotKept);
  reason.attempts = {Reason(FailureKind::kToolNotFinished, "wl-paste")};
  return reason;
}

// The hand-over failed half-way, and the old content could not be put back.
FailureReason NotRestored() {
  FailureReason restore(FailureKind::kClipboardNotRestored);
  restore.attempts = {Reason(FailureKind::kToolFailed, "wl-copy", "no seat", 1)};
  FailureReason reason = Reason(FailureKind::kToolKilled, "wl-copy", "", 9);
  reason.attempts = {restore};
  return reason;
}

FailureReason NoDisplayAnswers() {
  FailureReason reason(FailureKind::kDisplayNotAnswering);
  reason.attempts = {Reason(FailureKind::kDisplayNotAnswering, "wayland-1", "Connection refused"),
                     Reason(FailureKind::kDisplayNotAnswering, ":0", "No protocol specified")};
  return reason;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureTextTest,
    ::testing::Values(
        TextCase{"PageNotOpened",
                 Reason(FailureKind::kPageNotOpened, "棋譜.html", "No such file or directory"),
                 "ページ「棋譜.html」を開けません: No such file or directory"},
        TextCase{"ReadError", Reason(FailureKind::kPageNotRead, "", "Input/output error", 0, 12),
                 "12 行目: ページを読めません: Input/output error"},
        TextCase{"NoMove", Reason(FailureKind::kNoMove), "ページに指し手が一つもありません"},
        TextCase{"CutShortPosition", Reason(FailureKind::kBadPositionText, "", "", 0, 240),
                 "240 行目: 局面の文字列が空か、途中で切れています"},
        TextCase{"BadNumber", Reason(FailureKind::kBadNumber, "", "", 0, 7),
                 "7 行目: 数値として読めない文字列があります"},
        TextCase{"EmptyComment", Reason(FailureKind::kEmptyComment, "", "", 0, 3),
                 "3 行目: コメントの文字列が空です"},
        TextCase{"NoDisplay", Reason(FailureKind::kNoDisplay),
                 "クリップボードのあるディスプレイがありません (DISPLAY も WAYLAND_DISPLAY "
                 "もありません)"},
        TextCase{"NoTool", Reason(FailureKind::kNoClipboardTool, "xclip, xsel"),
                 "クリップボードに書き込むプログラムが見つかりません (xclip, xsel)"},
        TextCase{"DisplayNotAnswering",
                 Reason(FailureKind::kDisplayNotAnswering, ":1", "connect: Connection refused"),
                 "ディスプレイ :1 に接続できません: connect: Connection refused"},
        TextCase{"NoDisplayAnswers", NoDisplayAnswers(),
                 "どのディスプレイにも接続できません: ディスプレイ wayland-1 に接続できません: "
                 "Connection refused; ディスプレイ :0 に接続できません: No protocol specified"},
        TextCase{"EveryToolFailed", AllToolsFailed(),
                 "クリップボードに棋譜を書き込めませんでした: wl-copy が終了コード 1 "
                 "で終わりました: Failed to connect to a Wayland server; xclip "
                 "が時間内にクリップボードを取りませんでした; xsel がシグナル 9 で終わりました"},
        TextCase{"SelectionRefused", Reason(FailureKind::kSelectionRefused, ":0"),
                 "ディスプレイ :0 がクリップボードを渡しませんでした"},
        TextCase{"SelectionNotServed",
                 Reason(FailureKind::kSelectionNotServed, "", "Resource temporarily unavailable"),
                 "クリップボードを受け持つプロセスを起動できません: Resource temporarily "
                 "unavailable"},
        TextCase{"NotStarted", Reason(FailureKind::kToolNotStarted, "xsel", "Permission denied"),
                 "xsel を起動できません: Permission denied"},
        TextCase{"TookNoInput", Reason(FailureKind::kToolTookNoInput, "xclip"),
                 "xclip が棋譜を受け取りませんでした"},
        TextCase{"NotReadBack", Reason(FailureKind::kRecordNotReadBack, "wl-copy", "No selection"),
                 "wl-copy で書いた棋譜をクリップボードから読み戻せませんでした: No selection"},
        TextCase{"NotKept", NotKept(),
                 "クリップボードの今の内容を読めないため、書き込みませんでした: wl-paste "
                 "が時間内に終わりませんでした"},
        TextCase{"NotRestored", NotRestored(),
                 "wl-copy がシグナル 9 で終わりました: クリップボードの元の内容を戻せませんでした: "
                 "wl-copy が終了コード 1 で終わりました: no seat"},
        TextCase{"ClipboardOfAnotherSystem",
                 Reason(FailureKind::kClipboardNotWritten, "", "the clipboard stays busy"),
                 "クリップボードに棋譜を書き込めませんでした: the clipboard stays busy"},
        TextCase{"OutOfMemory", Reason(FailureKind::kOutOfMemory), "メモリが足りません"},
        TextCase{"Unexpected", Reason(FailureKind::kUnexpected, "", "iconv failed"),
                 "予期しないエラーが起きました: iconv failed"},
        TextCase{"ControlBytesBecomeBlanks",
                 Reason(FailureKind::kPageNotOpened, "a\nb.html", "bad\r\n\x1B[31m"),
                 "ページ「a b.html」を開けません: bad   [31m"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// The command line's -o says the same in English outside a Japanese locale.
TEST(FailureTextTest, EnglishSaysTheSameParts) {
  EXPECT_EQ(
      FailureText(Reason(FailureKind::kBadPositionText, "", "", 0, 240), MessageLanguage::kEnglish),
      "line 240: a position text is empty or cut short");
  EXPECT_EQ(FailureText(Reason(FailureKind::kRecordNotWritten, "out/a.kif", "Permission denied"),
                        MessageLanguage::kEnglish),
            "cannot write out/a.kif: Permission denied");
  EXPECT_EQ(FailureText(Reason(FailureKind::kRecordNotWritten, "out/a.kif", "Permission denied"),
                        MessageLanguage::kJapanese),
            "out/a.kif に書き込めません: Permission denied");
}

TEST(FailureTextTest, EveryKindSaysSomethingOfItsOwn) {
  for (const MessageLanguage language : {MessageLanguage::kEnglish, MessageLanguage::kJapanese}) {
    std::set<std::string> seen;
    for (int kind = 0; kind <= static_cast<int>(FailureKind::kSameTarget); ++kind) {
      const std::string text =
          FailureText(Reason(static_cast<FailureKind>(kind), "x.kif"), language);
      EXPECT_FALSE(text.empty()) << kind;
      EXPECT_EQ(text.find('\n'), std::string::npos) << kind;
      EXPECT_TRUE(seen.insert(text).second) << text;
    }
  }
}

}  // namespace
}  // namespace fuzeki
