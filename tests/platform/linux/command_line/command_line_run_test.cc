// The command line over a recording platform: what reaches the desktop
// session (boxes, clipboard), the files and the standard streams.
#include "platform/linux/command_line/command_line_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/command_line/page_file.h"
#include "platform/linux/cp932_iconv.h"
#include "platform/linux/test_support.h"
#include "support/fake_platform.h"

namespace fuzeki::linux_platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The build supplies the folder. Pages and expected records lie side by side in it; the page with
// comments has two records, with_comments_yes.kif and with_comments_no.kif, one for each answer.
const std::string kData = FUZEKI_E2E_DATA;
const std::string kWithComments = kData + "/with_comments.html";
const std::string kWithoutComments = kData + "/without_comments.html";
const std::string kNoMoves = kData + "/no_moves.html";
const std::string kBadNumber = kData + "/bad_comment_number.html";
const std::string kPrompt = "Fuzeki: コメントを出力しますか? [y/N] ";

// The desktop session, recorded; pages are real files.
class SessionPlatform : public fuzeki::testing::FakePlatform {
 public:
  // A known text, so that a clipboard that was never written differs from one that was written
  // with an empty record.
  SessionPlatform() { clipboard = "sentinel"; }
  // The path is noted before the file is opened, so a page that fails to open is listed too, and
  // an empty list proves that no page was even tried.
  std::unique_ptr<ByteSource> OpenPage(const std::string& path) override {
    openedPaths.push_back(path);
    return OpenPageFile(path);
  }
};

// Standard input, output and error as pipes; what is typed is there before
// the run starts.
class Streams {
 public:
  // The console gets bare descriptors that the pipes go on owning, so it must not be used after
  // this object is gone. They are set in the body because console is declared before the pipes and
  // is therefore initialised first. The terminal path leads nowhere, which keeps a test away from
  // a real terminal unless it sets its own.
  explicit Streams(const std::string& typed = "") : input_(testing::TypedInput(typed)) {
    console.inputFd = input_.read.get();
    console.outputFd = output_.write.get();
    console.errorFd = error_.write.get();
    console.terminalPath = "/nonexistent/tty";
  }

  // Reading empties the pipe, so what was read is added to out_ and the whole text since the start
  // is returned. A test may call this twice, or run several commands on one Streams, and still see
  // everything.
  std::string output() { return out_ += testing::ReadAvailable(output_.read.get()); }
  std::string error() { return err_ += testing::ReadAvailable(error_.read.get()); }
  // Nothing is kept here, unlike output() and error(): the bytes returned are gone from the pipe,
  // and a second call would not give them again.
  std::string unread() const { return testing::ReadAvailable(input_.read.get()); }

  Session console;

 private:
  Pipe input_;
  Pipe output_ = testing::OutputCollector();
  Pipe error_ = testing::OutputCollector();
  std::string out_, err_;
};

// The record the clipboard run gives for `page` with comments chosen or not.
std::string ClipboardRecord(const std::string& page, bool comments) {
  // Runs without -o, so the record goes to the clipboard in CP932, and with -c or -n, so no
  // question needs an answer. The result is the reference that the file and stream outputs are
  // compared with.
  SessionPlatform system;
  Streams streams;
  EXPECT_EQ(RunCommandLine(system, {comments ? "-c" : "-n", page}, streams.console), 0);
  EXPECT_EQ(system.clipboardWrites, 1);
  return system.clipboard;
}

// The session was left alone: no box, no clipboard.
void ExpectSessionUntouched(const SessionPlatform& system) {
  // The message is evaluated only when the check fails, and then there is a box for front() to
  // return.
  EXPECT_TRUE(system.boxes.empty()) << system.boxes.front().text;
  EXPECT_EQ(system.clipboardWrites, 0);
  EXPECT_EQ(system.clipboard, "sentinel");
}

