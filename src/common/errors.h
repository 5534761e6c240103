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
  kNotOnePage,       // the run was given `code` pages, not one
  kPageNotOpened,    // `subject` the path
  kPageNotRead,      // a read or close error
  kNoMove,           // the page holds no move entry
  kBadNumber,        // a number text that is not an integer
  kBadPositionText,  // a position text that is empty or cut short
  kEmptyComment,     // a comment text is empty
  kCp932AfterMark,   // CP932 text behind the UTF-8 byte-order mark the page starts with
  // The file a browser saved the page in.
  kBrokenSingleFile,    // a single-file save (MHTML) whose page cannot be read out of it
  kBrokenWebArchive,    // a web archive whose page cannot be read out of it
  kNoMoveInSingleFile,  // a single-file save that holds no move: it keeps no script
  // The record could not be delivered. The platform says why: `platformReason`
  // is its own reason, in its own numbering, the other fields what goes with
  // it, and `attempts` how each way it tried failed.
  kNotDelivered,

  kCount  // how many kinds there are; not a kind
};

struct FailureReason {
  FailureReason() = default;
  explicit FailureReason(FailureKind kind, std::string subject = {}, std::string detail = {})
      : kind(kind), subject(std::move(subject)), detail(std::move(detail)) {}

  FailureKind kind = FailureKind::kUnexpected;
  std::string subject;     // what failed: the page's path, or what the platform names; may be empty
  std::string detail;      // the system's or the program's own message, as it came; may be empty
  int code = 0;            // a number that goes with the reason: an exit status, a signal, ...
  int platformReason = 0;  // for kNotDelivered, the platform's own reason; 0 when it says none
  std::uint64_t line = 0;  // the page line where it happened, counted from 1; 0 when none
  std::vector<FailureReason> attempts;

  friend bool operator==(const FailureReason&, const FailureReason&) = default;
};

// Base of every failure the program raises itself.
class Failure : public std::runtime_error {
 public:
  Failure(FailureReason reason, const std::string& message)
      : std::runtime_error(message), reason_(std::move(reason)) {}
  // A failure of `kind` that names nothing further: an empty position text,
  // say, or an empty comment text.
  Failure(FailureKind kind, const std::string& message) : Failure(FailureReason(kind), message) {}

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

// The page holds no move: not a single move line was found, so there is no
// record to deliver.
class EAbort : public Failure {
 public:
  explicit EAbort(const std::string& message)
      : Failure(FailureReason(FailureKind::kNoMove), message) {}
};

// The clipboard cannot be reached or could not be written.
class EClipboardError : public Failure {
 public:
  explicit EClipboardError(const std::string& message)
      : Failure(FailureReason(FailureKind::kNotDelivered, {}, message), message) {}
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
