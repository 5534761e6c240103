// The kind of failure a call ends with, for tests of code that fails with a
// Failure of a given kind rather than a class of its own.
#pragma once

#include <optional>

#include "common/errors.h"

namespace fuzeki::testing {

// The kind in the Failure `call` throws; nullopt when it returns. Any other
// exception goes through.
template <typename Call>
std::optional<FailureKind> FailureKindOf(Call&& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.Reason().kind;
  }
  return std::nullopt;
}

}  // namespace fuzeki::testing
