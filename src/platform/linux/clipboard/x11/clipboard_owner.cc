#include "platform/linux/clipboard/x11/clipboard_owner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace fuzeki::linux_platform {
namespace {

bool Ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Items of 32 bits as a property holds them.
std::string Items(const std::vector<std::uint32_t>& items) {
  std::string bytes(items.size() * sizeof(std::uint32_t), '\0');
  std::memcpy(bytes.data(), items.data(), bytes.size());
  return bytes;
}

}  // namespace

std::optional<SelectionAtoms> SelectionAtoms::Intern(XcbLink& link, Deadline deadline) {
  SelectionAtoms atoms;
  const std::array<std::pair<XId*, std::string_view>, 11> names = {{
      {&atoms.clipboard, "CLIPBOARD"},
      {&atoms.targets, "TARGETS"},
      {&atoms.timestamp, "TIMESTAMP"},
      {&atoms.utf8String, "UTF8_STRING"},
      {&atoms.string, "STRING"},
      {&atoms.text, "TEXT"},
      {&atoms.incr, "INCR"},
      {&atoms.atom, "ATOM"},
      {&atoms.integer, "INTEGER"},
      {&atoms.clock, "_FUZEKI_CLOCK"},
      {&atoms.held, "_FUZEKI_HELD"},
  }};
  std::vector<std::string_view> asked;
  for (const auto& [atom, name] : names) asked.push_back(name);
  const std::optional<std::vector<XId>> found = link.Atoms(asked, deadline);
  if (!found || found->size() != names.size()) return std::nullopt;
  for (std::size_t i = 0; i < names.size(); ++i) *names[i].first = (*found)[i];
  return atoms;
}

std::optional<HeldContent> ReadClipboard(XcbLink& link, const SelectionAtoms& atoms, XId window,
                                         XTime time, Deadline deadline) {
  const std::optional<XId> owner = link.SelectionOwner(atoms.clipboard, deadline);
  if (!owner) return std::nullopt;
  HeldContent held{.owned = *owner != kNone, .text = {}};
  if (!held.owned) return held;
  link.ConvertSelection(window, atoms.clipboard, atoms.utf8String, atoms.held, time);
  if (!link.Flush()) return held;
  // The owner's answer, then (for a content in pieces) each new piece; the
  // events of anything else are of no use before we own the selection.
  bool answered = false;
  bool inPieces = false;
  std::string text;
  while (const std::optional<XEvent> event = link.NextEvent(deadline)) {
    if (!answered) {
      if (event->type != XEvent::Type::kSelectionNotify || event->requestor != window ||
          event->selection != atoms.clipboard) {
        continue;
      }
      if (event->property == kNone) return held;  // it offers no text
      answered = true;
    } else if (event->type != XEvent::Type::kPropertyNotify || event->window != window ||
               event->property != atoms.held || event->deleted) {
      continue;
    }
    const std::optional<XProperty> value = link.TakeProperty(window, atoms.held, deadline);
    if (!value || (value->format != 8 && value->type != atoms.incr)) return held;
    if (!inPieces && value->type == atoms.incr) {
      // Taking it away asks for the first piece.
      inPieces = true;
      continue;
    }
    text += value->data;
    if (inPieces && !value->data.empty()) continue;
    // STRING is Latin-1: only ASCII reads the same as UTF-8.
    if (value->type == atoms.utf8String || (value->type == atoms.string && Ascii(text))) {
      held.text = std::move(text);
    }
    return held;
  }
  return held;
}

ClipboardOwner::ClipboardOwner(XcbLink& link, const SelectionAtoms& atoms, XId window,
                               std::string_view text, std::size_t piece, Clock::duration stall)
    : link_(link),
      atoms_(atoms),
      window_(window),
      text_(text),
      piece_(piece),
      stall_(stall),
      ascii_(Ascii(text_)) {}

void ClipboardOwner::ServeInstead(std::string_view text) {
  text_ = text;
  ascii_ = Ascii(text_);
}

std::optional<XTime> ClipboardOwner::ServerTime(Deadline deadline) {
  // Appending nothing changes nothing but still reports the time.
  link_.ChangeProperty(window_, atoms_.clock, atoms_.integer, 32, {}, true);
  if (!link_.Flush()) return std::nullopt;
  while (const std::optional<XEvent> event = link_.NextEvent(deadline)) {
    if (event->type == XEvent::Type::kPropertyNotify && event->window == window_ &&
        event->property == atoms_.clock) {
      return event->time;
    }
    Handle(*event, Clock::now());
  }
  return std::nullopt;
}