TEST(RunCommandLineTest, HelpVersionAndUsageErrorsDoNothingElse) {
  struct Case {
    std::vector<std::string> arguments;
    int code;
    std::string outputStart;
    std::string error;
  };
  // outputStart is just the beginning of the expected output, since the help and version texts go
  // on after it; error is the complete text. Usage errors end with 2 and write nothing to the
  // output.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: fuzeki [OPTIONS] PAGE...\n", ""},
      {{"-h", kWithComments}, 0, "Usage: fuzeki", ""},
      {{"-V"}, 0, "fuzeki ", ""},
      {{"--bogus", kWithComments},
       2,
       "",
       "fuzeki: unknown option '--bogus'\nTry 'fuzeki --help' for more information.\n"},
      {{"-c", "-n", kWithComments},
       2,
       "",
       "fuzeki: -c and -n cannot be given together\nTry 'fuzeki --help' for more information.\n"},
      {{"-o", "x.kif"},
       2,
       "",
       "fuzeki: -o needs a page\nTry 'fuzeki --help' for more information.\n"},
      {{"-c", "-o", "", kWithComments},
       2,
       "",
       "fuzeki: option '-o' needs a value that is not empty\nTry 'fuzeki --help' for more "
       "information.\n"},
  };
  for (const Case& c : cases) {
    SessionPlatform system;
    Streams streams;
    EXPECT_EQ(RunCommandLine(system, c.arguments, streams.console), c.code) << c.arguments[0];
    EXPECT_EQ(streams.output().substr(0, c.outputStart.size()), c.outputStart);
    // An empty outputStart matches the start of any output, so this line is what demands that an
    // error case prints nothing there, and that help and version print something.
    EXPECT_EQ(c.outputStart.empty(), streams.output().empty());
    EXPECT_EQ(streams.error(), c.error);
    ExpectSessionUntouched(system);
    EXPECT_TRUE(system.openedPaths.empty());
  }
}

TEST(RunCommandLineTest, WithoutOptionsTheSessionRunsTheCoreAsItIs) {
  SessionPlatform system;
  // With no option given, the core takes its page from the platform's arguments, so they must
  // repeat the vector passed below. The tests that give options leave them unset.
  system.arguments = {kWithComments};  // what the session got from main()
  system.answers = {kIdYes};
  Streams streams;
  EXPECT_EQ(RunCommandLine(system, {kWithComments}, streams.console), 0);
  ASSERT_EQ(system.boxes.size(), 2u) << "the question, then the confirmation";
  EXPECT_EQ(system.boxes[0].flags, kMbYesNo | kMbIconQuestion);
  EXPECT_EQ(system.clipboard, ReadFile(kData + "/with_comments_yes.kif"));

  SessionPlatform two;
  two.arguments = {kWithComments, kWithoutComments};
  // Two pages without an option are no usage error for the command line, which would end with 2;
  // the core refuses them itself with its box, and the run ends with 1 before a page is opened.
  EXPECT_EQ(RunCommandLine(two, {kWithComments, kWithoutComments}, streams.console), 1);
  ASSERT_EQ(two.boxes.size(), 1u);
  EXPECT_EQ(two.boxes[0].flags, kMbIconWarning) << "the wrong-argument box";
  EXPECT_TRUE(two.openedPaths.empty());
  // Both runs share these streams and their text adds up, so one comparison shows that neither run
  // printed anything.
  EXPECT_EQ(streams.output() + streams.error(), "");
}

TEST(RunCommandLineTest, CommentsAnsweredInAdvanceForTheClipboard) {
  for (const bool comments : {true, false}) {
    SessionPlatform system;  // has no answers: a question would fail the test
    Streams streams;
    const std::string option = comments ? "--comments" : "--no-comments";
    EXPECT_EQ(RunCommandLine(system, {option, kWithComments}, streams.console), 0);
    ASSERT_EQ(system.boxes.size(), 1u);
    EXPECT_EQ(system.boxes[0].flags, kMbIconInformation) << "only the confirmation";
    EXPECT_EQ(system.clipboard,
              ReadFile(kData + (comments ? "/with_comments_yes.kif" : "/with_comments_no.kif")));
  }
}

