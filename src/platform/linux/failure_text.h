// Why a run failed, in words for the user: the line the Linux program writes
// to standard error before the failure box.
#pragma once

#include <string>

#include "common/errors.h"

namespace fuzeki::linux_platform {

// A short Japanese sentence in UTF-8 (the boxes are Japanese), with the
// system's or the program's own message after it as it came. Control bytes
// of the names and messages in it are shown as blanks, so it stays one line.
std::string FailureText(const FailureReason& reason);

}  // namespace fuzeki::linux_platform
