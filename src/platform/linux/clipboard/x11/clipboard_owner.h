// Owning the CLIPBOARD selection with a text and serving it to whoever asks,
// as the X11 conventions for selections have it: the ownership taken with a
// real server time and confirmed, requests answered for TARGETS, TIMESTAMP,
// UTF8_STRING, TEXT and (for an ASCII text) STRING and refused for anything
// else, long texts handed over in pieces (INCR), and the serving ended once
// another client owns the selection and every hand-over under way is done.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/linux/clipboard/x11/xcb_link.h"

namespace fuzeki::linux_platform {

// The atoms the owner speaks in.
struct SelectionAtoms {
  XId clipboard = kNone;
  XId targets = kNone;
  XId timestamp = kNone;
  XId utf8String = kNone;
  XId string = kNone;
  XId text = kNone;
  XId incr = kNone;
  XId atom = kNone;
  XId integer = kNone;
  // A property of our own window, changed to learn the server's time.
  XId clock = kNone;
  // A property of our own window that the clipboard's content is read into.
  XId held = kNone;

  // All of them from the server; nothing when it does not answer in time.
  static std::optional<SelectionAtoms> Intern(XcbLink& link, Deadline deadline);
};

// What the CLIPBOARD holds before we take it, kept to be put back should we
// end up owning it after a failure.
struct HeldContent {
  bool owned = false;               // some client owns the selection
  std::optional<std::string> text;  // what it offers as UTF-8 text, when it did by the deadline
};

// The content of the CLIPBOARD as UTF-8 text, asked of its owner into a
// property of our `window` (as of the server time `time`), in pieces when it
// comes in pieces. Nothing when the server does not answer by `deadline`; an
// owner that does not offer text, or not in time, leaves `text` empty.
std::optional<HeldContent> ReadClipboard(XcbLink& link, const SelectionAtoms& atoms, XId window,
                                         XTime time, Deadline deadline);

class ClipboardOwner {
 public:
  using Clock = std::chrono::steady_clock;

  // Texts longer than this go in pieces of this size, whatever the server
  // would take in one request: the most a property change can carry on a
  // server without the BIG-REQUESTS extension (65535 four-byte units, less
  // the request's own 24 bytes), just under 256 KiB.
  static constexpr std::size_t kPiece = 65535 * 4 - 24;
  // How long a requestor may take to ask for the next piece before its
  // hand-over is given up.
  static constexpr std::chrono::seconds kStall{10};

  // `window` is ours, made by `link`; `text` the UTF-8 record, which must
  // outlive the owner (in a forked process, its copy does).
  ClipboardOwner(XcbLink& link, const SelectionAtoms& atoms, XId window, std::string_view text,
                 std::size_t piece = kPiece, Clock::duration stall = kStall);

  // The server's current time, from a change of our window's property;
  // nothing when the server does not report it by `deadline`.
  std::optional<XTime> ServerTime(Deadline deadline);

  enum class Claim {
    kOwned,     // the server names our window the owner
    kRefused,   // it names another one: someone owns it since a later time
    kNoAnswer,  // it did not say by `deadline`
  };
  // Makes our window the owner as of `time` and asks the server who owns it.
  Claim Take(XTime time, Deadline deadline);

  // Serves `text` (which must outlive the owner) from now on in place of
  // the one it was made with.
  void ServeInstead(std::string_view text);

  // Answers one event; `now` times the hand-overs.
  void Handle(const XEvent& event, Clock::time_point now);
  // Gives up the hand-overs that stalled before `now`.
  void DropStalled(Clock::time_point now);
  // Whether the serving is over: the selection is someone else's (or was
  // never ours) and no hand-over is under way.
  bool Done() const { return !owned_ && transfers_.empty(); }
  // When the next hand-over stalls; nothing when none is under way.
  std::optional<Clock::time_point> NextStall() const;

  // Serves until Done() or the connection breaks.
  void Serve();

 private:
  struct Transfer {
    XId type = kNone;
    std::size_t sent = 0;
    Clock::time_point stall;
  };
  using TransferKey = std::pair<XId, XId>;  // requestor, property

  void Answer(const XEvent& request, Clock::time_point now);
  // Answers with the text as `type`, in pieces when it is long.
  void Offer(const XEvent& request, XId property, XId type, Clock::time_point now);
  void SendPiece(const TransferKey& key, Transfer& transfer, Clock::time_point now);

  XcbLink& link_;
  SelectionAtoms atoms_;
  XId window_;
  std::string_view text_;
  std::size_t piece_;
  Clock::duration stall_;
  bool ascii_;
  bool owned_ = false;
  XTime since_ = kCurrentTime;
  std::map<TransferKey, Transfer> transfers_;
};

}  // namespace fuzeki::linux_platform