TEST(RunCommandLineTest, EveryOutputHoldsTheClipboardsRecord) {
  for (const std::string& page : {kWithComments, kWithoutComments}) {
    for (const bool comments : {true, false}) {
      // Taken anew for each page and answer, so the five outputs below are measured against the
      // same conversion sent to the clipboard rather than against a stored file.
      const std::string record = ClipboardRecord(page, comments);
      const std::string answer = comments ? "-c" : "-n";
      TempDir dir;
      SessionPlatform system;
      Streams streams;
      // The ending picks the encoding: .kif and .txt get the clipboard's CP932 bytes, .kifu gets
      // UTF-8. A directory gets a .kif named after the page, and standard output gets UTF-8.
      EXPECT_EQ(RunCommandLine(system, {answer, "-o", dir / "r.kif", page}, streams.console), 0);
      EXPECT_EQ(RunCommandLine(system, {answer, "-o", dir / "r.kifu", page}, streams.console), 0);
      EXPECT_EQ(RunCommandLine(system, {answer, "-o", dir / "r.txt", page}, streams.console), 0);
      EXPECT_EQ(RunCommandLine(system, {answer, "--output=" + dir.path().string(), page},
                               streams.console),
                0);
      EXPECT_EQ(RunCommandLine(system, {answer, "-o", "-", page}, streams.console), 0);
      EXPECT_EQ(ReadFile(dir / "r.kif"), record);
      EXPECT_EQ(ReadFile(dir / "r.txt"), record);
      EXPECT_EQ(ReadFile(dir / "r.kifu"), Cp932ToUtf8(record));
      // The slash binds before the plus, so ".kif" is appended to the finished path:
      // with_comments.html gives with_comments.kif in the directory.
      EXPECT_EQ(ReadFile(dir / fs::path(page).stem().string() + ".kif"), record);
      EXPECT_EQ(streams.output(), Cp932ToUtf8(record));
      EXPECT_EQ(streams.error(), "");
      ExpectSessionUntouched(system);
    }
  }
}

TEST(RunCommandLineTest, StandardInputIsThePageDash) {
  const std::string record = ClipboardRecord(kWithComments, true);
  {
    SessionPlatform system;
    Streams streams(ReadFile(kWithComments));
    EXPECT_EQ(RunCommandLine(system, {"-c", "-o", "-", "-"}, streams.console), 0);
    EXPECT_EQ(streams.output(), Cp932ToUtf8(record));
    // The page came through the input descriptor, so the platform was never asked to open one, not
    // even under the name "-".
    EXPECT_TRUE(system.openedPaths.empty());
  }
  {
    SessionPlatform system;
    Streams streams(ReadFile(kWithComments));
    EXPECT_EQ(RunCommandLine(system, {"-c", "-"}, streams.console), 0);
    EXPECT_EQ(system.clipboard, record);
  }
}

TEST(RunCommandLineTest, BatchGoesOnPastFailingPagesAndNamesThem) {
  TempDir out;
  // Stands where the record of no_moves.html would go; opening the target before the page has been
  // converted would empty it.
  WriteFile(out / "no_moves.kif", "kept");
  SessionPlatform system;
  Streams streams;
  const std::vector<std::string> arguments = {"-n",
                                              "-o",
                                              out.path().string(),
                                              kWithComments,
                                              kNoMoves,
                                              kData + "/missing.html",
                                              kBadNumber,
                                              kWithoutComments};
  // A single failing page makes the result 1, though the pages before and after it are written.
  // The good page at the very end shows that three failures in a row do not stop the run.
  EXPECT_EQ(RunCommandLine(system, arguments, streams.console), 1);
  EXPECT_EQ(ReadFile(out / "with_comments.kif"), ReadFile(kData + "/with_comments_no.kif"));
  EXPECT_EQ(ReadFile(out / "without_comments.kif"), ReadFile(kData + "/without_comments.kif"));
  EXPECT_EQ(ReadFile(out / "no_moves.kif"), "kept") << "a failed page leaves its target";
  EXPECT_FALSE(fs::exists(out / "missing.kif"));
  EXPECT_FALSE(fs::exists(out / "bad_comment_number.kif"));
  // One line per failed page in the order of the arguments, each naming the page as it was given,
  // then the reason.
  EXPECT_EQ(streams.error(),
            "fuzeki: " + kNoMoves + ": the page holds no move\n" +  //
                "fuzeki: " + kData + "/missing.html: cannot open the page '" + kData +
                "/missing.html': No such file or "
                "directory\n" +
                "fuzeki: " + kBadNumber + ": line 3: a number on the page is not valid\n");
  EXPECT_EQ(streams.output(), "");
  ExpectSessionUntouched(system);
}

