/*
 * Builds the one-line Japanese message for a failed run. FailureText picks a sentence by kind,
 * puts the line number before it and the detail after it, then calls itself for each failed
 * attempt and joins the results. Names and details pass through OneLine, so a line break inside
 * them cannot split the message.
 */
#include "platform/linux/failure_text.h"

#include <string_view>

namespace fuzeki::linux_platform {
namespace {

std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    // The cast matters where char is signed: bytes of UTF-8 Japanese text, 0xE3 for instance,
    // would be negative, compare below 0x20 and turn into blanks. As unsigned values they pass
    // unchanged.
    line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
  }
  return line;
}

}  // namespace

std::string FailureText(const FailureReason& reason) {
  const std::string subject = OneLine(reason.subject);
  const std::string code = std::to_string(reason.code);
  std::string text;
  switch (reason.kind) {
    case FailureKind::kUnexpected:
      text = "予期しないエラーが起きました";
      break;
    case FailureKind::kOutOfMemory:
      text = "メモリが足りません";
      break;
    case FailureKind::kPageNotOpened:
      text = "ページ「" + subject + "」を開けません";
      break;
    case FailureKind::kPageNotRead:
      text = "ページを読めません";
      break;
    case FailureKind::kNoMove:
      text = "ページに指し手が一つもありません";
      break;
    case FailureKind::kBadNumber:
      text = "数値として読めない文字列があります";
      break;
    case FailureKind::kBadPositionText:
      text = "局面の文字列が空か、途中で切れています";
      break;
    case FailureKind::kEmptyComment:
      text = "コメントの文字列が空です";
      break;
    case FailureKind::kNoDisplay:
      text =
          "クリップボードのあるディスプレイがありません (DISPLAY も WAYLAND_DISPLAY もありません)";
      break;
    case FailureKind::kNoClipboardTool:
      text = "クリップボードに書き込むプログラムが見つかりません (" + subject + ")";
      break;
    case FailureKind::kDisplayNotAnswering:
      // Without attempts the failure concerns the one display in `subject`; with attempts it sums
      // up several, and each names its own below.
      text = reason.attempts.empty() ? "ディスプレイ " + subject + " に接続できません"
                                     : "どのディスプレイにも接続できません";
      break;
    case FailureKind::kClipboardNotWritten:
      text = "クリップボードに棋譜を書き込めませんでした";
      break;
    case FailureKind::kToolNotStarted:
      text = subject + " を起動できません";
      break;
    case FailureKind::kToolFailed:
      text = subject + " が終了コード " + code + " で終わりました";
      break;
    case FailureKind::kToolKilled:
      text = subject + " がシグナル " + code + " で終わりました";
      break;
    case FailureKind::kToolTookNoInput:
      text = subject + " が棋譜を受け取りませんでした";
      break;
    case FailureKind::kToolTimedOut:
      text = subject + " が時間内にクリップボードを取りませんでした";
      break;
    case FailureKind::kRecordNotReadBack:
      text = subject + " で書いた棋譜をクリップボードから読み戻せませんでした";
      break;
  }
  if (reason.line != 0) {
    text = std::to_string(reason.line) + " 行目: " + text;
  }
  if (!reason.detail.empty()) {
    text += ": " + OneLine(reason.detail);
  }
  // How each way failed, in the order they were tried.
  for (std::size_t i = 0; i < reason.attempts.size(); ++i) {
    // Two attempts A and B give "sentence: A; B". An attempt's own line, detail and attempts are
    // included by the recursion.
    text += (i == 0 ? ": " : "; ") + FailureText(reason.attempts[i]);
  }
  return text;
}

}  // namespace fuzeki::linux_platform
