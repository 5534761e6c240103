// Why the Linux program could not deliver the record: its own reasons for a
// failed delivery, and the sentences that say them.
#pragma once

#include <optional>
#include <string>

#include "common/errors.h"
#include "common/failure_text.h"

namespace fuzeki::linux_platform {

enum class DeliveryFailure {
  // The clipboard.
  kNoDisplay = 1,         // no display to reach a clipboard through
  kNoClipboardTool,       // no program that writes the clipboard of a display that is set
  kDisplayNotAnswering,   // `subject` the display
  kNoDisplayAnswers,      // `attempts` says how each display failed
  kClipboardNotKept,      // what the clipboard held could not be read (`attempts`: how), so
                          // it was not written
  kClipboardNotRestored,  // what the clipboard held could not be put back (`attempts`: how)
  kSelectionRefused,      // the X11 display `subject` gave the clipboard to another client
  kSelectionNotServed,    // the process to serve the clipboard could not be started
  kDisplaySilent,         // the display `subject`, connected, did not answer in time
  kTakingUnanswered,      // the X11 display `subject` did not say in time whether the
                          // clipboard was ours
  kDisplayGone,           // the connection to the display `subject` broke
  // How one way of writing the clipboard failed (only in `attempts`, whose
  // `subject` is the program).
  kToolNotStarted,   // it could not be started
  kToolFailed,       // it ended with exit status `code`
  kToolKilled,       // it was ended by signal `code`
  kToolTookNoInput,  // it did not read the whole record
  kToolTimedOut,     // the clipboard did not pass to it in time
  kToolNotFinished,  // it did not finish in time
  // A file or standard output (`subject` the target).
  kRecordNotWritten,  // the record could not be written
  kFolderNotWritten,  // no file could be made in the folder `subject` to hold the record
  kSameTarget,        // an earlier page of the run writes the same file
  kTargetIsPage,      // the target is the page the record is made from

  kEnd  // one past the last reason; not a reason
};

// A failed delivery for `failure`.
FailureReason DeliveryReason(DeliveryFailure failure, std::string subject = {},
                             std::string detail = {}, int code = 0);

// Which of the reasons above `reason` is, if any.
std::optional<DeliveryFailure> DeliveryFailureOf(const FailureReason& reason);

// FailureText with the sentences of the reasons above.
std::string LinuxFailureText(const FailureReason& reason, MessageLanguage language);

}  // namespace fuzeki::linux_platform
