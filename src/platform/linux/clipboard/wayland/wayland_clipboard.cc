#include "platform/linux/clipboard/wayland/wayland_clipboard.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/failure/delivery_failure.h"
#include "platform/linux/system/interrupt_watch.h"
#include "platform/linux/system/spawn.h"

namespace fuzeki::linux_platform {
namespace {

using Clock = std::chrono::steady_clock;
using Reach = InterruptWatch::Reach;

constexpr const char* kCopy = "wl-copy";
constexpr const char* kPaste = "wl-paste";
// How long wl-copy, once it has stopped reading the record, has to end and
// say why before it is ended.
constexpr std::chrono::milliseconds kEndAfterRefusal{500};

// How the program `tool` failed, from how it ended and the first line it
// wrote to standard error.
FailureReason ToolEnded(const std::string& tool, const ToolResult& ending, std::string complaint) {
  if (ending.ending == ToolResult::Ending::kNotStarted) {
    return DeliveryReason(DeliveryFailure::kToolNotStarted, tool, std::move(complaint));
  }
  return DeliveryReason(ending.ending == ToolResult::Ending::kSignaled
                            ? DeliveryFailure::kToolKilled
                            : DeliveryFailure::kToolFailed,
                        tool, std::move(complaint), ending.code);
}

// What a program that reads the clipboard printed, or how it failed.
struct Reading {
  std::optional<FailureReason> failed;
  std::string output;
  std::string complaint;  // the first line of its standard error
};

Reading Read(const std::vector<std::string>& argv, Deadline deadline, InterruptWatch& watch) {
  const std::string name = kPaste;
  Reading reading;
  BackgroundTool reader(argv, BackgroundTool::Output::kPipe);
  if (!reader.started()) {
    reading.failed = DeliveryReason(DeliveryFailure::kToolNotStarted, name, reader.startError());
    return reading;
  }
  watch.Guard(reader.pid(), Reach::kGroup);
  const bool read =
      reader.Feed({}, deadline) &&
      reader.ReadOutput([&](std::string_view piece) { reading.output.append(piece); }, deadline);
  const std::optional<ToolResult> ending = reader.WaitForEnding(read ? deadline : Clock::now());
  watch.Release();
  reading.complaint = reader.Complaint();
  if (ending && !ending->ExitedWith(0)) {
    reading.failed = ToolEnded(name, *ending, reading.complaint);
  } else if (!read || !ending) {
    reading.failed = DeliveryReason(DeliveryFailure::kToolNotFinished, name);
  }
  return reading;
}

// Whether wl-paste failed only because nothing is on the clipboard.
bool NoSelection(const Reading& reading) {
  return reading.failed && DeliveryFailureOf(*reading.failed) == DeliveryFailure::kToolFailed &&
         (reading.complaint == "No selection" || reading.complaint == "Nothing is copied");
}

// The plain text types wl-copy offers beside a text type, with its bytes.
constexpr std::array<std::string_view, 5> kTextAliases = {"text/plain", kWaylandTextType, "TEXT",
                                                          "STRING", "UTF8_STRING"};

// Whether wl-copy, handed `type`, offers kTextAliases beside it: its test of
// a text type, as of wl-clipboard 2.1.0.
bool CopiedAsText(std::string_view type) {
  const auto has = [type](std::string_view part) { return type.find(part) != type.npos; };
  return type.starts_with("text/") || type == "TEXT" || type == "STRING" || type == "UTF8_STRING" ||
         has("json") || type.ends_with("script") || type.ends_with("xml") ||
         type.ends_with("yaml") || has("application/vnd.ms-publisher") ||
         type.ends_with("pgp-keys");
}

// Reads what the clipboard holds into `content` (the type TypeToKeep picks,
// read with one wl-paste after the list); nothing when it could, else why
// not. wl-paste asks the owner for an offered type as it is written (all
// but "text", its word for any text one).
std::optional<FailureReason> ReadPrevious(const WaylandTools& tools,
                                          const WaylandTimeouts& timeouts, InterruptWatch& watch,
                                          WaylandContent& content) {
  const auto notKept = [](FailureReason why) {
    FailureReason reason = DeliveryReason(DeliveryFailure::kClipboardNotKept);
    reason.attempts = {std::move(why)};
    return reason;
  };
  content = {};
  Reading listed = Read({tools.paste, "--list-types"}, Clock::now() + timeouts.readPrevious, watch);
  if (NoSelection(listed)) return std::nullopt;
  if (listed.failed) return notKept(std::move(*listed.failed));
  std::vector<std::string> types;
  std::string_view rest = listed.output;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    if (end > 0) types.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  if (types.empty()) return std::nullopt;  // a selection that offers nothing pastes as none
  std::string type = TypeToKeep(types);
  Reading data = Read({tools.paste, "--no-newline", "--type", type},
                      Clock::now() + timeouts.readPrevious, watch);
  // Gone since it was listed: there is nothing to keep.
  if (NoSelection(data)) return std::nullopt;
  if (data.failed) return notKept(std::move(*data.failed));
  content = {std::move(type), std::move(data.output)};
  return std::nullopt;
}

// Replaces the clipboard through wl-copy with `args`, handing it `input`;
// nothing when that is confirmed, else how it failed. Without the parent's
// end: should we go meanwhile, what it puts back still comes.
std::optional<FailureReason> Copy(const WaylandTools& tools, std::vector<std::string> args,
                                  std::string_view input, const WaylandTimeouts& timeouts) {
  args.insert(args.begin(), tools.copy);
  BackgroundTool writer(args, BackgroundTool::Output::kDiscard);
  if (!writer.started()) {
    return DeliveryReason(DeliveryFailure::kToolNotStarted, kCopy, writer.startError());
  }
  const bool fed = writer.Feed(input, Clock::now() + timeouts.handOver);
  const std::optional<ToolResult> ending = writer.WaitForEnding(Clock::now() + timeouts.confirm);
  if (fed && ending && ending->ExitedWith(0)) {
    writer.Keep();
    return std::nullopt;
  }
  if (!ending) return DeliveryReason(DeliveryFailure::kToolTimedOut, kCopy);
  if (!ending->ExitedWith(0)) return ToolEnded(kCopy, *ending, writer.Complaint());
  return DeliveryReason(DeliveryFailure::kToolTookNoInput, kCopy, writer.Complaint());
}

// Puts `content` back on the clipboard; nothing when that is confirmed, else
// how it failed.
std::optional<FailureReason> PutBack(const WaylandTools& tools, const WaylandContent& content,
                                     const WaylandTimeouts& timeouts, InterruptWatch& watch) {
  if (content.type) return Copy(tools, {"--type", *content.type}, content.bytes, timeouts);
  if (std::optional<FailureReason> failed = Copy(tools, {"--clear"}, {}, timeouts)) return failed;
  // A compositor may keep the selection whatever a client asks (weston, whose
  // own copy of it stays when the client that offered it goes): an empty
  // text is then the nearest to no selection at all.
  Reading listed = Read({tools.paste, "--list-types"}, Clock::now() + timeouts.readPrevious, watch);
  if (NoSelection(listed)) return std::nullopt;
  return Copy(tools, {"--type", std::string(kWaylandTextType)}, {}, timeouts);
}

}  // namespace

std::optional<WaylandTools> FindWaylandTools(const Session& session) {
  if (!session.HasWayland()) return std::nullopt;
  std::optional<std::string> copy = FindProgram(kCopy, session.searchPath);
  std::optional<std::string> paste = FindProgram(kPaste, session.searchPath);
  if (!copy || !paste) return std::nullopt;
  return WaylandTools{std::move(*copy), std::move(*paste)};
}

std::string TypeToKeep(const std::vector<std::string>& offered) {
  if (offered.empty()) return std::string(kWaylandTextType);
  const auto plain = [](const std::string& type) {
    return std::find(kTextAliases.begin(), kTextAliases.end(), type) != kTextAliases.end();
  };
  if (CopiedAsText(offered.front()) || std::none_of(offered.begin(), offered.end(), plain)) {
    return offered.front();
  }
  return *std::find_if(offered.begin(), offered.end(),
                       [](const std::string& type) { return CopiedAsText(type); });
}

std::optional<FailureReason> PutThroughWayland(const WaylandTools& tools, std::string_view text,
                                               const WaylandTimeouts& timeouts) {
  // Declared first, so that a signal caught takes its course only once the
  // clipboard is as it was, or holds the record.
  InterruptWatch watch;
  WaylandContent previous;
  if (std::optional<FailureReason> failed = ReadPrevious(tools, timeouts, watch, previous)) {
    return failed;
  }
  bool fed = false;
  std::optional<ToolResult> ending;
  std::string complaint;
  {
    // Should we be killed before it has confirmed, it goes too, before it
    // could take the clipboard: the record is not on the clipboard then,
    // whatever else is.
    BackgroundTool writer({tools.copy, "--type", std::string(kWaylandTextType)},
                          BackgroundTool::Output::kDiscard, /*endsWithUs=*/true);
    if (!writer.started()) {
      return DeliveryReason(DeliveryFailure::kToolNotStarted, kCopy, writer.startError());
    }
    watch.Guard(writer.pid(), Reach::kGroup);
    fed = writer.Feed(text, Clock::now() + timeouts.handOver);
    if (fed) {
      // From here on it may offer the record, and once the compositor has
      // taken it, end well and leave a process of its own to serve it.
      watch.Guard(writer.pid(), Reach::kLeader);
    }
    ending = writer.WaitForEnding(Clock::now() + (fed ? timeouts.confirm : kEndAfterRefusal));
    watch.Release();
    if (fed && ending && ending->ExitedWith(0)) {
      writer.Keep();
      return std::nullopt;
    }
    complaint = writer.Complaint();
  }  // what it started is ended here, before anything is put back
  FailureReason reason;
  if (ending && !ending->ExitedWith(0)) {
    reason = ToolEnded(kCopy, *ending, std::move(complaint));
  } else if (!fed) {
    reason = DeliveryReason(DeliveryFailure::kToolTookNoInput, kCopy, std::move(complaint));
  } else {
    reason = DeliveryReason(DeliveryFailure::kToolTimedOut, kCopy);
  }
  // wl-copy offers only what it has read to its end.
  if (fed) {
    if (std::optional<FailureReason> notBack = PutBack(tools, previous, timeouts, watch)) {
      FailureReason notRestored = DeliveryReason(DeliveryFailure::kClipboardNotRestored);
      notRestored.attempts = {std::move(*notBack)};
      reason.attempts.push_back(std::move(notRestored));
    }
  }
  return reason;
}

}  // namespace fuzeki::linux_platform
