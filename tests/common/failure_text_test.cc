/*
 * Checks the sentences FailureText makes of a FailureReason, in Japanese and in English. A table
 * compares whole Japanese texts for the program's own kinds, while later tests also hand over a
 * platform's sentences and follow a failed delivery and its attempts through them. Small helpers
 * build the reasons. The last test walks the FailureKind values from 0 up to kCount, to catch a
 * kind with no text or with another's.
 */
#include "common/failure_text.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace fuzeki {
namespace {

// A line of 0 means no place in the page: the text then starts without a line number, while 12
// puts "12 行目: " in front.
FailureReason Reason(FailureKind kind, std::string subject = {}, std::string detail = {},
                     std::uint64_t line = 0) {
  FailureReason reason(kind, std::move(subject), std::move(detail));
  reason.line = line;
  return reason;
}

// The number of files given travels in the reason's code, so a count of 2 shows up in the
// sentence; the NoPage case leaves code alone and expects 0.
FailureReason PagesGiven(int count) {
  FailureReason reason(FailureKind::kNotOnePage);
  reason.code = count;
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

// The names become part of the test names, so they must differ and keep to ASCII letters, digits
// and underscores. In the last case one blank replaces one control byte: CR, LF and ESC after
// "bad" give three blanks, and the printable "[31m" behind them stays.
INSTANTIATE_TEST_SUITE_P(
    Table, FailureTextTest,
    ::testing::Values(
        TextCase{"NoPage", Reason(FailureKind::kNotOnePage),
                 "ファイルは一度に一つだけ指定してください (指定されたファイルは 0 個です)"},
        TextCase{"TwoPages", PagesGiven(2),
                 "ファイルは一度に一つだけ指定してください (指定されたファイルは 2 個です)"},
        TextCase{"PageNotOpened",
                 Reason(FailureKind::kPageNotOpened, "棋譜.html", "No such file or directory"),
                 "ページ「棋譜.html」を開けません: No such file or directory"},
        TextCase{"ReadError", Reason(FailureKind::kPageNotRead, "", "Input/output error", 12),
                 "12 行目: ページを読み込めません: Input/output error"},
        TextCase{"NoMove", Reason(FailureKind::kNoMove), "ページに指し手が一つもありません"},
        TextCase{"CutShortPosition", Reason(FailureKind::kBadPositionText, "", "", 240),
                 "240 行目: 局面の文字列が空か、途中で切れています"},
        TextCase{"BadNumber", Reason(FailureKind::kBadNumber, "", "", 7),
                 "7 行目: 数値として読み取れない文字列があります"},
        TextCase{"EmptyComment", Reason(FailureKind::kEmptyComment, "", "", 3),
                 "3 行目: コメントの文字列が空です"},
        TextCase{"Cp932AfterMark", Reason(FailureKind::kCp932AfterMark, "", "", 5),
                 "5 行目: ページの先頭に UTF-8 の BOM がありますが、本文は Shift_JIS です"},
        TextCase{"NotDelivered", Reason(FailureKind::kNotDelivered, "", "the clipboard stays busy"),
                 "クリップボードに棋譜を書き込めませんでした: the clipboard stays busy"},
        TextCase{"OutOfMemory", Reason(FailureKind::kOutOfMemory), "メモリが不足しています"},
        TextCase{"Unexpected", Reason(FailureKind::kUnexpected, "", "conversion failed"),
                 "予期しないエラーが発生しました: conversion failed"},
        TextCase{"ControlBytesBecomeBlanks",
                 Reason(FailureKind::kPageNotOpened, "a\nb.html", "bad\r\n\x1B[31m"),
                 "ページ「a b.html」を開けません: bad   [31m"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(FailureTextTest, EnglishSaysTheSameParts) {
  EXPECT_EQ(
      FailureText(Reason(FailureKind::kBadPositionText, "", "", 240), MessageLanguage::kEnglish),
      "line 240: a position text is empty or cut short");
  EXPECT_EQ(FailureText(Reason(FailureKind::kPageNotOpened, "a.html", "Permission denied"),
                        MessageLanguage::kEnglish),
            "cannot open the page 'a.html': Permission denied");
}

// A platform's own reasons for a failed delivery, said in its sentences.
constexpr std::array<Sentence, 2> kPlatformSentences{{
    {"{subject} ended with {code}", "{subject} が {code} で終了しました"},
    {"no way to deliver", "届ける方法がありません"},
}};

// platformReason counts from 1 in the order of kPlatformSentences: 1 picks the sentence with
// {subject} and {code}, 2 the one without placeholders.
FailureReason PlatformReason(int platformReason, std::string subject = {}, int code = 0) {
  FailureReason reason(FailureKind::kNotDelivered, std::move(subject));
  reason.platformReason = platformReason;
  reason.code = code;
  return reason;
}

// The reason's own sentence comes first, then a colon and the attempts in their order, parted by
// semicolons. The tab in a subject becomes a blank here too.
TEST(FailureTextTest, APlatformSaysItsOwnReasonsAndAttempts) {
  FailureReason reason = PlatformReason(2);
  reason.attempts = {PlatformReason(1, "tool", 3), PlatformReason(1, "other\ttool", -1)};
  EXPECT_EQ(FailureText(reason, MessageLanguage::kEnglish, kPlatformSentences),
            "no way to deliver: tool ended with 3; other tool ended with -1");
  EXPECT_EQ(FailureText(reason, MessageLanguage::kJapanese, kPlatformSentences),
            "届ける方法がありません: tool が 3 で終了しました; other tool が -1 で終了しました");
}

// Text already filled in must not be searched for placeholders again: doing so would turn this
// subject into "5 ended with 5".
TEST(FailureTextTest, APlaceholderInASubjectIsNotFilledIn) {
  EXPECT_EQ(
      FailureText(PlatformReason(1, "{code}", 5), MessageLanguage::kEnglish, kPlatformSentences),
      "{code} ended with 5");
}

// Without the platform's sentences, or with a reason it has no sentence for,
// a failed delivery is said in the program's own words.
TEST(FailureTextTest, AReasonWithoutASentenceSaysTheRecordWasNotDelivered) {
  const std::string plain = "the record could not be put on the clipboard";
  EXPECT_EQ(FailureText(PlatformReason(1, "tool"), MessageLanguage::kEnglish), plain);
  // One past the two sentences, so the upper end has to be checked.
  EXPECT_EQ(FailureText(PlatformReason(3), MessageLanguage::kEnglish, kPlatformSentences), plain);
  // 0 lies below the first sentence; less one, it would be no valid index.
  EXPECT_EQ(FailureText(PlatformReason(0), MessageLanguage::kEnglish, kPlatformSentences), plain);
}

// The cast needs kinds numbered without gaps from 0. The set starts afresh for each language, so a
// text has to be unique only within its own.
TEST(FailureTextTest, EveryKindSaysSomethingOfItsOwn) {
  for (const MessageLanguage language : {MessageLanguage::kEnglish, MessageLanguage::kJapanese}) {
    std::set<std::string> seen;
    for (int kind = 0; kind < static_cast<int>(FailureKind::kCount); ++kind) {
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
