/*
 * Runs RunTool with a fake program that writes down how it was started, then compares that record
 * with what the test passed in. FAKE_TOOL_* variables, set before a run and restored after it,
 * steer how the fake ends or whether it reads. The FindProgram tests look names up in search paths
 * joined from temporary folders, so the PATH of the machine plays no part.
 */
#include "platform/linux/spawn.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "test_support.h"

namespace fuzeki::linux_platform {
namespace {

using fuzeki::testing::TempDir;
using testing::FakeTools;
using testing::ScopedEnv;
using testing::WriteFile;

TEST(RunToolTest, PassesArgumentsUntouchedWithoutAShell) {
  FakeTools tools({"tool"});
  // A shell would split, expand or drop these: the space, the semicolon, $(x), the quotes, the
  // empty argument and the lone star. The last one is not valid UTF-8, so a conversion on the way
  // would show too.
  const std::vector<std::string> argv = {tools.program("tool"), "--text=a b;$(x) 'c'", "", "*",
                                         "\x95\x5C"};
  const ToolResult result = RunTool(argv);
  EXPECT_TRUE(result.ExitedWith(0));
  EXPECT_EQ(tools.args(), argv);
}

TEST(RunToolTest, FeedsInputThroughAPipeAndClosesIt) {
  FakeTools tools({"tool"});
  std::string input = "\x8A\xFB\r\n";
  // The pattern repeats after 251 bytes, out of step with power-of-two blocks: 4096 % 251 is 80,
  // so two swapped 4096-byte blocks would not compare equal.
  for (int i = 0; i < 200000; ++i) {
    input += static_cast<char>(i % 251);  // more than a pipe holds, NUL bytes included
  }
  const ToolResult result = RunTool({tools.program("tool")}, input);
  EXPECT_TRUE(result.ExitedWith(0));
  EXPECT_TRUE(result.inputDelivered);
  EXPECT_EQ(tools.input(), input);
}

TEST(RunToolTest, WithoutInputTheToolReadsNothing) {
  FakeTools tools({"tool"});
  EXPECT_TRUE(RunTool({tools.program("tool")}).ExitedWith(0));
  EXPECT_EQ(tools.input(), "");
}

// An ignored signal stays ignored across exec, so the child has to reset it. signal() returns the
// previous handler, hence the assertion also proves that SIGPIPE was ignored beforehand.
TEST(RunToolTest, OutputGoesToDevNullAndSigpipeIsDefault) {
  FakeTools tools({"tool"});
  // This test program ignores SIGPIPE like fuzeki does; the tool must not
  // inherit that.
  ASSERT_EQ(::signal(SIGPIPE, SIG_IGN), SIG_IGN);
  RunTool({tools.program("tool")}, std::string("x"));
  EXPECT_EQ(tools.outputs(), (std::vector<std::string>{"/dev/null", "/dev/null"}));
  EXPECT_EQ(tools.sigpipe(), "default");
}

TEST(RunToolTest, ReportsTheExitStatus) {
  FakeTools tools({"tool"});
  // 255 is the highest status a program can report, as the system keeps eight bits.
  for (const int status : {0, 1, 2, 5, 255}) {
    ScopedEnv exitStatus("FAKE_TOOL_EXIT", std::to_string(status));
    const ToolResult result = RunTool({tools.program("tool")});
    EXPECT_EQ(result.ending, ToolResult::Ending::kExited);
    EXPECT_EQ(result.code, status);
    EXPECT_TRUE(result.ExitedWith(status));
    EXPECT_FALSE(result.ExitedWith(status + 1));
  }
}

TEST(RunToolTest, ReportsASignal) {
  FakeTools tools({"tool"});
  ScopedEnv signal("FAKE_TOOL_SIGNAL", std::to_string(SIGTERM));
  const ToolResult result = RunTool({tools.program("tool")});
  EXPECT_EQ(result.ending, ToolResult::Ending::kSignaled);
  EXPECT_EQ(result.code, SIGTERM);
  EXPECT_FALSE(result.ExitedWith(0));
}

TEST(RunToolTest, ToolClosingItsInputEarlyIsAWriteFailure) {
  FakeTools tools({"tool"});
  ScopedEnv noRead("FAKE_TOOL_NO_READ", "1");
  // 1 << 20 is 1048576 bytes, far beyond the 65536 a pipe holds by default. A short text could sit
  // in the pipe unread and leave no write error to see.
  const ToolResult result = RunTool({tools.program("tool")}, std::string(1 << 20, 'x'));
  EXPECT_FALSE(result.inputDelivered);
  EXPECT_TRUE(result.ExitedWith(0));
}

TEST(RunToolTest, MissingProgramIsNotStarted) {
  TempDir dir;
  EXPECT_EQ(RunTool({dir / "no-such-tool"}).ending, ToolResult::Ending::kNotStarted);
  EXPECT_EQ(RunTool({dir / "no-such-tool"}, std::string("x")).ending,
            ToolResult::Ending::kNotStarted);
  EXPECT_EQ(RunTool({}).ending, ToolResult::Ending::kNotStarted);
}

TEST(FindProgramTest, FindsExecutablesInPathOrder) {
  FakeTools first({"zenity"});
  FakeTools second({"zenity", "xclip"});
  const std::string path = first.searchPath() + ":" + second.searchPath();
  EXPECT_EQ(FindProgram("zenity", path), first.program("zenity"));
  EXPECT_EQ(FindProgram("xclip", path), second.program("xclip"));
  EXPECT_EQ(FindProgram("xsel", path), std::nullopt);
}

TEST(FindProgramTest, SkipsWhatCannotBeRun) {
  TempDir dir;
  WriteFile(dir / "plain", "not executable");
  std::filesystem::create_directory(dir.path() / "folder");
  // A folder with all permissions passes a plain check for the execute bit, so the search must
  // also look at the file type.
  std::filesystem::permissions(dir.path() / "folder", std::filesystem::perms::all);
  FakeTools tools({"plain", "folder"});
  const std::string path = dir.path().string() + ":" + tools.searchPath();
  EXPECT_EQ(FindProgram("plain", path), tools.program("plain"));
  EXPECT_EQ(FindProgram("folder", path), tools.program("folder"));
}

TEST(FindProgramTest, EmptyEntriesAndOddNames) {
  FakeTools tools({"tool"});
  // Leading, doubled and trailing colons make empty entries, which must not stop the search before
  // the real folder.
  EXPECT_EQ(FindProgram("tool", "::" + tools.searchPath() + ":"), tools.program("tool"));
  EXPECT_EQ(FindProgram("tool", ""), std::nullopt);
  EXPECT_EQ(FindProgram("", tools.searchPath()), std::nullopt);
  EXPECT_EQ(FindProgram("../" + tools.program("tool"), tools.searchPath()), std::nullopt);
}

}  // namespace
}  // namespace fuzeki::linux_platform
