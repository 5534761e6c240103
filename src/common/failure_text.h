// Why a run failed, in words for the user: the line the Linux program writes
// to standard error before the failure box (or in place of it with -o), the
// line the browser page shows beside it.
#pragma once

#include <string>

#include "common/errors.h"

namespace fuzeki {

enum class MessageLanguage { kEnglish, kJapanese };

// A short sentence in UTF-8, in `language`, with the system's or the
// program's own message after it as it came. Control bytes of the names and
// messages in it are shown as blanks, so it stays one line.
std::string FailureText(const FailureReason& reason, MessageLanguage language);

}  // namespace fuzeki
