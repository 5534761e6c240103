/*
 * Turns the Linux program's reasons for a failed delivery into the general FailureReason and back,
 * and supplies their English and Japanese sentences. DeliveryReason stores the enumerator as a
 * plain number in platformReason, and DeliveryFailureOf reads it back after checking the kind and
 * the range. LinuxFailureText hands the reason to FailureText together with a sentence table
 * indexed by that number minus one. The table is built and checked during compilation, so it
 * cannot drift from the order of the enum.
 */
#include "platform/linux/failure/delivery_failure.h"

#include <array>
#include <cstddef>
#include <utility>

namespace fuzeki::linux_platform {
namespace {

// Each reason's sentence, keyed by the reason.
struct Row {
  DeliveryFailure failure;
  Sentence sentence;
};
// A new reason needs its row at the same place as its enumerator, before kEnd. {subject} and
// {code} stand for the fields of the same name that DeliveryReason sets.
constexpr Row kRows[] = {
    {DeliveryFailure::kNoDisplay,
     {"no display with a clipboard (neither DISPLAY nor WAYLAND_DISPLAY is set); "
      "-o - or -o FILE writes the record instead",
      "クリップボードを使えるディスプレイがありません (DISPLAY も WAYLAND_DISPLAY "
      "も設定されていません)。-o - か -o ファイル で棋譜を書き出せます"}},
    {DeliveryFailure::kNoClipboardTool,
     {"no program to write the clipboard was found ({subject})",
      "クリップボードに書き込むプログラムが見つかりません ({subject})"}},
    {DeliveryFailure::kDisplayNotAnswering,
     {"cannot connect to display {subject}", "ディスプレイ {subject} に接続できません"}},
    {DeliveryFailure::kNoDisplayAnswers,
     {"no display can be reached", "どのディスプレイにも接続できません"}},
    {DeliveryFailure::kClipboardNotKept,
     {"the clipboard's present content could not be read, so it was not written",
      "クリップボードの現在の内容を読み取れないため、書き込みを中止しました"}},
    {DeliveryFailure::kClipboardNotRestored,
     {"the clipboard's previous content could not be put back",
      "クリップボードを元の内容に戻せませんでした"}},
    {DeliveryFailure::kSelectionRefused,
     {"display {subject} refused the clipboard",
      "ディスプレイ {subject} でクリップボードの所有権を取得できませんでした"}},
    {DeliveryFailure::kSelectionNotServed,
     {"cannot start the process that serves the clipboard",
      "クリップボードを提供するプロセスを起動できません"}},
    {DeliveryFailure::kDisplaySilent,
     {"display {subject} did not answer in time",
      "ディスプレイ {subject} が時間内に応答しませんでした"}},
    {DeliveryFailure::kTakingUnanswered,
     {"display {subject} did not answer in time while the clipboard was being taken",
      "クリップボードの所有権を取得している間にディスプレイ {subject} "
      "が時間内に応答しませんでした"}},
    {DeliveryFailure::kDisplayGone,
     {"display {subject} went away", "ディスプレイ {subject} との接続が切れました"}},
    {DeliveryFailure::kToolNotStarted, {"cannot start {subject}", "{subject} を起動できません"}},
    {DeliveryFailure::kToolFailed,
     {"{subject} ended with exit status {code}", "{subject} が終了コード {code} で終了しました"}},
    {DeliveryFailure::kToolKilled,
     {"{subject} was ended by signal {code}", "{subject} がシグナル {code} で終了しました"}},
    {DeliveryFailure::kToolTookNoInput,
     {"{subject} did not take the record", "{subject} が棋譜を最後まで読み込みませんでした"}},
    {DeliveryFailure::kToolTimedOut,
     {"{subject} did not take the clipboard in time",
      "{subject} が時間内にクリップボードを取得しませんでした"}},
    {DeliveryFailure::kToolNotFinished,
     {"{subject} did not finish in time", "{subject} が時間内に終了しませんでした"}},
    {DeliveryFailure::kRecordNotWritten, {"cannot write {subject}", "{subject} に書き込めません"}},
    {DeliveryFailure::kFolderNotWritten,
     {"cannot create a file in folder {subject}",
      "フォルダー {subject} にファイルを作成できません"}},
    {DeliveryFailure::kSameTarget,
     {"{subject} belongs to an earlier page of the same name and is not written over",
      "{subject} には同じ名前のページの棋譜を書き出し済みのため、上書きしません"}},
    {DeliveryFailure::kTargetIsPage,
     {"{subject} is the page the record is made from and is not written over",
      "{subject} は入力のページと同じファイルのため、上書きしません"}},
};

// The reasons count up from 1 without gaps, so the last one equals their number: kEnd is 22 here,
// which gives 21. An enumerator given a value of its own would break this.
constexpr std::size_t kReasons = static_cast<std::size_t>(DeliveryFailure::kEnd) - 1;

// Handed on as FailureText takes them: row i says DeliveryFailure i + 1.
constexpr std::array<Sentence, kReasons> kSentences = [] {
  // Catches a missing or surplus row before the loop below indexes kRows up to kReasons.
  static_assert(std::size(kRows) == kReasons, "one row a reason");
  std::array<Sentence, kReasons> sentences{};
  for (std::size_t i = 0; i < kReasons; ++i) {
    // The row's key is compared with its place: with the rows of kToolFailed (13) and kToolKilled
    // (14) swapped, i = 12 would find 14 instead of 13.
    if (static_cast<std::size_t>(kRows[i].failure) != i + 1) {
      throw "the rows are not in the order of DeliveryFailure";  // fails the compilation
    }
    sentences[i] = kRows[i].sentence;
  }
  return sentences;
}();

}  // namespace

FailureReason DeliveryReason(DeliveryFailure failure, std::string subject, std::string detail,
                             int code) {
  FailureReason reason(FailureKind::kNotDelivered, std::move(subject), std::move(detail));
  // Kept as the enumerator's own value, from 1 up, which is what DeliveryFailureOf expects; kEnd
  // must not be passed, as it has no sentence.
  reason.platformReason = static_cast<int>(failure);
  reason.code = code;
  return reason;
}

std::optional<DeliveryFailure> DeliveryFailureOf(const FailureReason& reason) {
  // The number is looked at only for kNotDelivered. 0 and below, and kEnd and above, give nullopt,
  // so the cast below yields only enumerators that have a row.
  if (reason.kind != FailureKind::kNotDelivered || reason.platformReason < 1 ||
      reason.platformReason >= static_cast<int>(DeliveryFailure::kEnd)) {
    return std::nullopt;
  }
  return static_cast<DeliveryFailure>(reason.platformReason);
}

std::string LinuxFailureText(const FailureReason& reason, MessageLanguage language) {
  return FailureText(reason, language, kSentences);
}

}  // namespace fuzeki::linux_platform
