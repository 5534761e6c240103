// The CLIPBOARD selection: under X11 owned and served by the program itself
// (x11/x11_clipboard.h); under Wayland written through wl-copy, which stays
// in the background to serve the text in a session of its own, so the record
// stays on the clipboard after we, our terminal and our session have gone.
//
// A write counts only once it is confirmed. Under X11 our window must be the
// selection's owner and the process that serves it must run; under Wayland
// no client can ask who owns it, but wl-copy ends its first process only once
// the compositor has taken its selection (see wayland_clipboard.h). When a
// write is not confirmed in time, everything wl-copy started is ended before
// the next way is tried, so none of it can take the clipboard late.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "common/errors.h"
#include "platform/linux/clipboard/wayland/wayland_clipboard.h"
#include "platform/linux/clipboard/x11/x11_clipboard.h"
#include "platform/linux/system/session.h"

namespace fuzeki::linux_platform {

// How long each step may take before it is given up.
struct ClipboardTimeouts {
  // A display, to answer a request; the process that serves the X11
  // selection, to start.
  std::chrono::milliseconds answer{2000};
  WaylandTimeouts wayland;
};

// The clipboard of a session, checked first and written later.
class Clipboard {
 public:
  explicit Clipboard(Session session, ClipboardTimeouts timeouts = {});
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;
  ~Clipboard();

  // Checks, without writing, that a clipboard can be reached at all: a
  // display that answers (and for Wayland, a program to write it with).
  // Throws EClipboardError with the reason (no display, no program, no
  // display that answers) when not. An X11 connection it makes is kept for
  // Put: an X server whose last client goes resets itself, and would refuse
  // the next one meanwhile.
  void Check();

  // Replaces the clipboard's contents with the UTF-8 `text`, trying every
  // way in turn until one is confirmed. Throws EClipboardError when none is:
  // its reason tells how each failed.
  void Put(std::string_view text);

 private:
  // Opens x11_; nothing when the display answers, else why not.
  std::optional<FailureReason> OpenX11();

  Session session_;
  ClipboardTimeouts timeouts_;
  std::unique_ptr<X11Clipboard> x11_;
};

}  // namespace fuzeki::linux_platform
