/*
 * Puts the record on the clipboard through outside programs, tried in order until one succeeds.
 * Check asks whether a display answers and leaves an opened X11 connection in x11_, which Put uses
 * again if it still answers. For an X11 tool, Put starts the writer, feeds it the text, waits
 * until the selection has a new owner and reads the text back over that connection before it lets
 * the writer stay. Failures are gathered as attempts of one reason, thrown when no tool is left.
 */
#include "platform/linux/clipboard.h"

#include <unistd.h>

#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include "common/errors.h"
#include "platform/linux/spawn.h"
#include "platform/linux/wayland_clipboard.h"
#include "platform/linux/wayland_probe.h"
#include "platform/linux/x11_client.h"

namespace fuzeki::linux_platform {
namespace {

using Clock = std::chrono::steady_clock;

std::string Names(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    joined += (joined.empty() ? "" : ", ") + name;
  }
  return joined;
}

// The ways to the clipboard, or the reason there is none.
std::vector<ClipboardTool> ToolsOrFail(const Session& session) {
  // Tested before the tools, since without a display ClipboardTools finds none and the reason
  // would wrongly name missing programs.
  if (!session.HasDisplay()) {
    throw EClipboardError(FailureReason(FailureKind::kNoDisplay), "no display");
  }
  std::vector<ClipboardTool> tools = ClipboardTools(session);
  if (tools.empty()) {
    // Names just the programs that fit the session's displays: with Wayland and X11 both, the text
    // reads "wl-copy, wl-paste, xclip, xsel".
    std::vector<std::string> wanted;
    if (session.HasWayland()) wanted.insert(wanted.end(), {"wl-copy", "wl-paste"});
    if (session.HasX11()) wanted.insert(wanted.end(), {"xclip", "xsel"});
    throw EClipboardError(FailureReason(FailureKind::kNoClipboardTool, Names(wanted)),
                          "no clipboard program");
  }
  return tools;
}

// Whether what comes back, piece by piece, is the record: the record read
// back is never held whole.
class SameAs {
 public:
  explicit SameAs(std::string_view expected) : rest_(expected) {}
  std::function<void(std::string_view)> Taker() {
    return [this](std::string_view piece) {
      // Each piece must be the start of what is still expected: for "abc", "ab" then "c" leaves
      // nothing, while "abcd" fails for being longer. Once a piece differs, same_ stays false and
      // later pieces are ignored. The function keeps a pointer to this object, so it must not
      // outlive it.
      same_ = same_ && rest_.starts_with(piece);
      if (same_) rest_.remove_prefix(piece.size());
    };
  }
  // An empty rest is needed too, or a selection cut off after a correct beginning would pass.
  bool Whole() const { return same_ && rest_.empty(); }

 private:
  std::string_view rest_;
  bool same_ = true;
};

// Starts the tool's writer and hands it the record; nothing when it has it.
std::optional<FailureReason> StartWriter(const ClipboardTool& tool, BackgroundTool& writer,
                                         std::string_view text, const ClipboardTimes& times) {
  if (!writer.started()) {
    return FailureReason(FailureKind::kToolNotStarted, tool.name, writer.startError());
  }
  if (!writer.Feed(text, Clock::now() + times.handOver)) {
    // Give it a moment to say why it stopped reading.
    const std::optional<ToolResult> ending = writer.WaitForEnding(Clock::now() + times.claim / 4);
    // An ending with 0 is no failure by itself, but the text was not taken, so it is reported
    // below like a program that is still running.
    if (ending && !ending->ExitedWith(0)) return ToolEnded(tool.name, *ending, writer.Complaint());
    return FailureReason(FailureKind::kToolTookNoInput, tool.name, writer.Complaint());
  }
  return std::nullopt;
}

}  // namespace

// Whatever neither failed to start nor was killed by a signal is named kToolFailed, so callers
// rule out an exit with 0 first, as both calls in this file do. The code is passed on only for a
// program that ran.
FailureReason ToolEnded(const std::string& tool, const ToolResult& ending, std::string complaint) {
  if (ending.ending == ToolResult::Ending::kNotStarted) {
    return FailureReason(FailureKind::kToolNotStarted, tool, std::move(complaint));
  }
  FailureReason reason(ending.ending == ToolResult::Ending::kSignaled ? FailureKind::kToolKilled
                                                                      : FailureKind::kToolFailed,
                       tool, std::move(complaint));
  reason.code = ending.code;
  return reason;
}

