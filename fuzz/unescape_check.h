// The check both UnescapeComment targets make: the result equals the plain
// walk that converts every UTF-16 unit back on its own.
#pragma once

#include <string>
#include <string_view>

#include "comments/unescape_comment.h"
#include "common/code_page.h"
#include "common/errors.h"
#include "fuzz_check.h"
#include "support/unescape_reference.h"

namespace fuzeki::fuzz {

inline void CheckUnescape(std::string_view text, const CodePageConverter& converter) {
  try {
    const std::string out = UnescapeComment(text, converter);
    FUZZ_CHECK(!text.empty());
    FUZZ_CHECK(out.starts_with('*'));
    FUZZ_CHECK(out == testing::UnescapeUnitByUnit(text, converter));
  } catch (const Failure& failure) {
    FUZZ_CHECK(text.empty());
    FUZZ_CHECK(failure.Reason().kind == FailureKind::kEmptyComment);
  }
}

}  // namespace fuzeki::fuzz
