// The CLIPBOARD of an X11 display, written by owning it ourselves and left to
// the serving process, forked for it, which serves it until another client
// takes it over. The serving process runs in a session of its own, so that
// the record stays on the clipboard after we, our terminal and our session
// have gone.
//
// Nothing that can fail comes between taking the selection and serving it:
// the serving process is started first, with the connection, and takes the
// selection itself at our word, and we wait for its word that the server
// names it the owner. When that word does not come in time the write has
// failed, and the clipboard must hold what it held: the serving process then
// puts back the text it held (read before anything was taken), should the
// selection turn out to be ours, and otherwise ends.
//
// This process holds signals from before the serving process starts until
// Put returns: an interrupt before the selection is taken finds nothing sent
// (the clipboard holds what it held), one after it lets the hand-over
// complete first.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/clipboard/x11/clipboard_owner.h"

namespace fuzeki::linux_platform {

class XcbDisplay;

// Why a write did not happen.
struct X11Failure {
  enum class Kind {
    kNotAnswering,       // the display cannot be reached, refuses us or does not answer the
                         // connection
    kStoppedAnswering,   // connected, it did not answer a request in time
    kTakingUnconfirmed,  // it did not say in time whether the selection is ours
    kGone,               // the connection to it broke
    kSelectionRefused,   // the display gave the selection to someone else
    kServingNotStarted,  // the serving process could not be started
  };
  Kind kind;
  std::string detail;  // the system's or the server's words; may be empty
};

class X11Clipboard {
 public:
  // How long the display may take to answer a request (connecting
  // included), and the serving process to start; `fork` starts it.
  explicit X11Clipboard(std::string display,
                        std::chrono::milliseconds answer = std::chrono::milliseconds(2000),
                        std::function<pid_t()> fork = &::fork);
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;
  ~X11Clipboard();

  // Connects, without writing anything; the connection is kept for Put (an
  // X server whose last client goes resets itself). Nothing when the display
  // answers.
  std::optional<X11Failure> Open();

  // Puts the UTF-8 `text` on the clipboard: our window is the confirmed
  // owner and the serving process serves it. Nothing when it is there.
  std::optional<X11Failure> Put(std::string_view text);

 private:
  // Why a request got no answer: the connection broke, or the display is
  // silent.
  X11Failure Unanswered() const;

  std::string display_;
  std::chrono::milliseconds answer_;
  std::function<pid_t()> fork_;
  std::unique_ptr<XcbDisplay> link_;
  SelectionAtoms atoms_;
  XId window_ = kNone;
};

}  // namespace fuzeki::linux_platform
