/*
 * Runs Clipboard's Check and Put against fake compositors, X servers and scripted tools, and
 * compares the FailureReason they throw. ReasonOf turns the throw into a value and Reason builds
 * the expected one, so a case often comes down to one comparison. The check tests aim a Session at
 * displays that answer, stay silent, hang up or refuse. The put tests break the write itself, with
 * failing tools or with a proxy that turns bad after the check has passed.
 */
#include "platform/linux/clipboard/clipboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "common/errors.h"
#include "platform/linux/clipboard/fake_displays.h"
#include "platform/linux/failure/delivery_failure.h"
#include "platform/linux/test_support.h"

namespace fuzeki::linux_platform {
namespace {

using std::chrono_literals::operator""ms;
using testing::FakeCompositor;
using testing::FakeTools;
using testing::ScriptTools;

// The reason a call failed with; fails the test when it did not fail.
template <typename Call>
FailureReason ReasonOf(Call call) {
  try {
    call();
  } catch (const EClipboardError& error) {
    // Any other exception type passes through and fails the test on its own.
    return error.Reason();
  }
  // ADD_FAILURE records the failure without leaving the function, so a default reason still has to
  // go back to the caller.
  ADD_FAILURE() << "no EClipboardError";
  return FailureReason();
}

// The defaults matter: a test that names only the kind also expects an empty subject, an empty
// detail and code 0.
FailureReason Reason(DeliveryFailure kind, std::string subject = {}, std::string detail = {},
                     int code = 0) {
  return DeliveryReason(kind, std::move(subject), std::move(detail), code);
}

const std::vector<std::string> kAll = {"wl-copy", "wl-paste"};

// Sessions for the check; short waits where a display is meant to be silent.
class ClipboardCheckTest : public ::testing::Test {
 protected:
  // x11Display stays empty, so the compositor is the only display to ask unless a test adds one.
  Session WaylandSession(const std::string& runtimeDir) const {
    Session session;
    session.waylandDisplay = FakeCompositor::kName;
    session.runtimeDir = runtimeDir;
    session.searchPath = tools_.searchPath();
    return session;
  }
  FakeTools tools_{kAll};
  // A silent compositor costs a test this whole wait, hence 300 ms; the Wayland limits keep their
  // defaults.
  ClipboardTimeouts quick_{.answer = 300ms, .wayland = {}};
};

TEST_F(ClipboardCheckTest, NoDisplayOrNoToolIsSaidWithoutAsking) {
  Session none;
  none.searchPath = tools_.searchPath();
  EXPECT_EQ(ReasonOf([&] { Clipboard(none).Check(); }), Reason(DeliveryFailure::kNoDisplay));

  FakeTools xmessage({"xmessage"});
  // Were the display tried first, this directory would give kDisplayNotAnswering; kNoClipboardTool
  // shows that the tools are looked for before that.
  Session wayland = WaylandSession("/nonexistent");
  wayland.searchPath = xmessage.searchPath();
  EXPECT_EQ(ReasonOf([&] { Clipboard(wayland).Check(); }),
            Reason(DeliveryFailure::kNoClipboardTool, "wl-copy, wl-paste"));
  EXPECT_FALSE(xmessage.ran());
}

TEST_F(ClipboardCheckTest, ACompositorThatAnswersIsEnough) {
  FakeCompositor compositor(FakeCompositor::Mode::kAnswers);
  EXPECT_NO_THROW(Clipboard(WaylandSession(compositor.runtimeDir()), quick_).Check());
  // An absolute display path is used as it stands. The runtime directory is left empty because a
  // relative name would then fail with "XDG_RUNTIME_DIR is not set".
  Session absolute = WaylandSession("");
  absolute.waylandDisplay = compositor.runtimeDir() + "/" + FakeCompositor::kName;
  EXPECT_NO_THROW(Clipboard(absolute, quick_).Check());
  EXPECT_FALSE(tools_.ran()) << "the check writes nothing";
}

TEST_F(ClipboardCheckTest, ADisplayThatDoesNotAnswerIsSaidWithTheSystemsWords) {
  testing::TempDir empty;
  FakeCompositor silent(FakeCompositor::Mode::kSilent);
  FakeCompositor hangsUp(FakeCompositor::Mode::kHangsUp);
  // The directory exists but holds no socket, so the connection fails with the system's own error
  // text.
  const std::string missing = empty.path().string() + "/" + FakeCompositor::kName;
  struct Case {
    Session session;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {WaylandSession(empty.path().string()), missing + ": No such file or directory"},
      {WaylandSession(silent.runtimeDir()), "the compositor did not answer in time"},
      {WaylandSession(hangsUp.runtimeDir()), "the compositor closed the connection"},
      {WaylandSession(""), "XDG_RUNTIME_DIR is not set"},
  };
  for (const Case& c : cases) {
    // The subject is the display name as the session gives it; the socket path appears only in the
    // detail.
    EXPECT_EQ(ReasonOf([&] { Clipboard(c.session, quick_).Check(); }),
              Reason(DeliveryFailure::kDisplayNotAnswering, FakeCompositor::kName, c.detail));
  }
}

TEST_F(ClipboardCheckTest, EveryDisplaySetIsAskedBeforeGivingUp) {
  testing::TempDir empty;
  const int number = testing::UnusedDisplayNumber();
  // The refusal ends in a newline, which the expected detail below lacks: trailing line ends are
  // trimmed.
  testing::RefusingXServer refusing(number, "No protocol specified\n");
  Session session = WaylandSession(empty.path().string());
  // The screen suffix ".0" is no part of the socket's number, but the reason must repeat the
  // display as it was set.
  session.x11Display = ":" + std::to_string(number) + ".0";
  // One failing display is reported bare, as in the test before; with two, an outer reason holds
  // one attempt for each, Wayland first.
  FailureReason expected = Reason(DeliveryFailure::kNoDisplayAnswers);
  expected.attempts = {
      Reason(DeliveryFailure::kDisplayNotAnswering, FakeCompositor::kName,
             empty.path().string() + "/" + FakeCompositor::kName + ": No such file or directory"),
      Reason(DeliveryFailure::kDisplayNotAnswering, session.x11Display, "No protocol specified")};
  EXPECT_EQ(ReasonOf([&] { Clipboard(session, quick_).Check(); }), expected);

  // The X server still refuses, so passing here shows that one answering display is enough.
  FakeCompositor compositor(FakeCompositor::Mode::kAnswers);
  session.runtimeDir = compositor.runtimeDir();
  EXPECT_NO_THROW(Clipboard(session, quick_).Check()) << "the compositor answers";
}

// Whole writes with stand-ins for wl-copy (which fails) and wl-paste (which
// finds no selection); the Wayland way itself is tested in
// wayland_clipboard_test.cc.
class ClipboardPutTest : public ::testing::Test {
 protected:
  ClipboardPutTest() {
    // No runtimeDir is set, yet the put test below expects the tool's failure and not a missing
    // directory: Put leaves reaching the compositor to wl-copy.
    session_.waylandDisplay = "wayland-test";
    session_.searchPath = tools_.searchPath();
    // What the script prints and its exit status come back as the attempt's detail "no seat" and
    // code 1.
    tools_.Add("wl-copy", "echo 'no seat' >&2; exit 1");
    tools_.Add("wl-paste", "echo 'No selection' >&2; exit 1");
  }

