/*
 * Puts the record on the Wayland clipboard through wl-copy and wl-paste, or else on the X11 one
 * through x11_, which needs no such programs. Check returns at the first display that answers, so
 * X11 is opened there only if Wayland could not be used. Put follows the same order, takes over a
 * connection Check left open, and throws the collected failures when both ways are closed.
 */
#include "platform/linux/clipboard/clipboard.h"

#include <optional>
#include <utility>

#include "common/errors.h"
#include "platform/linux/clipboard/wayland/wayland_probe.h"
#include "platform/linux/failure/delivery_failure.h"

namespace fuzeki::linux_platform {
namespace {

using Clock = std::chrono::steady_clock;

// wl-copy and wl-paste where the Wayland clipboard can be written with them;
// throws the reason there is no way to a clipboard at all.
std::optional<WaylandTools> ToolsOrFail(const Session& session) {
  if (!session.HasDisplay()) {
    throw EClipboardError(DeliveryReason(DeliveryFailure::kNoDisplay), "no display");
  }
  // Missing tools are an error only without X11. An empty result thus promises an X11 display, so
  // Check and Put have at least one way to try.
  std::optional<WaylandTools> tools = FindWaylandTools(session);
  if (!tools && !session.HasX11()) {
    throw EClipboardError(DeliveryReason(DeliveryFailure::kNoClipboardTool, "wl-copy, wl-paste"),
                          "no clipboard program");
  }
  return tools;
}

FailureReason X11Reason(const Session& session, const X11Failure& failure) {
  switch (failure.kind) {
    case X11Failure::Kind::kSelectionRefused:
      return DeliveryReason(DeliveryFailure::kSelectionRefused, session.x11Display, failure.detail);
    case X11Failure::Kind::kServingNotStarted:
      return DeliveryReason(DeliveryFailure::kSelectionNotServed, {}, failure.detail);
    case X11Failure::Kind::kStoppedAnswering:
      return DeliveryReason(DeliveryFailure::kDisplaySilent, session.x11Display, failure.detail);
    case X11Failure::Kind::kTakingUnconfirmed:
      return DeliveryReason(DeliveryFailure::kTakingUnanswered, session.x11Display, failure.detail);
    case X11Failure::Kind::kGone:
      return DeliveryReason(DeliveryFailure::kDisplayGone, session.x11Display, failure.detail);
    case X11Failure::Kind::kNotAnswering:
      // Leaves the switch for the return below, which also gives a reason for a value outside the
      // list.
      break;
  }
  return DeliveryReason(DeliveryFailure::kDisplayNotAnswering, session.x11Display, failure.detail);
}

}  // namespace

Clipboard::Clipboard(Session session, ClipboardTimeouts timeouts)
    : session_(std::move(session)), timeouts_(timeouts) {}

Clipboard::~Clipboard() = default;

void Clipboard::Check() {
  const std::optional<WaylandTools> tools = ToolsOrFail(session_);
  std::vector<FailureReason> silent;
  if (tools) {
    const std::optional<std::string> why =
        WaylandNotAnswering(session_, Clock::now() + timeouts_.answer);
    if (!why) return;
    silent.push_back(
        DeliveryReason(DeliveryFailure::kDisplayNotAnswering, session_.waylandDisplay, *why));
  }
  if (session_.HasX11()) {
    std::optional<FailureReason> why = OpenX11();
    if (!why) return;
    silent.push_back(std::move(*why));
  }
  // Never empty here: either the tools were found and Wayland was silent, or there is an X11
  // display that failed to open.
  FailureReason reason = silent.front();
  if (silent.size() > 1) {
    reason = DeliveryReason(DeliveryFailure::kNoDisplayAnswers);
    reason.attempts = std::move(silent);
  }
  throw EClipboardError(std::move(reason), "no display answers");
}

void Clipboard::Put(std::string_view text) {
  FailureReason reason(FailureKind::kNotDelivered);
  if (const std::optional<WaylandTools> tools = ToolsOrFail(session_)) {
    std::optional<FailureReason> failed = PutThroughWayland(*tools, text, timeouts_.wayland);
    if (!failed) return;
    // Kept rather than thrown, as X11 may still take the text; if it fails too, the error lists
    // both attempts, Wayland first.
    reason.attempts.push_back(std::move(*failed));
  }
  if (session_.HasX11()) {
    // The connection of the check, or a new one.
    std::optional<FailureReason> failed;
    // An open connection is used without asking again; if it has gone since the check, Put on it
    // reports that as its failure.
    if (!x11_) failed = OpenX11();
    if (!failed) {
      const std::optional<X11Failure> put = x11_->Put(text);
      if (!put) return;
      failed = X11Reason(session_, *put);
    }
    reason.attempts.push_back(std::move(*failed));
  }
  throw EClipboardError(std::move(reason), "the record could not be put on any clipboard");
}

std::optional<FailureReason> Clipboard::OpenX11() {
  x11_ = std::make_unique<X11Clipboard>(session_.x11Display, timeouts_.answer);
  const std::optional<X11Failure> failed = x11_->Open();
  if (!failed) return std::nullopt;
  // Dropped so that a later Put sees no connection and opens a new one, instead of using one that
  // never opened.
  x11_.reset();
  return X11Reason(session_, *failed);
}

}  // namespace fuzeki::linux_platform
