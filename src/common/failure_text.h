// Why a run failed, in words for the user, for the platforms that have a
// place to say it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/errors.h"

namespace fuzeki {

enum class MessageLanguage { kEnglish, kJapanese };

// One reason in words. "{subject}" and "{code}" in them stand for the
// reason's subject and code.
struct Sentence {
  std::string_view english;
  std::string_view japanese;
};

// The sentences of a platform's own reasons for a failed delivery: row i says
// FailureReason::platformReason i + 1.
using PlatformSentences = std::span<const Sentence>;

// `text` with every control byte (below 0x20, and 0x7F) shown as a blank, so
// that a name or a message that came from outside stays on one line.
std::string OneLine(std::string_view text);

// A short sentence in UTF-8, in `language`, with the system's or the
// program's own message after it as it came, and the attempts after that.
// A failed delivery is said in the platform's sentence for its reason, when
// it has one. Control bytes of the names and messages in it are shown as
// blanks, so it stays one line.
std::string FailureText(const FailureReason& reason, MessageLanguage language,
                        PlatformSentences platform = {});

}  // namespace fuzeki