// The X11 display, connected once for every X11 tool.
class Clipboard::X11Selection {
 public:
  // Nothing when the display answers, else why not.
  std::optional<FailureReason> Open(const Session& session, const ClipboardTimes& times) {
    display_ = session.x11Display;
    // One deadline covers connecting, both atoms and the process question together, so a slow
    // display cannot use up the full time for each.
    const Deadline deadline = Clock::now() + times.answer;
    if (connection_.Open(session.x11Display, session.xauthority, deadline)) {
      clipboard_ = connection_.Atom("CLIPBOARD", deadline);
      utf8_ = connection_.Atom("UTF8_STRING", deadline);
      // Zero is no atom in X11, so a question that brought none counts as a display that does not
      // answer.
      if (clipboard_ != 0 && utf8_ != 0) {
        // The server names the processes of its clients in its own terms; we
        // can compare them with ours only when it names us rightly.
        processesKnown_ = connection_.OwnProcess(deadline) == ::getpid();
        return std::nullopt;
      }
    }
    return NotAnswering();
  }

  // Whether the connection still gets answers.
  bool Answers(const ClipboardTimes& times) {
    // An owner of 0 means that nobody holds the selection, which is still an answer.
    return connection_.SelectionOwner(clipboard_, Clock::now() + times.answer).has_value();
  }

