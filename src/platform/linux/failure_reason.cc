/*
 * Turns the exception that ended a page into a reason, and a reason into one sentence for the
 * user. ReasonOfFailure rethrows the exception to learn its type and picks kind, subject and
 * detail from it; RenderReason words the kind in the chosen language and appends the detail. The
 * two share no state, so a FailureReason can also be filled in by hand, as kSameTarget must be:
 * ReasonOfFailure does not return it.
 */
#include "platform/linux/failure_reason.h"

#include <cstring>
#include <new>

#include "common/errors.h"
#include "platform/linux/record_output.h"

namespace fuzeki::linux_platform {
namespace {

// An opening failure's message names the page, which the line names already:
// "cannot open 'PAGE': No such file or directory" keeps the system's part.
std::string SystemPart(const std::string& message) {
  // The last match is taken, so a page name that itself contains "': " does not cut the message
  // too early. The 3 skips the quote, the colon and the blank.
  const std::size_t end = message.rfind("': ");
  return end == std::string::npos ? message : message.substr(end + 3);
}

}  // namespace

FailureReason ReasonOfFailure(std::exception_ptr failure, bool opening) {
  if (!failure) {
    return {opening ? ReasonKind::kCannotOpen : ReasonKind::kOther, "", ""};
  }
  try {
    // An exception_ptr cannot be inspected directly, so it is thrown again and sorted by the
    // handlers. Failed output and lack of memory keep their own kind even while opening; bad_alloc
    // must stand before its base std::exception, or its handler would not be reached.
    std::rethrow_exception(failure);
  } catch (const EOutputError& e) {
    return {ReasonKind::kCannotWrite, e.target(), std::strerror(e.error())};
  } catch (const std::bad_alloc&) {
    return {ReasonKind::kOutOfMemory, "", ""};
  } catch (const std::exception& e) {
    const std::string message = e.what();
    // While opening, the exact type no longer matters, so this test comes before the casts.
    if (opening) {
      return {ReasonKind::kCannotOpen, "", SystemPart(message)};
    }
    if (dynamic_cast<const EAbort*>(&e) != nullptr) {
      return {ReasonKind::kNoMove, "", ""};
    }
    if (dynamic_cast<const ECommentError*>(&e) != nullptr) {
      return {ReasonKind::kEmptyComment, "", ""};
    }
    if (dynamic_cast<const EInOutError*>(&e) != nullptr) {
      return {ReasonKind::kCannotRead, "", message};
    }
    if (dynamic_cast<const EConvertError*>(&e) != nullptr) {
      return {ReasonKind::kBadNumber, "", message};
    }
    if (dynamic_cast<const EPositionError*>(&e) != nullptr) {
      return {ReasonKind::kBadPosition, "", message};
    }
    return {ReasonKind::kOther, "", message};
  } catch (...) {
  }
  // Reached by exceptions not derived from std::exception, which offer no message to show.
  return {opening ? ReasonKind::kCannotOpen : ReasonKind::kOther, "", ""};
}

std::string RenderReason(const FailureReason& reason, MessageLanguage language) {
  const bool ja = language == MessageLanguage::kJapanese;
  std::string text;
  // Without a default, a new ReasonKind needs its case here, or the sentence would stay empty.
  switch (reason.kind) {
    case ReasonKind::kCannotOpen:
      text = ja ? "ページを開けません" : "cannot open the page";
      break;
    case ReasonKind::kCannotRead:
      text = ja ? "ページを読めません" : "cannot read the page";
      break;
    case ReasonKind::kNoMove:
      text = ja ? "ページに指し手がありません" : "the page holds no move";
      break;
    case ReasonKind::kBadNumber:
      text = ja ? "ページの数値が正しくありません" : "a number on the page is not valid";
      break;
    case ReasonKind::kBadPosition:
      text = ja ? "ページの局面が読めません" : "a position on the page cannot be read";
      break;
    case ReasonKind::kEmptyComment:
      text = ja ? "ページに空のコメントがあります" : "a comment on the page is empty";
      break;
    case ReasonKind::kCannotWrite:
      text = ja ? reason.subject + " に書き込めません" : "cannot write " + reason.subject;
      break;
    case ReasonKind::kSameTarget:
      text = ja ? reason.subject + " は同じ名前の前のページが書き出すため、上書きしません"
                : reason.subject +
                      " belongs to an earlier page of the same name and is not "
                      "written over";
      break;
    case ReasonKind::kOutOfMemory:
      text = ja ? "メモリが足りません" : "out of memory";
      break;
    case ReasonKind::kOther:
      text = ja ? "正しく処理できませんでした" : "the page could not be converted";
      break;
  }
  // With subject "a.kif" and detail "No space left on device" this gives "cannot write a.kif: No
  // space left on device".
  if (!reason.detail.empty()) {
    text += ": ";
    text += reason.detail;
  }
  return text;
}

}  // namespace fuzeki::linux_platform
