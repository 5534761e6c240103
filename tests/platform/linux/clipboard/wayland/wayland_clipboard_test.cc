#include "platform/linux/clipboard/wayland/wayland_clipboard.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "platform/linux/failure/delivery_failure.h"
#include "platform/linux/test_support.h"

namespace fuzeki::linux_platform {
namespace {

using std::chrono_literals::operator""ms;
using testing::ReadFile;
using testing::ScriptTools;
using testing::WriteFile;

FailureReason With(FailureReason reason, FailureReason attempt) {
  reason.attempts.push_back(std::move(attempt));
  return reason;
}

struct ChoiceCase {
  const char* name;
  std::vector<std::string> installed;
  bool x11;
  bool wayland;
  bool found;
};

class FindWaylandToolsTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(FindWaylandToolsTest, BothProgramsWhenTheWaylandDisplayIsSetAndTheyAreThere) {
  const ChoiceCase& c = GetParam();
  testing::FakeTools tools(c.installed);
  Session session;
  session.x11Display = c.x11 ? ":99" : "";
  session.waylandDisplay = c.wayland ? "wayland-99" : "";
  session.searchPath = tools.searchPath();
  const std::optional<WaylandTools> found = FindWaylandTools(session);
  ASSERT_EQ(found.has_value(), c.found);
  if (found) {
    EXPECT_EQ(found->copy, tools.program("wl-copy"));
    EXPECT_EQ(found->paste, tools.program("wl-paste"));
  }
}

const std::vector<std::string> kBoth = {"wl-copy", "wl-paste"};

INSTANTIATE_TEST_SUITE_P(
    Table, FindWaylandToolsTest,
    ::testing::Values(ChoiceCase{"BothDisplays", kBoth, true, true, true},
                      ChoiceCase{"WaylandOnly", kBoth, false, true, true},
                      ChoiceCase{"X11Only", kBoth, true, false, false},
                      ChoiceCase{"WlCopyNeedsWlPaste", {"wl-copy"}, true, true, false},
                      ChoiceCase{"NoDisplay", kBoth, false, false, false},
                      ChoiceCase{"NoTool", {"xmessage"}, true, true, false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

struct KeepCase {
  const char* name;
  std::vector<std::string> offered;
  std::string kept;
};
void PrintTo(const KeepCase& c, std::ostream* out) { *out << c.name; }

class TypeToKeepTest : public ::testing::TestWithParam<KeepCase> {};

TEST_P(TypeToKeepTest, TheFirstUnlessItIsNotTextBesideAPlainText) {
  EXPECT_EQ(TypeToKeep(GetParam().offered), GetParam().kept);
}

// As wl-copy offers a text type: the type, then its text aliases.
std::vector<std::string> WithAliases(const std::string& type) {
  return {type, "text/plain", "text/plain;charset=utf-8", "TEXT", "STRING", "UTF8_STRING"};
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypeToKeepTest,
    ::testing::Values(
        KeepCase{"FilesWithTextAliases", WithAliases("text/uri-list"), "text/uri-list"},
        KeepCase{"PageBeforeItsText", {"text/html", "text/plain;charset=utf-8"}, "text/html"},
        KeepCase{"Utf8Text", WithAliases("text/plain;charset=utf-8"), "text/plain;charset=utf-8"},
        KeepCase{"JsonWithTextAliases", WithAliases("application/json"), "application/json"},
        KeepCase{"XmlWithTextAliases", WithAliases("image/svg+xml"), "image/svg+xml"},
        KeepCase{"ImageAlone", {"image/png", "image/bmp"}, "image/png"},
        KeepCase{"ImageBesideAPageNotPlainText", {"image/png", "text/html"}, "image/png"},
        KeepCase{"PrivateTypeAlone", {"application/x-private"}, "application/x-private"},
        KeepCase{"EditorBufferBesideText",
                 {"GTK_TEXT_BUFFER_CONTENTS", "application/x-gtk-text-buffer-rich-text",
                  "UTF8_STRING", "text/plain;charset=utf-8"},
                 "UTF8_STRING"},
        KeepCase{"FileManagerListBesideText",
                 {"x-special/gnome-copied-files", "text/uri-list", "text/plain;charset=utf-8"},
                 "text/uri-list"},
        KeepCase{"NotesBesideText", {"editor-notes", "text/plain"}, "text/plain"}),
    [](const ::testing::TestParamInfo<KeepCase>& info) { return info.param.name; });

// A clipboard in files beside stand-ins for wl-copy and wl-paste: "types"
// (one a line; no file is no selection), "first" (the bytes of the first
// type, where they differ from the others') and "clipboard" (the bytes of
// every other type, of those listed); with a file "keeps", wl-copy --clear
// does nothing, as under weston. Every call is logged in "calls". The first
// wl-copy is the record's and does what the test says; later ones put back
// and work. A wl-copy that takes the clipboard leaves a program in the
// background that stays, as the real one does, and writes its process id
// into "serving" (the record's) or "restorer" (one that puts back).
class PutThroughWaylandTest : public ::testing::Test {
 protected:
  PutThroughWaylandTest() {
    tools_.Add("wl-paste",
               "d=$(dirname \"$0\"); echo \"wl-paste $*\" >> \"$d/calls\"\n"
               "[ -f \"$d/types\" ] || { echo 'No selection' >&2; exit 1; }\n"
               "if [ \"$1\" = --list-types ]; then cat \"$d/types\"; exit 0; fi\n"
               "grep -qxF \"$3\" \"$d/types\" || "
               "{ echo 'No suitable type of content copied' >&2; exit 1; }\n"
               "if [ -f \"$d/first\" ] && [ \"$3\" = \"$(head -n 1 \"$d/types\")\" ]; then\n"
               "  cat \"$d/first\"\nelse\n  cat \"$d/clipboard\"\nfi");
    Copy(kTakes);
    Previous("text/plain;charset=utf-8\ntext/plain\nUTF8_STRING\n", previous_);
  }
  // The body of the record's wl-copy; $d is the folder.
  void Copy(const std::string& record) {
    tools_.Add("wl-copy",
               "d=$(dirname \"$0\"); echo \"wl-copy $*\" >> \"$d/calls\"\n"
               "if [ \"$1\" = --clear ]; then\n"
               "  [ -f \"$d/keeps\" ] || rm -f \"$d/types\" \"$d/clipboard\"; exit 0\nfi\n"
               "echo >> \"$d/copies\"\n"
               "if [ $(wc -l < \"$d/copies\") = 1 ]; then\ns=serving\n" +
                   record + "\nexit 0\nfi\ns=restorer\n" + kTakes);
  }
  // What the clipboard holds before the write; no types is no selection.
  // `first`: the bytes of the first type, where they are not `bytes`.
  void Previous(const std::string& types, const std::string& bytes,
                const std::optional<std::string>& first = std::nullopt) {
    std::filesystem::remove(tools_ / "types");
    std::filesystem::remove(tools_ / "first");
    if (!types.empty()) WriteFile(tools_ / "types", types);
    WriteFile(tools_ / "clipboard", bytes);
    if (first) WriteFile(tools_ / "first", *first);
  }
  std::optional<FailureReason> Put() {
    return PutThroughWayland({tools_ / "wl-copy", tools_ / "wl-paste"}, record_, timeouts_);
  }
  std::string Types() const { return ReadFile(tools_ / "types"); }
  std::string Clipboard() const { return ReadFile(tools_ / "clipboard"); }
  std::string Calls() const { return ReadFile(tools_ / "calls"); }
  int Copies() const {
    const std::string calls = Calls();
    int count = 0;
    for (std::size_t at = calls.find("wl-copy "); at != std::string::npos;
         at = calls.find("wl-copy ", at + 1)) {
      ++count;
    }
    return count;
  }
  // Whether the program whose id is in `file` has ended, or ends soon (a
  // killed process takes a moment to go).
  bool Ends(const std::string& file) const {
    return testing::EndsBy(testing::PidIn(tools_ / file),
                           std::chrono::steady_clock::now() + 5000ms);
  }
  // Whether it runs on.
  bool Runs(const std::string& file) const { return testing::Runs(testing::PidIn(tools_ / file)); }
  // Ends what the stand-ins left running.
  void EndBackground() {
    for (const char* file : {"serving", "restorer", "wrapper"}) {
      const std::string pid = ReadFile(tools_ / file);
      if (!pid.empty()) ::kill(std::atoi(pid.c_str()), SIGKILL);
      std::filesystem::remove(tools_ / file);
    }
  }
  void Reset() {
    EndBackground();
    std::filesystem::remove(tools_ / "copies");
    std::filesystem::remove(tools_ / "calls");
  }
  void TearDown() override { EndBackground(); }

  // How the real wl-copy takes the clipboard: all of its input, then the
  // selection, then a process of its own to serve it.
  static constexpr const char* kTakes =
      "t=\"$2\"; [ -n \"$t\" ] || t=text/plain\n"
      "cat > \"$d/clipboard.new\"; mv \"$d/clipboard.new\" \"$d/clipboard\"; rm -f \"$d/first\"\n"
      "echo \"$t\" > \"$d/types\"\n"
      "sleep 30 & echo $! > \"$d/$s\"";

  ScriptTools tools_;
  // Waits that the stand-ins meet even on a busy machine; a case that needs
  // one of them to run out shortens it.
  WaylandTimeouts timeouts_{.handOver = 5000ms, .confirm = 5000ms, .readPrevious = 5000ms};
  const std::string record_ = "棋戦：翠嶺杯争奪戦\r\n   1 ▲７六歩(77)\r\n";
  const std::string previous_ = "sentinel ☆ 前からあった内容";
};

TEST_F(PutThroughWaylandTest, AConfirmedWriteLeavesItsServingProcessAndPutsNothingBack) {
  EXPECT_EQ(Put(), std::nullopt);
  EXPECT_EQ(Clipboard(), record_);
  EXPECT_EQ(Types(), "text/plain;charset=utf-8\n");
  EXPECT_EQ(Calls(),
            "wl-paste --list-types\n"
            "wl-paste --no-newline --type text/plain;charset=utf-8\n"
            "wl-copy --type text/plain;charset=utf-8\n");
  EXPECT_TRUE(Runs("serving"));
}

TEST_F(PutThroughWaylandTest, ASlowReaderOfTheOldContentIsWaitedFor) {
  tools_.Add("wl-paste-real", ReadFile(tools_ / "wl-paste").substr(10));
  // The first one waits.
  tools_.Add("wl-paste",
             "d=$(dirname \"$0\")\n"
             "[ -e \"$d/passed\" ] || { read go < \"$d/gate\"; touch \"$d/passed\"; }\n"
             "exec \"$d/wl-paste-real\" \"$@\"");
  testing::Gate gate(tools_ / "gate");
  gate.Release();  // once it waits
  EXPECT_EQ(Put(), std::nullopt);
  EXPECT_EQ(Clipboard(), record_);
}

// Once wl-copy has taken the whole record it may have offered it; when it
// does not end well then, what it started is ended and the old content put
// back. Before, nothing is put back: it offers only what it has read.
TEST_F(PutThroughWaylandTest, AHandOverThatFailsLeavesTheClipboardAsItWas) {
  struct Case {
    const char* name;
    std::string record;  // the body of the record's wl-copy
    FailureReason reason;
    bool putBack;
    // The wait the case runs out: for all of the record to be read, for
    // wl-copy to end.
    std::chrono::milliseconds handOver = 5000ms;
    std::chrono::milliseconds confirm = 5000ms;
  };
  const std::string takes = std::string(kTakes) + "\n";
  const std::vector<Case> cases = {
      {"FailsAtOnce", "echo 'Failed to connect to a Wayland server' >&2; exit 1",
       DeliveryReason(DeliveryFailure::kToolFailed, "wl-copy",
                      "Failed to connect to a Wayland server", 1),
       false},
      {"TakesNothing", "exec sleep 30",
       DeliveryReason(DeliveryFailure::kToolTookNoInput, "wl-copy"), false, 500ms},
      {"KilledAfterTaking", takes + "kill -9 $$",
       DeliveryReason(DeliveryFailure::kToolKilled, "wl-copy", "", 9), true},
      {"FailsAfterTaking", takes + "echo 'wl-copy: lost the seat' >&2; exit 1",
       DeliveryReason(DeliveryFailure::kToolFailed, "wl-copy", "wl-copy: lost the seat", 1), true},
      // The wait also bounds wl-copy putting the old content back.
      {"NeverEnds", takes + "wait", DeliveryReason(DeliveryFailure::kToolTimedOut, "wl-copy"), true,
       5000ms, 1500ms},
  };
  for (const Case& c : cases) {
    Reset();
    timeouts_.handOver = c.handOver;
    timeouts_.confirm = c.confirm;
    Previous("text/plain;charset=utf-8\ntext/plain\n", previous_);
    Copy(c.record);
    EXPECT_EQ(Put(), c.reason) << c.name;
    EXPECT_TRUE(Ends("serving")) << c.name << ": nothing it started may take the clipboard later";
    EXPECT_EQ(Clipboard(), previous_) << c.name;
    EXPECT_EQ(Types(),
              c.putBack ? "text/plain;charset=utf-8\n" : "text/plain;charset=utf-8\ntext/plain\n")
        << c.name;
    EXPECT_EQ(Copies(), c.putBack ? 2 : 1) << c.name;
  }
}

// The type TypeToKeep picks is read, with one wl-paste after the list, and
// put back byte for byte: files and pages keep their type, where the UTF-8
// text beside them would be only their text.
TEST_F(PutThroughWaylandTest, AnyPreviousContentIsPutBackAsTheTypeKept) {
  struct Case {
    const char* name;
    std::string types;  // as listed; empty for no selection
    std::string bytes;
    std::optional<std::string> first;  // the bytes of the first type, where they differ
    bool compositorKeeps;              // whatever wl-copy --clear asks
    std::string kept;                  // the type read and put back; empty for none
    std::string bytesAfter;
  };
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF", 17);
  // As `wl-copy --type text/uri-list` offers them.
  const std::string files =
      "text/uri-list\ntext/plain\ntext/plain;charset=utf-8\nTEXT\nSTRING\nUTF8_STRING\n";
  const std::string uris = "file:///home/kishi/%E6%A3%8B%E8%AD%9C.kif\r\n";
  const std::string page = "<b>sentinel</b> ☆ 前からあった内容";
  const std::string buffer("\x10\x32\x7f\0\0\0\0\0", 8);
  const std::vector<Case> cases = {
      {"Empty", "", "", std::nullopt, false, "", ""},
      {"EmptyKeptByTheCompositor", "", "", std::nullopt, true, "", ""},
      {"Image", "image/png\nimage/bmp\n", png, std::nullopt, false, "image/png", png},
      {"FilesWithTextAliases", files, uris, std::nullopt, false, "text/uri-list", uris},
      {"PageBeforeItsText", "text/html\ntext/plain;charset=utf-8\ntext/plain\n", previous_, page,
       false, "text/html", page},
      {"Utf8TextFirst", "text/plain;charset=utf-8\ntext/html\n", previous_, std::nullopt, false,
       "text/plain;charset=utf-8", previous_},
      {"EditorBufferBesideText", "GTK_TEXT_BUFFER_CONTENTS\nUTF8_STRING\n", previous_, buffer,
       false, "UTF8_STRING", previous_},
      {"EmptyLinesSkipped", "\nimage/png\n", png, std::nullopt, false, "image/png", png},
  };
  const std::string list = "wl-paste --list-types\n";
  const std::string record = "wl-copy --type text/plain;charset=utf-8\n";
  for (const Case& c : cases) {
    Reset();
    std::filesystem::remove(tools_ / "keeps");
    if (c.compositorKeeps) WriteFile(tools_ / "keeps", "");
    Previous(c.types, c.bytes, c.first);
    Copy(std::string(kTakes) + "\nkill -9 $$");
    EXPECT_EQ(Put(), DeliveryReason(DeliveryFailure::kToolKilled, "wl-copy", "", 9)) << c.name;
    if (c.kept.empty()) {
      // No selection: asked for; under a compositor that keeps one, an empty text.
      EXPECT_EQ(Calls(),
                list + record + "wl-copy --clear\n" + list + (c.compositorKeeps ? record : ""))
          << c.name;
      EXPECT_EQ(Types(), c.compositorKeeps ? "text/plain;charset=utf-8\n" : "") << c.name;
    } else {
      EXPECT_EQ(Calls(), list + "wl-paste --no-newline --type " + c.kept + "\n" + record +
                             "wl-copy --type " + c.kept + "\n")
          << c.name;
      EXPECT_EQ(Types(), c.kept + "\n") << c.name;
    }
    EXPECT_EQ(Clipboard(), c.bytesAfter) << c.name;
  }
}

// A selection that goes between the list and the read leaves no selection to
// keep: the record is written, and a failure clears the clipboard.
TEST_F(PutThroughWaylandTest, AClipboardEmptiedWhileReadIsNoSelection) {
  tools_.Add("wl-paste-real", ReadFile(tools_ / "wl-paste").substr(10));
  tools_.Add("wl-paste",
             "d=$(dirname \"$0\")\n"
             "[ \"$1\" = --list-types ] || rm -f \"$d/types\"\n"
             "exec \"$d/wl-paste-real\" \"$@\"");
  Copy(std::string(kTakes) + "\nkill -9 $$");
  EXPECT_EQ(Put(), DeliveryReason(DeliveryFailure::kToolKilled, "wl-copy", "", 9));
  EXPECT_EQ(Calls(),
            "wl-paste --list-types\n"
            "wl-paste --no-newline --type text/plain;charset=utf-8\n"
            "wl-copy --type text/plain;charset=utf-8\n"
            "wl-copy --clear\n"
            "wl-paste --list-types\n");
  EXPECT_FALSE(std::filesystem::exists(tools_ / "types"));
}

TEST_F(PutThroughWaylandTest, AnOldContentThatCannotBePutBackIsSaid) {
  // Every wl-copy after the first fails.
  tools_.Add("wl-copy",
             "d=$(dirname \"$0\")\n"
             "if [ -f \"$d/copied\" ]; then echo 'wl-copy: no seat' >&2; exit 1; fi\n"
             "touch \"$d/copied\"; s=serving\n" +
                 std::string(kTakes) + "\nkill -9 $$");
  EXPECT_EQ(
      Put(),
      With(DeliveryReason(DeliveryFailure::kToolKilled, "wl-copy", "", 9),
           With(DeliveryReason(DeliveryFailure::kClipboardNotRestored),
                DeliveryReason(DeliveryFailure::kToolFailed, "wl-copy", "wl-copy: no seat", 1))));
}

// What cannot be kept is not written over.
TEST_F(PutThroughWaylandTest, AnOldContentThatCannotBeReadStopsTheWrite) {
  struct Case {
    const char* name;
    std::string paste;  // the body of wl-paste
    FailureReason why;
  };
  const std::vector<Case> cases = {
      {"Fails", "echo 'Failed to connect to a Wayland server' >&2; exit 1",
       DeliveryReason(DeliveryFailure::kToolFailed, "wl-paste",
                      "Failed to connect to a Wayland server", 1)},
      {"NeverEnds", "exec sleep 30", DeliveryReason(DeliveryFailure::kToolNotFinished, "wl-paste")},
      {"TextUnreadable",
       "if [ \"$1\" = --list-types ]; then echo 'text/plain;charset=utf-8'; exit 0; fi\n"
       "echo 'wl-paste: the source went away' >&2; exit 1",
       DeliveryReason(DeliveryFailure::kToolFailed, "wl-paste", "wl-paste: the source went away",
                      1)},
      {"TypeGone",
       "if [ \"$1\" = --list-types ]; then echo image/png; exit 0; fi\n"
       "echo 'No suitable type of content copied' >&2; exit 1",
       DeliveryReason(DeliveryFailure::kToolFailed, "wl-paste",
                      "No suitable type of content copied", 1)},
  };
  timeouts_.readPrevious = 1000ms;  // for the one that never ends
  for (const Case& c : cases) {
    tools_.Add("wl-paste", c.paste);
    EXPECT_EQ(Put(), With(DeliveryReason(DeliveryFailure::kClipboardNotKept), c.why)) << c.name;
    EXPECT_FALSE(std::filesystem::exists(tools_ / "copies")) << c.name << ": nothing written";
    EXPECT_EQ(Clipboard(), previous_) << c.name;
  }
}

// SIGTERM or SIGINT during the hand-over ends the run once the clipboard is
// as it was: whatever wl-copy started is ended and cannot write later.
using PutThroughWaylandDeathTest = PutThroughWaylandTest;

TEST_F(PutThroughWaylandDeathTest, ASignalBeforeTheRecordIsTakenEndsTheProgramStarted) {
  Copy("echo $$ > \"$d/wrapper\"; kill -TERM $PPID; sleep 5");
  EXPECT_EXIT(Put(), ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_TRUE(Ends("wrapper"));
  EXPECT_EQ(Clipboard(), previous_);
  EXPECT_EQ(Types(), "text/plain;charset=utf-8\ntext/plain\nUTF8_STRING\n");
}

TEST_F(PutThroughWaylandDeathTest, ASignalAfterTheRecordIsTakenPutsTheOldContentBack) {
  Copy(std::string(kTakes) + "\nkill -INT $PPID; sleep 5");
  EXPECT_EXIT(Put(), ::testing::KilledBySignal(SIGINT), "");
  EXPECT_TRUE(Ends("serving"));
  EXPECT_EQ(Clipboard(), previous_);
  EXPECT_EQ(Types(), "text/plain;charset=utf-8\n");
}

}  // namespace
}  // namespace fuzeki::linux_platform
