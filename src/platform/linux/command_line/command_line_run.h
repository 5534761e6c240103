// The program as started from the command line: reads the options, then runs
// the unchanged core once for the clipboard, or once per page with -o, on a
// platform that directs the record to its file or to standard output.
#pragma once

#include <string>
#include <vector>

#include "platform/linux/command_line/command_line.h"
#include "platform/linux/system/session.h"
#include "run/platform.h"

namespace fuzeki::linux_platform {

// Runs the program for `arguments` (those after the program's name) and
// returns the exit code: 0 when every record was delivered, 1 when a page
// failed (or the clipboard run failed), 2 for a wrong command line.
// `system` is the platform of the desktop session: a command line without
// options is handed to the core on it as it is.
int RunCommandLine(Platform& system, const std::vector<std::string>& arguments,
                   const Session& session);

}  // namespace fuzeki::linux_platform
