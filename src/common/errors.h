// Failures of a run. Every one of them ends the run in one of the driver's
// two handlers. Each carries the reason the user is told, as data that the
// platform turns into words where it has a place for them; what() is for
// developers and never shown.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fuzeki {

enum class FailureKind {
  kUnexpected,   // a failure of no known kind; `detail` holds its message
  kOutOfMemory,  // the system refused memory
  // The page.
  kPageNotOpened,    // `subject` the path
  kPageNotRead,      // a read or close error
  kNoMove,           // the page holds no move entry
  kBadNumber,        // a number text that is not an integer
  kBadPositionText,  // a position text that is empty or cut short
  kEmptyComment,     // a comment line whose text is empty
  // Delivery to the clipboard.
  kNoDisplay,             // no display to reach a clipboard through
  kNoClipboardTool,       // no program that writes the clipboard of a display that is set
  kDisplayNotAnswering,   // `subject` the display
  kClipboardNotWritten,   // every way was tried; `attempts` says how each failed
  kClipboardNotKept,      // what the clipboard held could not be read (`attempts`: how), so
                          // it was not written
  kClipboardNotRestored,  // what the clipboard held could not be put back (`attempts`: how)
  kSelectionRefused,      // the X11 display `subject` gave the clipboard to another client
  kSelectionNotServed,    // the process to serve the clipboard could not be started
  // How one way of writing the clipboard failed (only in `attempts`, whose
  // `subject` is the program).
  kToolNotStarted,     // it could not be started
  kToolFailed,         // it ended with exit status `code`
  kToolKilled,         // it was ended by signal `code`
  kToolTookNoInput,    // it did not read the whole record
  kToolTimedOut,       // the clipboard did not pass to it in time
  kToolNotFinished,    // it did not finish in time
  kRecordNotReadBack,  // what the clipboard gave back was not the record
  // Delivery to a file or standard output (`subject` the target).
  kRecordNotWritten,  // the record could not be written
  kSameTarget,        // an earlier page of the run writes the same file
};

struct FailureReason {
  FailureReason() = default;
  explicit FailureReason(FailureKind kind, std::string subject = {}, std::string detail = {})
      : kind(kind), subject(std::move(subject)), detail(std::move(detail)) {}

  FailureKind kind = FailureKind::kUnexpected;
  std::string subject;     // what failed: a path, a display, a program; may be empty
  std::string detail;      // the system's or the program's own message, as it came; may be empty
  int code = 0;            // an exit status or a signal number, for the kinds that have one
  std::uint64_t line = 0;  // the page line where it happened, counted from 1; 0 when none
  std::vector<FailureReason> attempts;

  friend bool operator==(const FailureReason&, const FailureReason&) = default;
};

// Base of every failure the program raises itself.
class Failure : public std::runtime_error {
 public:
  Failure(FailureReason reason, const std::string& message)
      : std::runtime_error(message), reason_(std::move(reason)) {}

  const FailureReason& Reason() const noexcept { return reason_; }

 private:
  FailureReason reason_;
};

// A text that is not an acceptable integer.
class EConvertError : public Failure {
 public:
  explicit EConvertError(const std::string& message)
      : Failure(FailureReason(FailureKind::kBadNumber), message) {}
};

// Opening, reading or closing the page went wrong. `systemMessage` is the
// system's own word for it.
class EInOutError : public Failure {
 public:
  explicit EInOutError(const std::string& message, std::string subject = {},
                       std::string systemMessage = {})
      : Failure(
            FailureReason(FailureKind::kPageNotRead, std::move(subject), std::move(systemMessage)),
            message) {}
};

// The run stops on purpose (a page without a single move line).
class EAbort : public Failure {
 public:
  explicit EAbort(const std::string& message)
      : Failure(FailureReason(FailureKind::kNoMove), message) {}
};

// A position text that cannot be decoded.
class EPositionError : public Failure {
 public:
  explicit EPositionError(const std::string& message)
      : Failure(FailureReason(FailureKind::kBadPositionText), message) {}
};

// A comment text that cannot be unescaped.
class ECommentError : public Failure {
 public:
  explicit ECommentError(const std::string& message)
      : Failure(FailureReason(FailureKind::kEmptyComment), message) {}
};

// The clipboard cannot be reached or could not be written.
class EClipboardError : public Failure {
 public:
  explicit EClipboardError(const std::string& message)
      : Failure(FailureReason(FailureKind::kClipboardNotWritten, {}, message), message) {}
  EClipboardError(FailureReason reason, const std::string& message)
      : Failure(std::move(reason), message) {}
};

// The reason of the exception being handled, whatever was thrown. Call it
// only inside a handler.
inline FailureReason ReasonOfCurrentFailure() {
  try {
    throw;
  } catch (const Failure& failure) {
    return failure.Reason();
  } catch (const std::bad_alloc&) {
    return FailureReason(FailureKind::kOutOfMemory);
  } catch (const std::exception& error) {
    return FailureReason(FailureKind::kUnexpected, {}, error.what());
  } catch (...) {
    return FailureReason(FailureKind::kUnexpected);
  }
}

}  // namespace fuzeki
