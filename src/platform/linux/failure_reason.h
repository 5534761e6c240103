// Why a page failed, said to the user in the message language: the line
// "fuzeki: PAGE: REASON" that the command line's -o prints instead of the
// failure box.
#pragma once

#include <exception>
#include <string>

#include "platform/linux/command_line.h"

namespace fuzeki::linux_platform {

enum class ReasonKind {
  kCannotOpen,    // the page cannot be opened
  kCannotRead,    // reading or closing the page failed
  kNoMove,        // the page holds no move
  kBadNumber,     // a number on the page is not an integer
  kBadPosition,   // a position text cannot be decoded
  kEmptyComment,  // a comment text is empty
  kCannotWrite,   // the record cannot be written (subject: the target)
  kSameTarget,    // an earlier page of the run has the same target (subject)
  kOutOfMemory,
  kOther,
};

struct FailureReason {
  ReasonKind kind = ReasonKind::kOther;
  std::string subject;  // the file concerned, where the kind names one
  std::string detail;   // the system's own message, appended as it comes
};

// The reason of the failure being handled when the failure box comes up.
// `opening` tells the box for a page that cannot be opened from the failure
// report. The run's failures carry only a developer's message, so the kind
// is taken from the exception's type and the detail from its message.
FailureReason ReasonOfFailure(std::exception_ptr failure, bool opening);

// The reason as one sentence, in English or Japanese; never empty.
std::string RenderReason(const FailureReason& reason, MessageLanguage language);

}  // namespace fuzeki::linux_platform
