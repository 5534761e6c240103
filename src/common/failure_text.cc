#include "common/failure_text.h"

#include <string_view>

namespace fuzeki {
namespace {

std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
  }
  return line;
}

}  // namespace

std::string FailureText(const FailureReason& reason, MessageLanguage language) {
  const bool ja = language == MessageLanguage::kJapanese;
  const std::string subject = OneLine(reason.subject);
  const std::string code = std::to_string(reason.code);
  std::string text;
  switch (reason.kind) {
    case FailureKind::kUnexpected:
      text = ja ? "予期しないエラーが起きました" : "an unexpected error occurred";
      break;
    case FailureKind::kOutOfMemory:
      text = ja ? "メモリが足りません" : "out of memory";
      break;
    case FailureKind::kPageNotOpened:
      text =
          ja ? "ページ「" + subject + "」を開けません" : "cannot open the page '" + subject + "'";
      break;
    case FailureKind::kPageNotRead:
      text = ja ? "ページを読めません" : "cannot read the page";
      break;
    case FailureKind::kNoMove:
      text = ja ? "ページに指し手が一つもありません" : "the page holds no move";
      break;
    case FailureKind::kBadNumber:
      text = ja ? "数値として読めない文字列があります" : "a number on the page is not valid";
      break;
    case FailureKind::kBadPositionText:
      text =
          ja ? "局面の文字列が空か、途中で切れています" : "a position text is empty or cut short";
      break;
    case FailureKind::kEmptyComment:
      text = ja ? "コメントの文字列が空です" : "a comment text is empty";
      break;
    case FailureKind::kNoDisplay:
      text = ja ? "クリップボードのあるディスプレイがありません (DISPLAY も WAYLAND_DISPLAY "
                  "もありません)"
                : "no display with a clipboard (neither DISPLAY nor WAYLAND_DISPLAY is set)";
      break;
    case FailureKind::kNoClipboardTool:
      text = ja ? "クリップボードに書き込むプログラムが見つかりません (" + subject + ")"
                : "no program to write the clipboard was found (" + subject + ")";
      break;
    case FailureKind::kDisplayNotAnswering:
      if (reason.attempts.empty()) {
        text = ja ? "ディスプレイ " + subject + " に接続できません"
                  : "cannot connect to display " + subject;
      } else {
        text = ja ? "どのディスプレイにも接続できません" : "no display can be reached";
      }
      break;
    case FailureKind::kClipboardNotWritten:
      text = ja ? "クリップボードに棋譜を書き込めませんでした"
                : "the record could not be put on the clipboard";
      break;
    case FailureKind::kSelectionRefused:
      text = ja ? "ディスプレイ " + subject + " がクリップボードを渡しませんでした"
                : "display " + subject + " refused the clipboard";
      break;
    case FailureKind::kSelectionNotServed:
      text = ja ? "クリップボードを受け持つプロセスを起動できません"
                : "cannot start the process that serves the clipboard";
      break;
    case FailureKind::kClipboardNotKept:
      text = ja ? "クリップボードの今の内容を読めないため、書き込みませんでした"
                : "the clipboard's present content could not be read, so it was not written";
      break;
    case FailureKind::kClipboardNotRestored:
      text = ja ? "クリップボードの元の内容を戻せませんでした"
                : "the clipboard's previous content could not be put back";
      break;
    case FailureKind::kToolNotStarted:
      text = ja ? subject + " を起動できません" : "cannot start " + subject;
      break;
    case FailureKind::kToolFailed:
      text = ja ? subject + " が終了コード " + code + " で終わりました"
                : subject + " ended with exit status " + code;
      break;
    case FailureKind::kToolKilled:
      text = ja ? subject + " がシグナル " + code + " で終わりました"
                : subject + " was ended by signal " + code;
      break;
    case FailureKind::kToolTookNoInput:
      text = ja ? subject + " が棋譜を受け取りませんでした" : subject + " did not take the record";
      break;
    case FailureKind::kToolTimedOut:
      text = ja ? subject + " が時間内にクリップボードを取りませんでした"
                : subject + " did not take the clipboard in time";
      break;
    case FailureKind::kToolNotFinished:
      text = ja ? subject + " が時間内に終わりませんでした" : subject + " did not finish in time";
      break;
    case FailureKind::kRecordNotReadBack:
      text = ja ? subject + " で書いた棋譜をクリップボードから読み戻せませんでした"
                : "the record written with " + subject + " could not be read back";
      break;
    case FailureKind::kRecordNotWritten:
      text = ja ? subject + " に書き込めません" : "cannot write " + subject;
      break;
    case FailureKind::kSameTarget:
      text = ja ? subject + " は同じ名前の前のページが書き出すため、上書きしません"
                : subject +
                      " belongs to an earlier page of the same name and is not written "
                      "over";
      break;
  }
  if (reason.line != 0) {
    text = ja ? std::to_string(reason.line) + " 行目: " + text
              : "line " + std::to_string(reason.line) + ": " + text;
  }
  if (!reason.detail.empty()) {
    text += ": " + OneLine(reason.detail);
  }
  // How each way failed, in the order they were tried.
  for (std::size_t i = 0; i < reason.attempts.size(); ++i) {
    text += (i == 0 ? ": " : "; ") + FailureText(reason.attempts[i], language);
  }
  return text;
}

}  // namespace fuzeki
