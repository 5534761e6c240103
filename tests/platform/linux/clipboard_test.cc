/*
 * Checks which clipboard program a session gets, what that program receives, and how the platform
 * object hands on arguments and text. FakeTools supplies programs by name and a search path to
 * them; the session carries that path, so the code under test meets the fakes, and the test then
 * asks the same FakeTools what they were given. The last tests build a LinuxPlatform from argv and
 * a session and compare bytes.
 */
#include "platform/linux/clipboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/errors.h"
#include "platform/linux/linux_platform.h"
#include "test_support.h"

namespace fuzeki::linux_platform {
namespace {

using testing::FakeTools;
using testing::ScopedEnv;

struct ChoiceCase {
  const char* name;
  std::vector<std::string> tools;
  bool x11;
  bool wayland;
  // The chosen program's name and its arguments; nothing when none fits.
  std::optional<std::vector<std::string>> command;
};

class ClipboardCommandTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ClipboardCommandTest, ChoosesTheToolForTheSession) {
  const ChoiceCase& c = GetParam();
  FakeTools tools(c.tools);
  Session session;
  session.x11 = c.x11;
  session.wayland = c.wayland;
  session.searchPath = tools.searchPath();
  std::optional<std::vector<std::string>> expected = c.command;
  // The table holds bare names; the first word is replaced by what FakeTools gives for that
  // program, so the right options with another program path still fail.
  if (expected) {
    expected->front() = tools.program(expected->front());
  }
  EXPECT_EQ(ClipboardCommand(session), expected);
}

const std::vector<std::string> kAll = {"wl-copy", "xclip", "xsel"};
const std::vector<std::string> kXclip = {"xclip", "-selection", "clipboard", "-in"};
const std::vector<std::string> kXsel = {"xsel", "--clipboard", "--input"};
const std::vector<std::string> kWlCopy = {"wl-copy"};

// Wayland is tried first, and X is the fallback only if the session has it: without wl-copy, x11
// true gives xclip, while x11 false gives nothing though xclip and xsel are present.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipboardCommandTest,
    ::testing::Values(ChoiceCase{"WaylandFirst", kAll, true, true, kWlCopy},
                      ChoiceCase{"WaylandOnly", kAll, false, true, kWlCopy},
                      ChoiceCase{"X11PrefersXclip", kAll, true, false, kXclip},
                      ChoiceCase{"X11WithXselOnly", {"wl-copy", "xsel"}, true, false, kXsel},
                      ChoiceCase{"WaylandWithoutWlCopyUsesX", {"xclip"}, true, true, kXclip},
                      ChoiceCase{
                          "WaylandWithoutWlCopyOrX", {"xclip", "xsel"}, false, true, std::nullopt},
                      ChoiceCase{"NoDisplay", kAll, false, false, std::nullopt},
                      ChoiceCase{"NoTool", {"xmessage"}, true, true, std::nullopt}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

Session X11Session(const FakeTools& tools) {
  Session session;
  session.x11 = true;
  session.searchPath = tools.searchPath();
  return session;
}

TEST(PutOnClipboardTest, FeedsTheTextToTheTool) {
  FakeTools tools({"xclip"});
  const std::string text = "棋戦：翠嶺杯争奪戦\r\n先手：A\r\n";
  PutOnClipboard(X11Session(tools), text);
  EXPECT_EQ(tools.args(),
            (std::vector<std::string>{tools.program("xclip"), "-selection", "clipboard", "-in"}));
  EXPECT_EQ(tools.input(), text);
}

struct FailureCase {
  const char* name;
  const char* variable;  // set for the fake tool, or nullptr
  const char* value;
};

class PutOnClipboardFailsTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PutOnClipboardFailsTest, ThrowsClipboardError) {
  FakeTools tools({"xclip"});
  // Declared outside the if so that the variable is still set when PutOnClipboard runs; inside, it
  // would end with the block.
  std::optional<ScopedEnv> setting;
  if (GetParam().variable != nullptr) {
    setting.emplace(GetParam().variable, GetParam().value);
  }
  // 1 << 20 is 1,048,576 bytes, more than the 65,536 a Linux pipe holds by default, so a pipe
  // cannot swallow the whole text for a tool that reads nothing.
  EXPECT_THROW(PutOnClipboard(X11Session(tools), std::string(1 << 20, 'x')), EClipboardError);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PutOnClipboardFailsTest,
    ::testing::Values(FailureCase{"ToolExitsWithOne", "FAKE_TOOL_EXIT", "1"},
                      FailureCase{"ToolKilled", "FAKE_TOOL_SIGNAL", "15"},
                      FailureCase{"ToolReadsNothing", "FAKE_TOOL_NO_READ", "1"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(PutOnClipboardTest, NoDisplayOrNoToolThrows) {
  FakeTools tools({"xclip", "xsel", "wl-copy"});
  Session session = X11Session(tools);
  // All three tools are there but no display, so none may be started; the second half has a
  // display but no tool.
  session.x11 = false;
  EXPECT_THROW(PutOnClipboard(session, "x"), EClipboardError);
  EXPECT_FALSE(tools.ran());
  session.x11 = true;
  session.searchPath = "/nonexistent";
  EXPECT_THROW(PutOnClipboard(session, "x"), EClipboardError);
}

TEST(LinuxPlatformTest, ClipboardGetsUtf8WithCrLfKept) {
  FakeTools tools({"xclip"});
  const char* argv[] = {"fuzeki"};
  LinuxPlatform platform(1, argv, X11Session(tools));
  // The input is CP932 and the tool gets UTF-8; the last byte, 80, arrives as U+FFFD, the bytes EF
  // BF BD.
  platform.SetClipboardText(
      "\x8A\xFB\x90\xED\r\n   1 \x81\xA3\x82\x56\x98\x5A\x95\xE0(77)\r\n\x80");
  EXPECT_EQ(tools.input(), "棋戦\r\n   1 ▲７六歩(77)\r\n\xEF\xBF\xBD");
}

TEST(LinuxPlatformTest, ArgumentsAreTheBytesAfterTheProgram) {
  const char* argv[] = {"/usr/bin/fuzeki", "page one.html", "\x95\x5C.html", ""};
  LinuxPlatform platform(4, argv, Session{});
  EXPECT_EQ(platform.Arguments(), (std::vector<std::string>{"page one.html", "\x95\x5C.html", ""}));
  LinuxPlatform none(1, argv, Session{});
  EXPECT_TRUE(none.Arguments().empty());
}

TEST(LinuxPlatformTest, ConvertsLikeTheConverter) {
  const char* argv[] = {"fuzeki"};
  LinuxPlatform platform(1, argv, Session{});
  // 95 5C is one character although its second byte equals a backslash; the next 5C is a real one.
  // What cannot be converted becomes U+FFFD towards UTF-16 but '?' towards CP932, as for the lone
  // surrogate D800.
  EXPECT_EQ(platform.ToUtf16("\x95\x5C\\\x80"), u"\u8868\\\uFFFD");
  EXPECT_EQ(platform.FromUtf16(u"\u8868\\\xD800"), "\x95\x5C\\?");
}

}  // namespace
}  // namespace fuzeki::linux_platform
