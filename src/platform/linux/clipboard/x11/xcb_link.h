// The few X11 requests and events that owning a selection takes, as a small
// interface over libxcb, so that the selection logic can be driven by a fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/system/fd_io.h"

namespace fuzeki::linux_platform {

using XId = std::uint32_t;  // a window or an atom
using XTime = std::uint32_t;

constexpr XId kNone = 0;
constexpr XTime kCurrentTime = 0;

// Whether the server time `time` is `since` or later. Server times count
// milliseconds modulo 2^32 and wrap every 49.7 days; as the X11 conventions
// compare them, a time is later when it lies less than half the circle ahead.
constexpr bool AtOrAfter(XTime time, XTime since) {
  return static_cast<std::int32_t>(time - since) >= 0;
}

// An event (or an error) from the server, with the fields the selection
// logic reads; which of them mean something depends on `type`.
struct XEvent {
  enum class Type {
    kPropertyNotify,    // `window`'s `property` changed (`deleted` or a new value) at `time`
    kSelectionRequest,  // `requestor` asks `owner` for `selection` as `target` into `property`
    kSelectionClear,    // `owner` lost `selection` at `time`
    kSelectionNotify,   // `requestor`'s conversion of `selection` to `target` is in `property`
                        // (kNone: refused)
    kError,             // a request failed; `window` the resource it named
    kOther,
  };
  Type type = Type::kOther;
  XTime time = kCurrentTime;
  XId window = kNone;
  XId owner = kNone;
  XId requestor = kNone;
  XId selection = kNone;
  XId target = kNone;
  XId property = kNone;
  bool deleted = false;

  friend bool operator==(const XEvent&, const XEvent&) = default;
};

// A property's value as the server holds it.
struct XProperty {
  XId type = kNone;  // kNone: the property does not exist
  int format = 8;
  std::string data;  // items of `format` bits in this machine's byte order

  friend bool operator==(const XProperty&, const XProperty&) = default;
};

// One connection to an X server. Requests are queued until Flush() or a call
// that waits for a reply; failures of queued requests come back as kError
// events.
class XcbLink {
 public:
  virtual ~XcbLink() = default;

  // The atoms named `names`, asked for all at once; nothing when the server
  // does not answer in time.
  virtual std::optional<std::vector<XId>> Atoms(const std::vector<std::string_view>& names,
                                                Deadline deadline) = 0;
  // A new unmapped window of our own that reports changes of its properties.
  virtual XId CreateWindow() = 0;
  // Asks for the PropertyNotify events of someone else's `window`.
  virtual void WatchProperties(XId window) = 0;
  // Replaces (or, with `append`, extends) a property. `data` holds items of
  // `format` bits (8 or 32) in this machine's byte order.
  virtual void ChangeProperty(XId window, XId property, XId type, int format, std::string_view data,
                              bool append = false) = 0;
  virtual void SetSelectionOwner(XId window, XId selection, XTime time) = 0;
  // The window that owns `selection` (kNone: nobody); nothing when the server
  // does not answer in time.
  virtual std::optional<XId> SelectionOwner(XId selection, Deadline deadline) = 0;
  // Asks the owner of `selection` to put it as `target` into `property` of
  // our `requestor`; a kSelectionNotify event says when it has.
  virtual void ConvertSelection(XId requestor, XId selection, XId target, XId property,
                                XTime time) = 0;
  // Reads and deletes a property of `window`; nothing when the server does
  // not answer in time.
  virtual std::optional<XProperty> TakeProperty(XId window, XId property, Deadline deadline) = 0;
  // Tells `requestor` that its request was answered in `property` (kNone:
  // refused).
  virtual void SendSelectionNotify(XId requestor, XId selection, XId target, XId property,
                                   XTime time) = 0;
  // Sends what is queued; false when the connection is broken.
  virtual bool Flush() = 0;
  // The next event; nothing when `deadline` comes first or the connection is
  // broken.
  virtual std::optional<XEvent> NextEvent(Deadline deadline) = 0;
  // Whether the connection is broken.
  virtual bool Broken() = 0;
};

}  // namespace fuzeki::linux_platform
