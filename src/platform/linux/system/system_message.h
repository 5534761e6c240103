// The system's own words for an errno value, in the user's language.
#pragma once

#include <string>

namespace fuzeki::linux_platform {

// The system's message for the errno value `error`, in UTF-8, in the
// language of the messages locale the environment names (the first of
// LC_ALL, LC_MESSAGES and LANG that is set), where the system has that
// locale and the C library's translations for it; in English otherwise. The
// program's own locale is not changed: records and pages are bytes that no
// locale may reinterpret.
std::string SystemMessage(int error);

}  // namespace fuzeki::linux_platform