ClipboardOwner::Claim ClipboardOwner::Take(XTime time, Deadline deadline) {
  link_.SetSelectionOwner(window_, atoms_.clipboard, time);
  const std::optional<XId> owner = link_.SelectionOwner(atoms_.clipboard, deadline);
  if (!owner) return Claim::kNoAnswer;
  if (*owner != window_) return Claim::kRefused;
  owned_ = true;
  since_ = time;
  return Claim::kOwned;
}

void ClipboardOwner::Handle(const XEvent& event, Clock::time_point now) {
  switch (event.type) {
    case XEvent::Type::kSelectionRequest:
      Answer(event, now);
      break;
    case XEvent::Type::kSelectionClear:
      if (event.owner == window_ && event.selection == atoms_.clipboard) owned_ = false;
      break;
    case XEvent::Type::kPropertyNotify:
      // The requestor took the last piece by deleting it: on to the next.
      if (event.deleted) {
        const auto found = transfers_.find({event.window, event.property});
        if (found != transfers_.end()) SendPiece(found->first, found->second, now);
      }
      break;
    case XEvent::Type::kError:
      // A requestor window that has gone: its hand-overs with it.
      std::erase_if(transfers_,
                    [&](const auto& entry) { return entry.first.first == event.window; });
      break;
    case XEvent::Type::kSelectionNotify:
    case XEvent::Type::kOther:
      break;
  }
  link_.Flush();
}

void ClipboardOwner::DropStalled(Clock::time_point now) {
  std::erase_if(transfers_, [&](const auto& entry) { return entry.second.stall <= now; });
}

std::optional<ClipboardOwner::Clock::time_point> ClipboardOwner::NextStall() const {
  std::optional<Clock::time_point> next;
  for (const auto& [key, transfer] : transfers_) {
    if (!next || transfer.stall < *next) next = transfer.stall;
  }
  return next;
}

void ClipboardOwner::Serve() {
  while (!Done() && !link_.Broken()) {
    const std::optional<XEvent> event = link_.NextEvent(NextStall().value_or(Deadline::max()));
    const Clock::time_point now = Clock::now();
    if (event) Handle(*event, now);
    DropStalled(now);
  }
}

void ClipboardOwner::Answer(const XEvent& request, Clock::time_point now) {
  // A requestor of the oldest kind names no property: it wants the target's.
  const XId property = request.property != kNone ? request.property : request.target;
  const bool ours = owned_ && request.owner == window_ && request.selection == atoms_.clipboard &&
                    (request.time == kCurrentTime || AtOrAfter(request.time, since_));
  bool answered = ours;
  if (!ours) {
  } else if (request.target == atoms_.targets) {
    std::vector<std::uint32_t> targets = {atoms_.targets, atoms_.timestamp, atoms_.utf8String,
                                          atoms_.text};
    if (ascii_) targets.push_back(atoms_.string);
    link_.ChangeProperty(request.requestor, property, atoms_.atom, 32, Items(targets));
  } else if (request.target == atoms_.timestamp) {
    link_.ChangeProperty(request.requestor, property, atoms_.integer, 32, Items({since_}));
  } else if (request.target == atoms_.utf8String || request.target == atoms_.text) {
    Offer(request, property, atoms_.utf8String, now);
  } else if (request.target == atoms_.string && ascii_) {
    // STRING is Latin-1: only a text of ASCII alone reads the same in it.
    Offer(request, property, atoms_.string, now);
  } else {
    answered = false;  // a target not offered
  }
  link_.SendSelectionNotify(request.requestor, request.selection, request.target,
                            answered ? property : kNone, request.time);
}

void ClipboardOwner::Offer(const XEvent& request, XId property, XId type, Clock::time_point now) {
  if (text_.size() <= piece_) {
    link_.ChangeProperty(request.requestor, property, type, 8, text_);
    return;
  }
  // In pieces: the property says INCR with the whole length, and each time
  // the requestor deletes it the next piece takes its place, the last one
  // empty.
  link_.WatchProperties(request.requestor);
  link_.ChangeProperty(request.requestor, property, atoms_.incr, 32,
                       Items({static_cast<std::uint32_t>(text_.size())}));
  transfers_[{request.requestor, property}] = Transfer{type, 0, now + stall_};
}

void ClipboardOwner::SendPiece(const TransferKey& key, Transfer& transfer, Clock::time_point now) {
  const std::string_view piece = text_.substr(transfer.sent, piece_);
  link_.ChangeProperty(key.first, key.second, transfer.type, 8, piece);
  transfer.sent += piece.size();
  transfer.stall = now + stall_;
  // The empty piece ends the hand-over; the requestor wants nothing more.
  if (piece.empty()) transfers_.erase(key);
}

}  // namespace fuzeki::linux_platform
