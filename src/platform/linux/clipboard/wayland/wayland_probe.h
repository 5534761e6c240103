// Whether a Wayland compositor answers, asked the way every client starts:
// connect to its socket and wait for the answer to a sync request.
#pragma once

#include <optional>
#include <string>

#include "platform/linux/system/fd_io.h"
#include "platform/linux/system/session.h"

namespace fuzeki::linux_platform {

// The socket WAYLAND_DISPLAY names: itself when it is a full name, else in
// XDG_RUNTIME_DIR; nothing when that is not set.
std::optional<std::string> WaylandSocketPath(const Session& session);

// Nothing when the compositor of `session` answers by `deadline`, else why
// not, in the system's words.
std::optional<std::string> WaylandNotAnswering(const Session& session, Deadline deadline);

}  // namespace fuzeki::linux_platform
