#include "platform/linux/clipboard/clipboard.h"

#include <optional>
#include <utility>

#include "common/errors.h"
#include "platform/linux/clipboard/wayland/wayland_clipboard.h"
#include "platform/linux/clipboard/wayland/wayland_probe.h"
#include "platform/linux/failure/delivery_failure.h"
#include "platform/linux/system/spawn.h"

namespace fuzeki::linux_platform {
namespace {

using Clock = std::chrono::steady_clock;

// The programs for the Wayland clipboard, or the reason there is no way to
// a clipboard at all.
std::vector<ClipboardTool> ToolsOrFail(const Session& session) {
  if (!session.HasDisplay()) {
    throw EClipboardError(DeliveryReason(DeliveryFailure::kNoDisplay), "no display");
  }
  std::vector<ClipboardTool> tools = ClipboardTools(session);
  if (tools.empty() && !session.HasX11()) {
    throw EClipboardError(DeliveryReason(DeliveryFailure::kNoClipboardTool, "wl-copy, wl-paste"),
                          "no clipboard program");
  }
  return tools;
}

FailureReason X11Reason(const Session& session, const x11::X11Failure& failure) {
  switch (failure.kind) {
    case x11::X11Failure::Kind::kSelectionRefused:
      return DeliveryReason(DeliveryFailure::kSelectionRefused, session.x11Display, failure.detail);
    case x11::X11Failure::Kind::kServerNotStarted:
      return DeliveryReason(DeliveryFailure::kSelectionNotServed, {}, failure.detail);
    case x11::X11Failure::Kind::kNotAnswering:
      break;
  }
  return DeliveryReason(DeliveryFailure::kDisplayNotAnswering, session.x11Display, failure.detail);
}

}  // namespace

FailureReason ToolEnded(const std::string& tool, const ToolResult& ending, std::string complaint) {
  if (ending.ending == ToolResult::Ending::kNotStarted) {
    return DeliveryReason(DeliveryFailure::kToolNotStarted, tool, std::move(complaint));
  }
  return DeliveryReason(ending.ending == ToolResult::Ending::kSignaled
                            ? DeliveryFailure::kToolKilled
                            : DeliveryFailure::kToolFailed,
                        tool, std::move(complaint), ending.code);
}

std::vector<ClipboardTool> ClipboardTools(const Session& session) {
  std::vector<ClipboardTool> tools;
  if (session.HasWayland()) {
    const std::optional<std::string> copy = FindProgram("wl-copy", session.searchPath);
    const std::optional<std::string> paste = FindProgram("wl-paste", session.searchPath);
    if (copy && paste) {
      tools.push_back({"wl-copy",
                       ClipboardDisplay::kWayland,
                       {*copy, "--type", std::string(kWaylandTextType)},
                       *paste});
    }
  }
  return tools;
}

Clipboard::Clipboard(Session session, ClipboardTimes times)
    : session_(std::move(session)), times_(times) {}

Clipboard::~Clipboard() = default;

void Clipboard::Check() {
  const std::vector<ClipboardTool> tools = ToolsOrFail(session_);
  std::vector<FailureReason> silent;
  if (!tools.empty()) {
    const std::optional<std::string> why =
        WaylandNotAnswering(session_, Clock::now() + times_.answer);
    if (!why) return;
    silent.push_back(
        DeliveryReason(DeliveryFailure::kDisplayNotAnswering, session_.waylandDisplay, *why));
  }
  if (session_.HasX11()) {
    std::optional<FailureReason> why = OpenX11();
    if (!why) return;
    silent.push_back(std::move(*why));
  }
  FailureReason reason = silent.front();
  if (silent.size() > 1) {
    reason = DeliveryReason(DeliveryFailure::kNoDisplayAnswers);
    reason.attempts = std::move(silent);
  }
  throw EClipboardError(std::move(reason), "no display answers");
}

void Clipboard::Put(std::string_view text) {
  FailureReason reason(FailureKind::kNotDelivered);
  for (const ClipboardTool& tool : ToolsOrFail(session_)) {
    std::optional<FailureReason> failed = PutThroughWayland(tool, text, times_);
    if (!failed) return;
    reason.attempts.push_back(std::move(*failed));
  }
  if (session_.HasX11()) {
    // The connection of the check, or a new one.
    std::optional<FailureReason> failed;
    if (!x11_) failed = OpenX11();
    if (!failed) {
      const std::optional<x11::X11Failure> put = x11_->Put(text);
      if (!put) return;
      failed = X11Reason(session_, *put);
    }
    reason.attempts.push_back(std::move(*failed));
  }
  throw EClipboardError(std::move(reason), "the record could not be put on any clipboard");
}

std::optional<FailureReason> Clipboard::OpenX11() {
  x11_ =
      std::make_unique<x11::X11Clipboard>(session_.x11Display, session_.xauthority, times_.answer);
  const std::optional<x11::X11Failure> failed = x11_->Open();
  if (!failed) return std::nullopt;
  x11_.reset();
  return X11Reason(session_, *failed);
}

}  // namespace fuzeki::linux_platform
