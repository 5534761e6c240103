// Failures of a run. Every one of them ends the run in one of the driver's
// two handlers; their messages are for developers and never shown to users.
#pragma once

#include <stdexcept>

namespace fuzeki {

// Base of every failure the program raises itself.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that is not an acceptable integer.
class EConvertError : public Failure {
 public:
  using Failure::Failure;
};

// Opening, reading or closing the page went wrong.
class EInOutError : public Failure {
 public:
  using Failure::Failure;
};

// The run stops on purpose (a page without a single move line).
class EAbort : public Failure {
 public:
  using Failure::Failure;
};

// A position text that cannot be decoded.
class EPositionError : public Failure {
 public:
  using Failure::Failure;
};

// A comment text that cannot be unescaped.
class ECommentError : public Failure {
 public:
  using Failure::Failure;
};

// The clipboard could not be written.
class EClipboardError : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace fuzeki
