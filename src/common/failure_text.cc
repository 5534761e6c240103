/*
 * Turns a failure's reason into one line of UTF-8 for the user. FailureText picks a sentence
 * through SentenceOf, has Fill put the reason's subject and code into it, then sets the page line
 * in front and the detail and attempts behind. Names and messages from outside pass through
 * OneLine on the way in, while the sentences are copied as they stand. The sentence table is
 * indexed by the number of the FailureKind, so its rows must keep the enum's order.
 */
#include "common/failure_text.h"

#include <array>
#include <cstddef>

namespace fuzeki {
namespace {

// Row i says FailureKind i.
constexpr std::array<Sentence, static_cast<std::size_t>(FailureKind::kCount)> kSentences{{
    {"an unexpected error occurred", "予期しないエラーが発生しました"},
    {"out of memory", "メモリが不足しています"},
    {"give one page at a time ({code} files were given)",
     "ファイルは一度に一つだけ指定してください (指定されたファイルは {code} 個です)"},
    {"cannot open the page '{subject}'", "ページ「{subject}」を開けません"},
    {"cannot read the page", "ページを読み込めません"},
    {"the page holds no move", "ページに指し手が一つもありません"},
    {"a number on the page is not valid", "数値として読み取れない文字列があります"},
    {"a position text is empty or cut short", "局面の文字列が空か、途中で切れています"},
    {"a comment text is empty", "コメントの文字列が空です"},
    {"the page starts with a UTF-8 byte-order mark, but its text is Shift_JIS",
     "ページの先頭に UTF-8 の BOM がありますが、本文は Shift_JIS です"},
    {"the page saved as a single file (MHTML) is damaged or cut short",
     "1 つのファイル (MHTML) として保存されたページが壊れているか、途中で切れています"},
    {"the page saved as a web archive is damaged or cut short",
     "Web アーカイブとして保存されたページが壊れているか、途中で切れています"},
    {"the page was saved as a single file (MHTML), which keeps no script and so no move: "
     "save it again as \"Webpage, HTML Only\" or use the browser extension",
     "ページが 1 つのファイル (MHTML) として保存されていて、スクリプトが残らないため指し手が"
     "ありません。「ウェブページ、HTML のみ」で保存し直すか、ブラウザーの拡張機能を使って"
     "ください"},
    {"the record could not be put on the clipboard", "クリップボードに棋譜を書き込めませんでした"},
}};

const Sentence& SentenceOf(const FailureReason& reason, PlatformSentences platform) {
  // The platform's rows count from 1, so reason 2 reads platform[1]. Zero, a negative number or
  // one past the last row falls back to the general sentence.
  if (reason.kind == FailureKind::kNotDelivered && reason.platformReason > 0 &&
      static_cast<std::size_t>(reason.platformReason) <= platform.size()) {
    return platform[static_cast<std::size_t>(reason.platformReason) - 1];
  }
  // at() throws std::out_of_range for a kind that has no row, such as kCount.
  return kSentences.at(static_cast<std::size_t>(reason.kind));
}

// `words` with its placeholders filled in, in one pass: what is filled in is
// never read again.
std::string Fill(std::string_view words, const FailureReason& reason) {
  constexpr std::string_view kSubject = "{subject}";
  constexpr std::string_view kCode = "{code}";
  std::string text;
  while (!words.empty()) {
    if (words.starts_with(kSubject)) {
      text += OneLine(reason.subject);
      words.remove_prefix(kSubject.size());
    } else if (words.starts_with(kCode)) {
      text += std::to_string(reason.code);
      words.remove_prefix(kCode.size());
    } else {
      // The placeholders are ASCII, so a walk by byte cannot match one inside a UTF-8 character. A
      // brace that starts no placeholder is copied.
      text += words.front();
      words.remove_prefix(1);
    }
  }
  return text;
}

}  // namespace

std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
    // become blanks.
    line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
  }
  return line;
}

std::string FailureText(const FailureReason& reason, MessageLanguage language,
                        PlatformSentences platform) {
  const bool ja = language == MessageLanguage::kJapanese;
  const Sentence& sentence = SentenceOf(reason, platform);
  std::string text = Fill(ja ? sentence.japanese : sentence.english, reason);
  if (reason.line != 0) {
    text = ja ? std::to_string(reason.line) + " 行目: " + text
              : "line " + std::to_string(reason.line) + ": " + text;
  }
  if (!reason.detail.empty()) {
    text += ": " + OneLine(reason.detail);
  }
  // How each way failed, in the order they were tried.
  for (std::size_t i = 0; i < reason.attempts.size(); ++i) {
    // Each attempt is a whole reason and may hold attempts itself; two give "sentence: first;
    // second".
    text += (i == 0 ? ": " : "; ") + FailureText(reason.attempts[i], language, platform);
  }
  return text;
}

}  // namespace fuzeki
