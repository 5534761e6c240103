/*
 * Starts real child processes through RunTool and BackgroundTool and checks what they were given
 * and how they ended; FindProgram is tested on search paths of temporary folders. Shell scripts
 * write what they see into files beside themselves, so a test waits for the program's end, or for
 * a named pipe, before it reads them. A BackgroundTool starts in its constructor, is then fed,
 * read or waited for, and ends what is left in its destructor unless Keep() was called. Deadlines
 * are points in time: the 5000 ms ones are upper limits for a slow machine, the short ones are
 * meant to run out.
 */
#include "platform/linux/system/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/linux/test_support.h"
#include "support/temp_dir.h"

namespace fuzeki::linux_platform {
namespace {

using fuzeki::testing::TempDir;
using testing::FakeTools;
using testing::ScopedEnv;
using testing::ScriptTools;
using testing::WriteFile;

TEST(RunToolTest, PassesArgumentsUntouchedWithoutAShell) {
  FakeTools tools({"tool"});
  // The equality below covers count, order and bytes, so an empty argument that got lost or a star
  // that was expanded would fail it.
  const std::vector<std::string> argv = {tools.program("tool"), "--text=a b;$(x) 'c'", "", "*",
                                         "\x95\x5C"};
  const ToolResult result = RunTool(argv);
  EXPECT_TRUE(result.ExitedWith(0));
  EXPECT_EQ(tools.args(), argv);
}

TEST(RunToolTest, WithoutInputTheToolReadsNothing) {
  FakeTools tools({"tool"});
  EXPECT_TRUE(RunTool({tools.program("tool")}).ExitedWith(0));
  EXPECT_EQ(tools.input(), "");
}

// Both outputs are checked by the file they lead to. SIGPIPE needs its own check because exec
// resets caught signals but leaves ignored ones ignored.
TEST(RunToolTest, OutputGoesToDevNullAndSigpipeIsDefault) {
  FakeTools tools({"tool"});
  // This test program ignores SIGPIPE like fuzeki does; the tool must not
  // inherit that.
  ASSERT_EQ(::signal(SIGPIPE, SIG_IGN), SIG_IGN);
  RunTool({tools.program("tool")});
  EXPECT_EQ(tools.outputs(), (std::vector<std::string>{"/dev/null", "/dev/null"}));
  EXPECT_EQ(tools.sigpipe(), "default");
}

TEST(RunToolTest, ReportsTheExitStatus) {
  FakeTools tools({"tool"});
  for (const int status : {0, 1, 2, 5, 255}) {
    // Made inside the loop, so the variable is restored before the next status is set.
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
  // The code means an exit status or a signal number depending on the ending, so the two are
  // checked together.
  EXPECT_EQ(result.ending, ToolResult::Ending::kSignaled);
  EXPECT_EQ(result.code, SIGTERM);
  EXPECT_FALSE(result.ExitedWith(0));
}

TEST(RunToolTest, MissingProgramIsNotStarted) {
  TempDir dir;
  EXPECT_EQ(RunTool({dir / "no-such-tool"}).ending, ToolResult::Ending::kNotStarted);
  // An empty argument list names no program, and is reported like one that cannot be found.
  EXPECT_EQ(RunTool({}).ending, ToolResult::Ending::kNotStarted);
}

using Clock = std::chrono::steady_clock;
using std::chrono_literals::operator""ms;

using testing::EndsBy;
using testing::PidIn;
using testing::Runs;

TEST(BackgroundToolTest, RunsInASessionOfItsOwnHoldingNothingOfOurs) {
  ScriptTools tools;
  // The cat returns once the input is closed, so the files after it are written when Feed has done
  // its work. Field 6 of /proc/PID/stat is the session id; cutting at spaces works because the
  // script's name, field 2, has none. $$ stays the script's own id inside $(...), so it describes
  // the script and not the cut or readlink it runs.
  tools.Add("tool", R"sh(d=$(dirname "$0")
cat > "$d/input"
echo "$$ $(cut -d' ' -f6 /proc/$$/stat)" > "$d/session"
fds=""
for fd in 0 1 2 3 4 5 6 7 8 9; do fds="$fds$fd $(readlink /proc/$$/fd/$fd)\n"; done
printf '%b' "$fds" > "$d/fds")sh");
  // A descriptor of ours that is not close-on-exec, as a launcher's pipe
  // would be: the program must not keep it.
  const int inherited = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(inherited, 0);
  BackgroundTool tool({tools / "tool"}, BackgroundTool::Output::kDiscard);
  ASSERT_TRUE(tool.started()) << tool.startError();
  EXPECT_TRUE(tool.Feed("record", Clock::now() + 5000ms));
  EXPECT_TRUE(tool.WaitForEnding(Clock::now() + 5000ms).value_or(ToolResult{}).ExitedWith(0));
  ::close(inherited);

  EXPECT_EQ(testing::ReadFile(tools / "input"), "record");
  // A session's id is the process id of its leader. With pid 4711 the file must read "4711 4711".
  EXPECT_EQ(testing::ReadFile(tools / "session"),
            std::to_string(tool.pid()) + " " + std::to_string(tool.pid()) + "\n")
      << "the program leads a session of its own";
  const std::string fds = testing::ReadFile(tools / "fds");
  // Input is the pipe that Feed writes to and output is discarded. Errors go to a file in memory,
  // which does not block the program the way a full pipe would.
  EXPECT_NE(fds.find("0 pipe:"), std::string::npos) << fds;
  EXPECT_NE(fds.find("1 /dev/null\n"), std::string::npos) << fds;
  EXPECT_NE(fds.find("2 /memfd:"), std::string::npos) << fds;
  EXPECT_EQ(fds.find("/dev/zero"), std::string::npos) << fds;
}

TEST(BackgroundToolTest, FeedWaitsUntilTheProgramHasReadEverything) {
  ScriptTools tools;
  // Opening a named pipe for reading blocks until someone opens it for writing, so this script
  // cannot reach its cat before the gate is released.
  tools.Add("late", "d=$(dirname \"$0\"); read go < \"$d/gate\"; cat > \"$d/input\"");
  // With exec the sleep takes the place of the shell, so the started process itself is the one
  // that never reads.
  tools.Add("deaf", "exec sleep 10");
  tools.Add("quitter", "exit 0");
  // The late one reads only once the gate lets it on.
  testing::Gate gate(tools / "gate");
  // The gate must exist by now: without the named pipe the script's redirection would fail and
  // nothing would hold it back.
  BackgroundTool late({tools / "late"}, BackgroundTool::Output::kDiscard);
  gate.Release();
  EXPECT_TRUE(late.Feed("abc", Clock::now() + 5000ms));
  EXPECT_TRUE(late.WaitForEnding(Clock::now() + 5000ms).has_value());
  EXPECT_EQ(testing::ReadFile(tools / "input"), "abc");
  // Even a few bytes, which the pipe holds at once, are not handed over
  // until the program has read them.
  for (const std::string name : {"deaf", "quitter"}) {
    // The two sizes fail at different points: 3 bytes are written at once and then stay unread,
    // while 1048576 bytes do not even fit into the pipe.
    for (const std::size_t size : {3u, 1u << 20}) {
      BackgroundTool tool({tools / name}, BackgroundTool::Output::kDiscard);
      EXPECT_FALSE(tool.Feed(std::string(size, 'x'), Clock::now() + 300ms)) << name << size;
    }
  }
}

TEST(BackgroundToolTest, TellsHowItEndedAndWhatItSaid) {
  ScriptTools tools;
  tools.Add("complains", "echo >&2; printf 'no \\033[1mdisplay\\n second line' >&2; exit 3");
  tools.Add("killed", "kill -9 $$");
  BackgroundTool complains({tools / "complains"}, BackgroundTool::Output::kDiscard);
  // With nothing to hand over, Feed succeeds although this script never reads its input.
  ASSERT_TRUE(complains.Feed({}, Clock::now() + 5000ms));
  const std::optional<ToolResult> ending = complains.WaitForEnding(Clock::now() + 5000ms);
  ASSERT_TRUE(ending.has_value());
  EXPECT_TRUE(ending->ExitedWith(3));
  // The system reports a child's end to one wait and then forgets it, so the result has to be
  // remembered.
  EXPECT_EQ(complains.Ending()->code, 3) << "asking again gives the same answer";
  // The blank first line is skipped and the second line of text is dropped. The escape byte
  // becomes a space, which together with the one after "no" makes two; the rest of the sequence,
  // "[1m", stays as text.
  EXPECT_EQ(complains.Complaint(), "no  [1mdisplay");

  BackgroundTool killed({tools / "killed"}, BackgroundTool::Output::kDiscard);
  const std::optional<ToolResult> killedEnding = killed.WaitForEnding(Clock::now() + 5000ms);
  ASSERT_TRUE(killedEnding.has_value());
  EXPECT_EQ(killedEnding->ending, ToolResult::Ending::kSignaled);
  EXPECT_EQ(killedEnding->code, SIGKILL);
  EXPECT_EQ(killed.Complaint(), "");

  BackgroundTool missing({tools / "missing"}, BackgroundTool::Output::kDiscard);
  EXPECT_FALSE(missing.started());
  // The English text relies on the test program setting LC_ALL to C.UTF-8 at its start.
  EXPECT_EQ(missing.startError(), "No such file or directory");
}

// A program that must not act for a run that has gone ends with it, while
// what it has started (the serving process wl-copy forks once confirmed) stays.
TEST(BackgroundToolTest, OneThatEndsWithUsIsKilledWhenWeEndButNotWhatItStarted) {
  ScriptTools tools;
  // Both ids are written before the echo into "ready", which blocks until a reader opens that
  // pipe; whoever gets the line finds both files complete. The final exec keeps the process id, so
  // "leader" names the sleep that must die.
  tools.Add("tool", R"sh(d=$(dirname "$0")
sleep 30 & echo $! > "$d/serving"
echo $$ > "$d/leader"
echo > "$d/ready"
exec sleep 30)sh");
  // Made before the fork, or the script's echo could create an ordinary file of that name and
  // nobody would wait.
  ASSERT_EQ(::mkfifo((tools / "ready").c_str(), 0600), 0);
  // The forked child plays the run that goes away, while this process stays to watch what becomes
  // of the tool and its helper.
  const pid_t run = ::fork();
  ASSERT_GE(run, 0);
  if (run == 0) {
    BackgroundTool tool({tools / "tool"}, BackgroundTool::Output::kDiscard, true);
    // Until its line says that it and what it started run.
    testing::ReadFile(tools / "ready");
    ::_exit(tool.started() ? 0 : 1);  // no destructor: the system ends it
  }
  int status = 0;
  // Once this returns the starter is gone, and status 0 says that the tool had really started.
  ASSERT_EQ(::waitpid(run, &status, 0), run);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The leader's end is awaited first, so that a kill which wrongly reached the helper too would
  // have been sent by the time the helper is looked at. Neither is a child of this process, so
  // waitpid could not be used.
  EXPECT_TRUE(EndsBy(PidIn(tools / "leader"), Clock::now() + 5000ms));
  EXPECT_TRUE(Runs(PidIn(tools / "serving")));
  ::kill(PidIn(tools / "serving"), SIGKILL);
}

TEST(BackgroundToolTest, OneThatEndsWithUsIsSetUpAsAnyOther) {
  ScriptTools tools;
  // Here ls lists all open descriptors as "number -> target", without a limit on their numbers.
  tools.Add("tool", R"sh(d=$(dirname "$0")
cat > "$d/input"
echo "$$ $(cut -d' ' -f6 /proc/$$/stat)" > "$d/session"
ls -l /proc/$$/fd > "$d/fds"
echo 'said' >&2; exit 4)sh");
  const int inherited = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(inherited, 0);
  BackgroundTool tool({tools / "tool"}, BackgroundTool::Output::kDiscard, true);
  ::close(inherited);
  ASSERT_TRUE(tool.started()) << tool.startError();
  EXPECT_TRUE(tool.Feed("record", Clock::now() + 5000ms));
  EXPECT_TRUE(tool.WaitForEnding(Clock::now() + 5000ms).value_or(ToolResult{}).ExitedWith(4));
  EXPECT_EQ(tool.Complaint(), "said");
  EXPECT_EQ(testing::ReadFile(tools / "input"), "record");
  // pid() has to be the id of the program itself in this mode too, as it is compared with the
  // script's own $$.
  EXPECT_EQ(testing::ReadFile(tools / "session"),
            std::to_string(tool.pid()) + " " + std::to_string(tool.pid()) + "\n");
  const std::string fds = testing::ReadFile(tools / "fds");
  EXPECT_NE(fds.find("-> /dev/null\n"), std::string::npos) << fds;  // its output, kept aside
  EXPECT_EQ(fds.find("/dev/zero"), std::string::npos) << fds;

  BackgroundTool missing({tools / "missing"}, BackgroundTool::Output::kDiscard, true);
  EXPECT_FALSE(missing.started());
  EXPECT_EQ(missing.startError(), "No such file or directory");
}

TEST(BackgroundToolTest, ReadsItsOutputUntilItsEndOrTheDeadline) {
  ScriptTools tools;
  // The carriage return and the missing final newline must come through unchanged.
  tools.Add("prints", "printf 'a\\r\\nb'");
  // After its one letter this program keeps the output open for 10 seconds, so the end does not
  // come before the 200 ms deadline.
  tools.Add("stays", "printf 'a'; exec sleep 10");
  std::string output;
  // Output may arrive in several pieces, so they are appended; the string is shared by both runs
  // and cleared between them.
  const auto take = [&output](std::string_view piece) { output += piece; };
  BackgroundTool prints({tools / "prints"}, BackgroundTool::Output::kPipe);
  EXPECT_TRUE(prints.ReadOutput(take, Clock::now() + 5000ms));
  EXPECT_EQ(output, "a\r\nb");
  output.clear();
  BackgroundTool stays({tools / "stays"}, BackgroundTool::Output::kPipe);
  EXPECT_FALSE(stays.ReadOutput(take, Clock::now() + 200ms));
  EXPECT_EQ(output, "a") << "what came before the deadline";
}

TEST(BackgroundToolTest, EndsEverythingItStartedUnlessKept) {
  ScriptTools tools;
  // The program leaves a helper running and ends, as a clipboard program
  // that serves the text in the background does.
  tools.Add("forks", "d=$(dirname \"$0\"); sleep 30 & echo $! > \"$d/helper.$1\"");
  // Declared outside the blocks because the checks come after both destructors have run.
  pid_t ended;
  pid_t kept;
  {
    BackgroundTool tool({tools / "forks", "ended"}, BackgroundTool::Output::kDiscard);
    ASSERT_TRUE(tool.WaitForEnding(Clock::now() + 5000ms).has_value());
    ended = PidIn(tools / "helper.ended");
  }
  {
    BackgroundTool tool({tools / "forks", "kept"}, BackgroundTool::Output::kDiscard);
    ASSERT_TRUE(tool.WaitForEnding(Clock::now() + 5000ms).has_value());
    kept = PidIn(tools / "helper.kept");
    // Must come before the block ends, since the destructor is what would end the helper.
    tool.Keep();
  }
  // PidIn gives 0 when there is no id, and kill(0, SIGKILL) would hit this test's own process
  // group.
  ASSERT_GT(ended, 0);
  ASSERT_GT(kept, 0);
  EXPECT_TRUE(EndsBy(ended, Clock::now() + 5000ms));
  EXPECT_TRUE(Runs(kept));
  ::kill(kept, SIGKILL);
}

TEST(FindProgramTest, FindsExecutablesInPathOrder) {
  FakeTools first({"zenity"});
  FakeTools second({"zenity", "kdialog"});
  // Both folders hold zenity, so the order of the entries decides; kdialog shows that the search
  // goes on to the second folder.
  const std::string path = first.searchPath() + ":" + second.searchPath();
  EXPECT_EQ(FindProgram("zenity", path), first.program("zenity"));
  EXPECT_EQ(FindProgram("kdialog", path), second.program("kdialog"));
  EXPECT_EQ(FindProgram("wl-copy", path), std::nullopt);
}

TEST(FindProgramTest, SkipsWhatCannotBeRun) {
  TempDir dir;
  WriteFile(dir / "plain", "not executable");
  std::filesystem::create_directory(dir.path() / "folder");
  std::filesystem::permissions(dir.path() / "folder", std::filesystem::perms::all);
  // Runnable programs of the same names stand in the later folder, so a correct search passes over
  // the text file and the directory and still finds something.
  FakeTools tools({"plain", "folder"});
  const std::string path = dir.path().string() + ":" + tools.searchPath();
  EXPECT_EQ(FindProgram("plain", path), tools.program("plain"));
  EXPECT_EQ(FindProgram("folder", path), tools.program("folder"));
}

TEST(FindProgramTest, EmptyEntriesAndOddNames) {
  FakeTools tools({"tool"});
  EXPECT_EQ(FindProgram("tool", "::" + tools.searchPath() + ":"), tools.program("tool"));
  EXPECT_EQ(FindProgram("tool", ""), std::nullopt);
  EXPECT_EQ(FindProgram("", tools.searchPath()), std::nullopt);
  // A name with slashes is a path, not a program name, and finds nothing.
  EXPECT_EQ(FindProgram("../" + tools.program("tool"), tools.searchPath()), std::nullopt);
}

}  // namespace
}  // namespace fuzeki::linux_platform
