#include "platform/linux/failure/delivery_failure.h"

#include <array>
#include <cstddef>
#include <utility>

namespace fuzeki::linux_platform {
namespace {

// Row i says DeliveryFailure i + 1.
constexpr std::array<Sentence, static_cast<std::size_t>(DeliveryFailure::kEnd) - 1> kSentences{{
    {"no display with a clipboard (neither DISPLAY nor WAYLAND_DISPLAY is set)",
     "クリップボードを使えるディスプレイがありません (DISPLAY も WAYLAND_DISPLAY "
     "も設定されていません)"},
    {"no program to write the clipboard was found ({subject})",
     "クリップボードに書き込むプログラムが見つかりません ({subject})"},
    {"cannot connect to display {subject}", "ディスプレイ {subject} に接続できません"},
    {"no display can be reached", "どのディスプレイにも接続できません"},
    {"the clipboard's present content could not be read, so it was not written",
     "クリップボードの現在の内容を読み取れないため、書き込みを中止しました"},
    {"the clipboard's previous content could not be put back",
     "クリップボードを元の内容に戻せませんでした"},
    {"display {subject} refused the clipboard",
     "ディスプレイ {subject} でクリップボードの所有権を取得できませんでした"},
    {"cannot start the process that serves the clipboard",
     "クリップボードを提供するプロセスを起動できません"},
    {"cannot start {subject}", "{subject} を起動できません"},
    {"{subject} ended with exit status {code}", "{subject} が終了コード {code} で終了しました"},
    {"{subject} was ended by signal {code}", "{subject} がシグナル {code} で終了しました"},
    {"{subject} did not take the record", "{subject} が棋譜を最後まで読み込みませんでした"},
    {"{subject} did not take the clipboard in time",
     "{subject} が時間内にクリップボードを取得しませんでした"},
    {"{subject} did not finish in time", "{subject} が時間内に終了しませんでした"},
    {"the record written with {subject} could not be read back",
     "{subject} で書き込んだ棋譜をクリップボードから正しく読み出せませんでした"},
    {"cannot write {subject}", "{subject} に書き込めません"},
    {"cannot create a file in folder {subject}", "フォルダー {subject} にファイルを作成できません"},
    {"{subject} belongs to an earlier page of the same name and is not written over",
     "{subject} には同じ名前のページの棋譜を書き出し済みのため、上書きしません"},
    {"{subject} is the page the record is made from and is not written over",
     "{subject} は入力のページと同じファイルのため、上書きしません"},
}};

}  // namespace

FailureReason DeliveryReason(DeliveryFailure failure, std::string subject, std::string detail,
                             int code) {
  FailureReason reason(FailureKind::kNotDelivered, std::move(subject), std::move(detail));
  reason.platformReason = static_cast<int>(failure);
  reason.code = code;
  return reason;
}

std::optional<DeliveryFailure> DeliveryFailureOf(const FailureReason& reason) {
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
