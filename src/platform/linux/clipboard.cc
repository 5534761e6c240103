#include "platform/linux/clipboard.h"

#include "common/errors.h"
#include "platform/linux/spawn.h"

namespace fuzeki::linux_platform {

std::optional<std::vector<std::string>> ClipboardCommand(const Session& session) {
  if (session.wayland) {
    if (auto wlCopy = FindProgram("wl-copy", session.searchPath)) {
      return std::vector<std::string>{*wlCopy};
    }
  }
  if (session.x11) {
    if (auto xclip = FindProgram("xclip", session.searchPath)) {
      return std::vector<std::string>{*xclip, "-selection", "clipboard", "-in"};
    }
    if (auto xsel = FindProgram("xsel", session.searchPath)) {
      return std::vector<std::string>{*xsel, "--clipboard", "--input"};
    }
  }
  return std::nullopt;
}

void PutOnClipboard(const Session& session, std::string_view text) {
  const std::optional<std::vector<std::string>> command = ClipboardCommand(session);
  if (!command) {
    throw EClipboardError("no display or no clipboard tool (wl-copy, xclip, xsel)");
  }
  const ToolResult result = RunTool(*command, text);
  if (result.ending == ToolResult::Ending::kNotStarted) {
    throw EClipboardError("cannot start " + command->front());
  }
  if (!result.inputDelivered) {
    throw EClipboardError(command->front() + " did not take the whole text");
  }
  if (!result.ExitedWith(0)) {
    throw EClipboardError(command->front() + " failed");
  }
}

}  // namespace fuzeki::linux_platform
