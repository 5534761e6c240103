// An X server as the selection logic sees it: events a test queues, and a
// record of every request, so that a test states the whole conversation.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/clipboard/x11/xcb_link.h"

namespace fuzeki::linux_platform::testing {

struct PropertyChange {
  XId window;
  XId property;
  XId type;
  int format;
  std::string data;
  bool append;
  friend bool operator==(const PropertyChange&, const PropertyChange&) = default;
};

struct SelectionNotify {
  XId requestor;
  XId selection;
  XId target;
  XId property;
  XTime time;
  friend bool operator==(const SelectionNotify&, const SelectionNotify&) = default;
};

class FakeXcbLink : public XcbLink {
 public:
  static constexpr XId kWindow = 0x400001;

  // The server's time, reported for a change of one of our window's
  // properties (nothing: it never reports it).
  std::optional<XTime> clock = 1000;
  // Who the server names the owner after a SetSelectionOwner: the window
  // that asked (nothing), another one, or no answer at all.
  std::optional<XId> otherOwner;
  bool ownerAnswers = true;
  // Who owns which selection.
  std::map<XId, XId> owners;
  // How the owner of a selection answers a conversion: the property it
  // writes (nothing: it refuses), and when that is INCR, the pieces (of
  // UTF8_STRING) it writes each time the last was taken.
  std::optional<XProperty> conversion;
  std::deque<std::string> pieces;
  bool ownerConverts = true;  // false: it never answers
  // Events still to come; once they are all taken the connection counts as
  // broken, so that a serving loop ends.
  std::deque<XEvent> events;

  std::vector<PropertyChange> changes;
  std::vector<SelectionNotify> notifies;
  std::vector<XId> watched;
  std::vector<std::pair<XId, XTime>> ownerships;
  std::vector<SelectionNotify> conversions;

  // Atoms are numbered as they are first named.
  XId Atom(std::string_view name) {
    const auto [entry, added] = atoms_.try_emplace(std::string(name), 0);
    if (added) entry->second = static_cast<XId>(atoms_.size());
    return entry->second;
  }
  std::optional<std::vector<XId>> Atoms(const std::vector<std::string_view>& names,
                                        Deadline) override {
    std::vector<XId> atoms;
    for (const std::string_view name : names) atoms.push_back(Atom(name));
    return atoms;
  }
  XId CreateWindow() override { return kWindow; }
  void WatchProperties(XId window) override { watched.push_back(window); }
  void ChangeProperty(XId window, XId property, XId type, int format, std::string_view data,
                      bool append) override {
    changes.push_back({window, property, type, format, std::string(data), append});
    if (window == kWindow && clock) {
      XEvent notify;
      notify.type = XEvent::Type::kPropertyNotify;
      notify.window = window;
      notify.property = property;
      notify.time = *clock;
      events.push_back(notify);
    }
  }
  void SetSelectionOwner(XId window, XId selection, XTime time) override {
    ownerships.emplace_back(window, time);
    owners[selection] = otherOwner.value_or(window);
  }
  std::optional<XId> SelectionOwner(XId selection, Deadline) override {
    if (!ownerAnswers) return std::nullopt;
    return owners[selection];
  }
  void ConvertSelection(XId requestor, XId selection, XId target, XId property,
                        XTime time) override {
    conversions.push_back({requestor, selection, target, property, time});
    if (!ownerConverts) return;
    if (conversion) properties_[{requestor, property}] = *conversion;
    XEvent notify;
    notify.type = XEvent::Type::kSelectionNotify;
    notify.requestor = requestor;
    notify.selection = selection;
    notify.target = target;
    notify.property = conversion ? property : kNone;
    notify.time = time;
    events.push_back(notify);
  }
  std::optional<XProperty> TakeProperty(XId window, XId property, Deadline) override {
    const auto found = properties_.find({window, property});
    if (found == properties_.end()) return XProperty{kNone, 0, {}};
    const XProperty value = found->second;
    properties_.erase(found);
    if (!pieces.empty()) {
      // The owner sees the deletion and writes the next piece.
      properties_[{window, property}] = XProperty{Atom("UTF8_STRING"), 8, pieces.front()};
      pieces.pop_front();
      XEvent notify;
      notify.type = XEvent::Type::kPropertyNotify;
      notify.window = window;
      notify.property = property;
      events.push_back(notify);
    }
    return value;
  }
  void SendSelectionNotify(XId requestor, XId selection, XId target, XId property,
                           XTime time) override {
    notifies.push_back({requestor, selection, target, property, time});
  }
  bool Flush() override { return true; }
  std::optional<XEvent> NextEvent(Deadline) override {
    if (events.empty()) return std::nullopt;
    XEvent event = events.front();
    events.pop_front();
    return event;
  }
  bool Broken() override { return events.empty(); }

 private:
  std::map<std::string, XId> atoms_;
  std::map<std::pair<XId, XId>, XProperty> properties_;
};

}  // namespace fuzeki::linux_platform::testing
