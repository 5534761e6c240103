// The Wayland clipboard, through wl-copy and wl-paste: no client can own a
// selection without a seat's keyboard focus, which only a surface of its own
// gets.
//
// A write is confirmed by wl-copy itself: its first process ends only once
// the compositor has taken its selection, and leaves a process of its own to
// serve it. No client can ask the compositor who owns the selection, and
// reading the record back could take longer than the hand-over itself.
//
// What the clipboard held is read first (one of its types, byte for byte:
// see TypeToKeep). When the hand-over cannot be confirmed once wl-copy may
// have offered the record, everything it started is ended and what the
// clipboard held is put back: the same bytes as the same type, or no
// selection at all.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "platform/linux/system/session.h"

namespace fuzeki::linux_platform {

// The programs that write and read the clipboard of a Wayland session.
struct WaylandTools {
  std::string copy;   // wl-copy: replaces the clipboard and stays to serve it
  std::string paste;  // wl-paste: reads it
};

// wl-copy and wl-paste when the Wayland display of `session` is set and both
// are on its search path.
std::optional<WaylandTools> FindWaylandTools(const Session& session);

// How long each step may take before it is given up.
struct WaylandTimeouts {
  // wl-copy, to read the whole record: it may be slow to start.
  std::chrono::milliseconds handOver{10000};
  // wl-copy, to end once it has the whole record, which it does only once
  // the compositor has taken its selection: a busy compositor takes seconds
  // to give a new client the keyboard focus that needs.
  std::chrono::milliseconds confirm{10000};
  // wl-paste, to read what the clipboard holds before it is written: it may
  // be slow to start.
  std::chrono::milliseconds readPrevious{10000};
};

// The type the record is offered as; naming it spares wl-copy its guessing
// (about a tenth of a second).
inline constexpr std::string_view kWaylandTextType = "text/plain;charset=utf-8";

// What a clipboard holds, as far as one type of it can be put back.
struct WaylandContent {
  std::optional<std::string> type;  // nothing: no selection at all
  std::string bytes;
};

// The one type of `offered` (as wl-paste lists them, best first by their
// owner) that is kept and put back, since wl-copy serves one content: the
// first, which is most often what the others are made from (a file
// manager's text/uri-list, a browser's text/html, an image); put back as a
// text type (one wl-copy offers its text aliases beside), it brings the
// plain text back with it. A first type that is not text beside a plain
// text is most often its owner's own (a text editor's buffer, a program's
// notes on what it copied) and would leave nothing that pastes elsewhere:
// the first text type is kept then.
std::string TypeToKeep(const std::vector<std::string>& offered);

// Replaces the clipboard with the UTF-8 `text` through `tools`. Nothing when
// that is confirmed, else how it failed; the clipboard then holds what it
// held.
std::optional<FailureReason> PutThroughWayland(const WaylandTools& tools, std::string_view text,
                                               const WaylandTimeouts& timeouts);

}  // namespace fuzeki::linux_platform