  ScriptTools tools_;
  Session session_;
  ClipboardTimeouts quick_{.answer = 300ms, .wayland = {.handOver = 500ms}};
  const std::string record_ = "棋戦：翠嶺杯争奪戦\r\n   1 ▲７六歩(77)\r\n";
};

TEST_F(ClipboardPutTest, AFailingWayHandsOnToTheNext) {
  // X11 next, on a display where nothing answers.
  session_.x11Display = ":" + std::to_string(testing::UnusedDisplayNumber());
  const FailureReason reason = ReasonOf([&] { Clipboard(session_, quick_).Put(record_); });
  EXPECT_EQ(reason.kind, FailureKind::kNotDelivered);
  EXPECT_EQ(reason.platformReason, 0);
  // An assertion that ends the test, since the lines below index both attempts.
  ASSERT_EQ(reason.attempts.size(), 2u);
  EXPECT_EQ(reason.attempts[0], Reason(DeliveryFailure::kToolFailed, "wl-copy", "no seat", 1));
  // Compared part by part because only the end of this detail is fixed here.
  EXPECT_EQ(DeliveryFailureOf(reason.attempts[1]), DeliveryFailure::kDisplayNotAnswering);
  EXPECT_EQ(reason.attempts[1].subject, session_.x11Display);
  EXPECT_THAT(reason.attempts[1].detail, ::testing::EndsWith("No such file or directory"));
}

TEST_F(ClipboardPutTest, NoDisplayOrNoToolIsSaidAsByTheCheck) {
  Session none;
  none.searchPath = tools_.searchPath();
  EXPECT_EQ(ReasonOf([&] { Clipboard(none, quick_).Put(record_); }),
            Reason(DeliveryFailure::kNoDisplay));
  // With no X11 display set there is no other way to try, so the missing tools are the whole
  // reason, without attempts.
  session_.searchPath = "/nonexistent";
  EXPECT_EQ(ReasonOf([&] { Clipboard(session_, quick_).Put(record_); }),
            Reason(DeliveryFailure::kNoClipboardTool, "wl-copy, wl-paste"));
}

// The X11 display answered the check and then fails the write: the reason
// says what happened, not that it could not be reached.
TEST(ClipboardX11Test, AFailureAfterTheCheckSaysWhatHappened) {
  // One real server does for all cases; each case puts a fresh proxy in front of it.
  const testing::PrivateXvfb xvfb;
  const testing::ScopedEnv noCookie("XAUTHORITY", "");
  using testing::XProxy;
  struct Case {
    const char* name;
    // Applied between Check and Put, so the same Clipboard meets a good display first and a broken
    // one afterwards.
    std::function<void(XProxy&)> fault;
    DeliveryFailure failure;
    std::string english;  // {} the display
  };
  const std::vector<Case> cases = {
      {"it stops answering", [](XProxy& proxy) { proxy.HoldBack(XProxy::Hold::kEverything); },
       DeliveryFailure::kDisplaySilent, "display {} did not answer in time"},
      {"it does not say whether the clipboard is ours",
       [](XProxy& proxy) { proxy.HoldBack(XProxy::Hold::kTakingAnswer); },
       DeliveryFailure::kTakingUnanswered,
       "display {} did not answer in time while the clipboard was being taken"},
      {"it goes away", [](XProxy& proxy) { proxy.HangUp(); }, DeliveryFailure::kDisplayGone,
       "display {} went away"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int number = testing::UnusedDisplayNumber();
    XProxy proxy(number, xvfb.number());
    Session session;
    session.x11Display = ":" + std::to_string(number);
    // This limit is what ends the two cases where the proxy holds answers back.
    Clipboard clipboard(session, {.answer = 300ms, .wayland = {}});
    ASSERT_NO_THROW(clipboard.Check());
    c.fault(proxy);
    const FailureReason reason = ReasonOf([&] { clipboard.Put("record"); });
    ASSERT_EQ(reason.attempts.size(), 1u);
    EXPECT_EQ(reason.attempts[0], Reason(c.failure, session.x11Display));
    std::string english = c.english;
    // With display :47123 the first text becomes "display :47123 did not answer in time".
    english.replace(english.find("{}"), 2, session.x11Display);
    EXPECT_EQ(LinuxFailureText(reason.attempts[0], MessageLanguage::kEnglish), english);
    // The held answer goes on to the serving process.
    proxy.Release();
  }
}

}  // namespace
}  // namespace fuzeki::linux_platform
