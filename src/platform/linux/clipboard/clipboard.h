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
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "platform/linux/clipboard/x11/x11_clipboard.h"
#include "platform/linux/system/session.h"
#include "platform/linux/system/spawn.h"

namespace fuzeki::linux_platform {

enum class ClipboardDisplay { kWayland, kX11 };

struct ClipboardTool {
  std::string name;
  ClipboardDisplay display;
  // Replaces the clipboard with its standard input and stays to serve it.
  std::vector<std::string> write;
  // Reads the clipboard (wl-paste); empty where we read it ourselves (X11).
  std::string reader;
};

// The programs that write the clipboard of `session`: wl-copy when the
// Wayland display is set and its programs are on the search path. They are
// tried before the X11 display, which needs none.
std::vector<ClipboardTool> ClipboardTools(const Session& session);

// How long each step may take.
struct ClipboardTimes {
  // A display, to answer a request.
  std::chrono::milliseconds answer{2000};
  // A program, to read the whole record: it may be slow to start.
  std::chrono::milliseconds handOver{10000};
  // A program, to take the clipboard once it has the whole record.
  std::chrono::milliseconds claim{2000};
  // The clipboard, to give the record back.
  std::chrono::milliseconds readBack{2000};
  // A program, to read what the clipboard holds before it is written: it may
  // be slow to start.
  std::chrono::milliseconds previous{10000};
  // wl-copy, to end once it has the whole record, which it does only once
  // the compositor has taken its selection: a busy compositor takes seconds
  // to give a new client the keyboard focus that needs.
  std::chrono::milliseconds confirm{10000};
};

// How the clipboard program `tool` failed, from how it ended and the first
// line it wrote to standard error.
FailureReason ToolEnded(const std::string& tool, const ToolResult& ending, std::string complaint);

// The clipboard of a session, checked first and written later.
class Clipboard {
 public:
  explicit Clipboard(Session session, ClipboardTimes times = {});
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
  ClipboardTimes times_;
  std::unique_ptr<x11::X11Clipboard> x11_;
};

}  // namespace fuzeki::linux_platform
