// Whether a Wayland compositor answers, asked the way every client starts:
// connect to its socket and wait for the answer to a sync request.
#pragma once

#include <optional>
#include <string>

#include "platform/linux/system/fd_io.h"
#include "platform/linux/system/session.h"

namespace fuzeki::linux_platform {

// Nothing when the compositor of `session` answers by `deadline`, else why
// not, in the system's words. Its socket is the one WAYLAND_DISPLAY names:
// itself when it is a full name, else in XDG_RUNTIME_DIR.
std::optional<std::string> WaylandNotAnswering(const Session& session, Deadline deadline);

}  // namespace fuzeki::linux_platform