TEST(RunCommandLineTest, FailingPageLeavesTheFileItWouldReplace) {
  TempDir dir;
  // One name for each encoding, so that both ways of writing a file are shown to leave the old one
  // alone.
  for (const std::string name : {"r.kif", "r.kifu"}) {
    WriteFile(dir / name, "the old record");
    SessionPlatform system;
    Streams streams;
    EXPECT_EQ(RunCommandLine(system, {"-o", dir / name, kNoMoves}, streams.console), 1);
    EXPECT_EQ(ReadFile(dir / name), "the old record");
  }
  // Counts the entries after both failures: just the two old files, so no temporary file was left
  // beside them. A default-made directory_iterator is the end of the range.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(RunCommandLineTest, SecondPageOfTheSameNameIsNotWrittenOverTheFirst) {
  TempDir pages;
  TempDir out;
  fs::create_directory(pages.path() / "other");
  // game.html and other/game.htm both lead to game.kif in the output directory. The first page
  // keeps the name; the second is reported, and the run ends with 1.
  fs::copy_file(kWithComments, pages / "game.html");
  fs::copy_file(kWithoutComments, pages / "other/game.htm");
  SessionPlatform system;
  Streams streams;
  EXPECT_EQ(
      RunCommandLine(
          system, {"-c", "-o", out.path().string(), pages / "game.html", pages / "other/game.htm"},
          streams.console),
      1);
  EXPECT_EQ(ReadFile(out / "game.kif"), ReadFile(kData + "/with_comments_yes.kif"));
  EXPECT_EQ(streams.error(), "fuzeki: " + (pages / "other/game.htm") + ": " + (out / "game.kif") +
                                 " belongs to an earlier page of the same name and is not "
                                 "written over\n");
}

TEST(RunCommandLineTest, QuestionIsAskedOnceForTheWholeRunOnTheTerminal) {
  // Only "y\n" among these means yes; "no\n" and an input that ends without an answer both mean
  // no.
  for (const std::string typed : {"y\n", "no\n", ""}) {
    TempDir out;
    SessionPlatform system;
    Streams streams(typed);
    // Makes the pipe count as a terminal, so the answer is read from it and the question appears
    // on the error stream.
    streams.console.inputIsTerminal = true;
    // The page without comments comes first and one more page follows the question, so the answer
    // has to last for the rest of the run. The bad page is why the result is 1.
    const std::vector<std::string> arguments = {"-o", out.path().string(), kWithoutComments,
                                                kWithComments, kBadNumber};
    EXPECT_EQ(RunCommandLine(system, arguments, streams.console), 1);
    const bool yes = typed == "y\n";
    EXPECT_EQ(ReadFile(out / "with_comments.kif"),
              ReadFile(kData + (yes ? "/with_comments_yes.kif" : "/with_comments_no.kif")));
    const std::string error = streams.error();
    EXPECT_EQ(error.find(kPrompt), 0u) << error;
    // The search starts at 1, past the prompt found at 0, so a hit would be a second question.
    EXPECT_EQ(error.find(kPrompt, 1), std::string::npos) << "asked once: " << error;
    ExpectSessionUntouched(system);
  }
}