  std::optional<FailureReason> Through(const ClipboardTool& tool, std::string_view text,
                                       const ClipboardTimes& times) {
    // Asked before the writer starts, so that a change of owner can be told from the old one.
    // Asked later, it might already give the writer's own window, and the loop below would wait
    // for a change that never comes.
    const std::optional<std::uint32_t> before =
        connection_.SelectionOwner(clipboard_, Clock::now() + times.answer);
    if (!before) return NotAnswering();
    BackgroundTool writer(tool.write, BackgroundTool::Output::kDiscard);
    if (std::optional<FailureReason> failed = StartWriter(tool, writer, text, times)) {
      return failed;
    }
    const Deadline deadline = Clock::now() + times.claim;
    // The pause doubles up to a limit: 200, 400, 800, then 1000 microseconds each time. A quick
    // program is noticed early and a slow one does not flood the server with questions.
    auto pause = std::chrono::microseconds(200);
    for (;;) {
      const Deadline answer = Clock::now() + times.answer;
      const std::optional<std::uint32_t> owner = connection_.SelectionOwner(clipboard_, answer);
      if (!owner) return NotAnswering();
      // The owner must exist, differ from the one before and belong to the writer. Another program
      // that takes the clipboard meanwhile does not end the wait, provided the server can name
      // processes.
      if (*owner != 0 && *owner != *before && OwnedBy(*owner, writer.pid(), answer)) break;
      // A program that ends well may have left the work to one it started.
      if (const std::optional<ToolResult> ending = writer.Ending();
          ending && !ending->ExitedWith(0)) {
        return ToolEnded(tool.name, *ending, writer.Complaint());
      }
      // Looked at after the owner and the ending, so that a claim made during the last pause still
      // counts and a failed program is reported as such, not as a timeout.
      if (Clock::now() >= deadline) return FailureReason(FailureKind::kToolTimedOut, tool.name);
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
    SameAs back(text);
    const bool read =
        connection_.ReadSelection(clipboard_, utf8_, back.Taker(), Clock::now() + times.readBack);
    // Both are needed: the transfer may fail after some matching pieces, or finish with different
    // text. Only the first case has a connection error to show.
    if (!read || !back.Whole()) {
      return FailureReason(FailureKind::kRecordNotReadBack, tool.name,
                           read ? std::string() : connection_.error());
    }
    // Reached only when the text came back whole; every failure above returns without keeping the
    // writer.
    writer.Keep();
    return std::nullopt;
  }

 private:
  FailureReason NotAnswering() const {
    return FailureReason(FailureKind::kDisplayNotAnswering, display_, connection_.error());
  }

  // Whether `window` belongs to a process in the session that `leader`
  // started; taken as yes where the server cannot tell.
  bool OwnedBy(std::uint32_t window, pid_t leader, Deadline deadline) {
    if (!processesKnown_) return true;
    const std::optional<pid_t> process = connection_.ClientProcess(window, deadline);
    // Compares the session as well, because the window may belong to a child the writer left
    // behind. Without a known process the answer is no, and the caller goes on asking until its
    // deadline.
    return process && (*process == leader || ::getsid(*process) == leader);
  }

  std::string display_;
  X11Connection connection_;
  std::uint32_t clipboard_ = 0;
  std::uint32_t utf8_ = 0;
  bool processesKnown_ = false;
};

// The order is the order of preference, as Put tries the tools from first to last. Wayland needs
// both programs, and the path of wl-paste goes into the last field. That field stays empty for the
// X11 tools, whose text is read back over our own connection.
std::vector<ClipboardTool> ClipboardTools(const Session& session) {
  std::vector<ClipboardTool> tools;
  if (session.HasWayland()) {
    const std::optional<std::string> copy = FindProgram("wl-copy", session.searchPath);
    const std::optional<std::string> paste = FindProgram("wl-paste", session.searchPath);
    if (copy && paste) {
      tools.push_back({"wl-copy",
                       ClipboardDisplay::kWayland,
                       {*copy, "--type", std::string(kWaylandTextType)},
                       *paste});
    }
  }
  if (session.HasX11()) {
    // Both stay in the foreground, so that the program we start is the one
    // that takes and serves the selection.
    if (const std::optional<std::string> xclip = FindProgram("xclip", session.searchPath)) {
      tools.push_back({"xclip",
                       ClipboardDisplay::kX11,
                       {*xclip, "-selection", "clipboard", "-in", "-quiet"},
                       {}});
    }
    if (const std::optional<std::string> xsel = FindProgram("xsel", session.searchPath)) {
      tools.push_back(
          {"xsel", ClipboardDisplay::kX11, {*xsel, "--clipboard", "--input", "--nodetach"}, {}});
    }
  }
  return tools;
}

Clipboard::Clipboard(Session session, ClipboardTimes times)
    : session_(std::move(session)), times_(times) {}

Clipboard::~Clipboard() = default;

void Clipboard::Check() {
  std::vector<FailureReason> silent;
  bool waylandAsked = false;
  bool x11Asked = false;
  // ToolsOrFail never returns an empty list, so at least one display is asked and `silent` has an
  // entry after the loop. The flags keep a display from being asked twice, as when both xclip and
  // xsel are found.
  for (const ClipboardTool& tool : ToolsOrFail(session_)) {
    if (tool.display == ClipboardDisplay::kWayland && !std::exchange(waylandAsked, true)) {
      const std::optional<std::string> why =
          WaylandNotAnswering(session_, Clock::now() + times_.answer);
      if (!why) return;
      silent.push_back(
          FailureReason(FailureKind::kDisplayNotAnswering, session_.waylandDisplay, *why));
    }
    if (tool.display == ClipboardDisplay::kX11 && !std::exchange(x11Asked, true)) {
      std::optional<FailureReason> why = OpenX11();
      if (!why) return;
      silent.push_back(std::move(*why));
    }
  }
  // A single silent display is reported as it is; two become attempts under one common reason.
  FailureReason reason = silent.front();
  if (silent.size() > 1) {
    reason = FailureReason(FailureKind::kDisplayNotAnswering);
    reason.attempts = std::move(silent);
  }
  throw EClipboardError(std::move(reason), "no display answers");
}

void Clipboard::Put(std::string_view text) {
  FailureReason reason(FailureKind::kClipboardNotWritten);
  bool x11Asked = false;
  std::optional<FailureReason> x11Silent;
  for (const ClipboardTool& tool : ToolsOrFail(session_)) {
    std::optional<FailureReason> failed;
    if (tool.display == ClipboardDisplay::kWayland) {
      failed = PutThroughWayland(tool, text, times_);
    } else {
      if (!std::exchange(x11Asked, true)) {
        // The connection of the check, when it still answers.
        if (!x11_ || !x11_->Answers(times_)) x11Silent = OpenX11();
        // With xclip and xsel both found and X11 silent, this adds one attempt, not two.
        if (x11Silent) reason.attempts.push_back(*x11Silent);
      }
      if (x11Silent) continue;  // said once for all its programs
      failed = x11_->Through(tool, text, times_);
    }
    if (!failed) return;
    reason.attempts.push_back(std::move(*failed));
  }
  throw EClipboardError(std::move(reason), "no clipboard program took the record");
}

// A failed connection is dropped, so a set x11_ has been opened successfully at least once, and
// Put can test the pointer before using it.
std::optional<FailureReason> Clipboard::OpenX11() {
  x11_ = std::make_unique<X11Selection>();
  std::optional<FailureReason> why = x11_->Open(session_, times_);
  if (why) x11_.reset();
  return why;
}

}  // namespace fuzeki::linux_platform
