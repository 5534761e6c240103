// The CLIPBOARD selection, written through wl-copy, xclip or xsel. Those
// tools keep a process in the background that serves the text, so it stays
// on the clipboard after we have exited.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/session.h"

namespace fuzeki::linux_platform {

// The argument vector of the tool that replaces the clipboard's contents
// with its standard input in `session`: wl-copy under Wayland, else xclip or
// xsel under X; nothing without a display or a tool.
std::optional<std::vector<std::string>> ClipboardCommand(const Session& session);

// Replaces the clipboard's contents with the UTF-8 `text`. Throws
// EClipboardError when there is no way to do it or the tool fails.
void PutOnClipboard(const Session& session, std::string_view text);

}  // namespace fuzeki::linux_platform