TEST(RunCommandLineTest, WithoutATerminalTheAnswerIsNoAndANoteSaysSo) {
  TempDir out;
  SessionPlatform system;
  Streams streams("y\n");  // a pipe: not read for the answer
  const std::vector<std::string> arguments = {"-o", out.path().string(), kWithComments,
                                              kWithoutComments, kBadNumber};
  EXPECT_EQ(RunCommandLine(system, arguments, streams.console), 1);
  EXPECT_EQ(ReadFile(out / "with_comments.kif"), ReadFile(kData + "/with_comments_no.kif"));
  const std::string error = streams.error();
  EXPECT_EQ(error.find("fuzeki: no terminal to answer the comment question"), 0u) << error;
  // "fuzeki: " takes 8 characters and "no terminal" the next 11, up to 19; searching from 20 skips
  // the first note and finds only a repeated one.
  EXPECT_EQ(error.find("no terminal", 20), std::string::npos) << "one note: " << error;
  EXPECT_EQ(streams.unread(), "y\n");
}

// A pseudo-terminal standing in for the one the program was started in.
class PseudoTerminal {
 public:
  // grantpt and unlockpt must both succeed before the other side can be opened, and O_NOCTTY keeps
  // the terminal from becoming the test's own. On failure the test is marked as failed and path_
  // stays empty.
  PseudoTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (!master_.valid() || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    // ptsname returns a buffer that a later call may overwrite, so the name is copied. The master
    // is then made non-blocking, so that reading it returns when nothing is waiting.
    path_ = ::ptsname(master_.get());
    ::fcntl(master_.get(), F_SETFL, O_NONBLOCK);
  }
  const std::string& path() const { return path_; }
  void Type(const std::string& text) { EXPECT_TRUE(WriteAll(master_.get(), text)); }
  // Holds what the program wrote to the terminal, and by default the echo of what was typed as
  // well, so look for a text in it rather than compare the whole.
  std::string Shown() const { return testing::ReadAvailable(master_.get()); }

 private:
  UniqueFd master_;
  std::string path_;
};

TEST(RunCommandLineTest, TerminalAnswersWhenStandardInputIsAPipeOrThePage) {
  for (const bool pageOnInput : {false, true}) {
    PseudoTerminal terminal;
    TempDir out;
    SessionPlatform system;
    // The pipe says "n" while the terminal says "y", so the record itself shows which of the two
    // was asked.
    Streams streams(pageOnInput ? ReadFile(kWithComments) : "n\n");
    streams.console.terminalPath = terminal.path();
    streams.console.inputIsTerminal = pageOnInput;  // a page on a terminal is not its answer
    // Typed before the question: the terminal keeps it, as it would keep
    // what a user types ahead.
    int slave = ::open(terminal.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    // The newline is needed: a terminal in its default mode hands input to a reader only by whole
    // lines.
    terminal.Type("y\n");
    const std::string page = pageOnInput ? "-" : kWithComments;
    EXPECT_EQ(RunCommandLine(system, {"-o", out / "r.kif", page}, streams.console), 0);
    ::close(slave);
    EXPECT_EQ(ReadFile(out / "r.kif"), ReadFile(kData + "/with_comments_yes.kif"));
    EXPECT_NE(terminal.Shown().find(kPrompt), std::string::npos);
    // The question went to the terminal alone; it uses the error stream when standard input is the
    // terminal that answers.
    EXPECT_EQ(streams.error(), "");
    // Checked only for the pipe, where the "n" must still be waiting; in the other case the run
    // has consumed the input as its page.
    if (!pageOnInput) {
      EXPECT_EQ(streams.unread(), "n\n");
    }
  }
}

TEST(RunCommandLineTest, ReasonsFollowTheMessageLanguage) {
  SessionPlatform system;
  Streams streams;
  streams.console.language = MessageLanguage::kJapanese;
  TempDir out;
  // This page has no moves, so it fails without the comment question, and the note about a missing
  // terminal does not appear in the text below.
  EXPECT_EQ(RunCommandLine(system, {"-o", out / "r.kif", kNoMoves}, streams.console), 1);
  EXPECT_EQ(RunCommandLine(system, {"--bogus"}, streams.console), 2);
  EXPECT_EQ(streams.error(), "fuzeki: " + kNoMoves +
                                 ": ページに指し手が一つもありません\n"
                                 "fuzeki: 不明なオプション '--bogus' です\n"
                                 "詳しくは 'fuzeki --help' を参照してください。\n");
}

}  // namespace
}  // namespace fuzeki::linux_platform
