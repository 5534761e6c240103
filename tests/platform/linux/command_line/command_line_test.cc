/*
 * Checks how arguments become a CommandLine and how its problems, the help and the version are
 * worded, without touching real files. ParseCommandLine takes a function that tells what a path
 * is, and KindOf answers from a small table, so each case depends on its arguments alone. One
 * table holds command lines that must parse and another those that must not; the second also feeds
 * the wording test, so a problem added there has its text checked in both languages.
 */
#include "platform/linux/command_line/command_line.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fuzeki::linux_platform {
namespace {

using Action = CommandLine::Action;

// What the tests' file system holds: "out" is a directory, "file.kif" a
// file; every other name is missing.
PathKind KindOf(const std::string& path) {
  // Both spellings of the directory are listed because the lookup compares the whole text.
  // "file.kif/" is not listed, so it counts as missing although "file.kif" exists.
  static const std::map<std::string, PathKind> kKinds = {{"out", PathKind::kDirectory},
                                                         {"out/", PathKind::kDirectory},
                                                         {"file.kif", PathKind::kOther}};
  const auto found = kKinds.find(path);
  return found == kKinds.end() ? PathKind::kMissing : found->second;
}

struct ParseCase {
  const char* name;
  std::vector<std::string> arguments;
  Action action;
  std::vector<std::string> pages;
  // Empty means that neither option was given, which differs from false, the answer of -n. In "-o
  // -c a.html" it stays empty, because -c is taken as the name of the output.
  std::optional<bool> comments;
  // The path decides the kind: "-" is standard output, an existing directory a directory, an
  // ending .kifu in any case a UTF-8 file, and other names, such as r.txt, a CP932 file.
  OutputKind output;
  std::string outputPath;
  // True as soon as an option stands on the line, and "--" alone is enough. A lone "-" is a page
  // and leaves it false.
  bool hasOptions;
};

// clang-format off
const ParseCase kParseCases[] = {
    {"NoArguments", {}, Action::kConvert, {}, {}, OutputKind::kClipboard, "", false},
    {"OnePageAsToday", {"a.html"}, Action::kConvert, {"a.html"}, {}, OutputKind::kClipboard, "", false},
    {"TwoPagesWithoutOutputGoToTheCore", {"a.html", "b.html"}, Action::kConvert, {"a.html", "b.html"}, {}, OutputKind::kClipboard, "", false},
    {"DashIsAPage", {"-"}, Action::kConvert, {"-"}, {}, OutputKind::kClipboard, "", false},
    {"CommentsLong", {"--comments", "a.html"}, Action::kConvert, {"a.html"}, true, OutputKind::kClipboard, "", true},
    {"NoCommentsShortAfterThePage", {"a.html", "-n"}, Action::kConvert, {"a.html"}, false, OutputKind::kClipboard, "", true},
    {"SameAnswerTwice", {"-c", "--comments", "a.html"}, Action::kConvert, {"a.html"}, true, OutputKind::kClipboard, "", true},
    {"DoubleDashEndsOptions", {"--", "-x", "--help", "-"}, Action::kConvert, {"-x", "--help", "-"}, {}, OutputKind::kClipboard, "", true},
    {"OutputKif", {"-o", "r.kif", "a.html"}, Action::kConvert, {"a.html"}, {}, OutputKind::kFileCp932, "r.kif", true},
    {"OutputKifuAnyCase", {"--output", "r.KIFU", "a.html"}, Action::kConvert, {"a.html"}, {}, OutputKind::kFileUtf8, "r.KIFU", true},
    {"OutputOtherEndingIsLikeKif", {"--output=r.txt", "a.html"}, Action::kConvert, {"a.html"}, {}, OutputKind::kFileCp932, "r.txt", true},
    {"OutputAttachedToShortOption", {"-or.kifu", "a.html"}, Action::kConvert, {"a.html"}, {}, OutputKind::kFileUtf8, "r.kifu", true},
    {"OutputExistingFileIsReplaced", {"-o", "file.kif", "a.html"}, Action::kConvert, {"a.html"}, {}, OutputKind::kFileCp932, "file.kif", true},
    {"OutputStandard", {"-o", "-", "a.html"}, Action::kConvert, {"a.html"}, {}, OutputKind::kStandardOutput, "-", true},
    {"OutputStandardFromStandardInput", {"-o-", "-"}, Action::kConvert, {"-"}, {}, OutputKind::kStandardOutput, "-", true},
    {"OutputDirectoryForOnePage", {"-o", "out", "a.html"}, Action::kConvert, {"a.html"}, {}, OutputKind::kDirectory, "out", true},
    {"OutputDirectoryForSeveralPages", {"a.html", "-o", "out/", "b.htm", "-n"}, Action::kConvert, {"a.html", "b.htm"}, false, OutputKind::kDirectory, "out/", true},
    {"OutputValueMayLookLikeAnOption", {"-o", "-c", "a.html"}, Action::kConvert, {"a.html"}, {}, OutputKind::kFileCp932, "-c", true},
    {"ClusteredFlagsThenOutput", {"-co", "r.kif", "a.html"}, Action::kConvert, {"a.html"}, true, OutputKind::kFileCp932, "r.kif", true},
    {"HelpWinsWhereItStands", {"a.html", "--help", "--bogus"}, Action::kHelp, {"a.html"}, {}, OutputKind::kClipboard, "", true},
    {"HelpInACluster", {"-ch"}, Action::kHelp, {}, true, OutputKind::kClipboard, "", true},
    {"Version", {"-V", "-o"}, Action::kVersion, {}, {}, OutputKind::kClipboard, "", true},
    {"VersionLong", {"--version"}, Action::kVersion, {}, {}, OutputKind::kClipboard, "", true},
};
// clang-format on

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// A case must match in full, including the fields it does not set out to test. Short options may
// be joined: "-co r.kif" sets comments and takes the next argument as the output, while "-or.kifu"
// has its value attached.
TEST_P(ParseTest, ReadsTheArguments) {
  const ParseCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.arguments, KindOf);
  EXPECT_EQ(line.action, c.action);
  EXPECT_FALSE(line.error.has_value());
  EXPECT_EQ(line.pages, c.pages);
  EXPECT_EQ(line.comments, c.comments);
  // After help or version the output is not compared, since nothing will be converted; pages and
  // comments read up to that point are still checked.
  if (c.action == Action::kConvert) {
    EXPECT_EQ(line.output, c.output);
    EXPECT_EQ(line.outputPath, c.outputPath);
  }
  EXPECT_EQ(line.hasOptions, c.hasOptions);
}

// The names become part of the test names, so they must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CommandLine, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One refused command line, with the problem and the argument to be named. The first problem from
// the left is reported: "--bogus --help" is an unknown option, not help.
struct ErrorCase {
  const char* name;
  std::vector<std::string> arguments;
  UsageProblem problem;
  // Holds the option as typed but without its value, "--output" for "--output=", and a single
  // letter from a cluster, "-z" for "-cz". For the output's target it holds the path; it is empty
  // where no single argument is to blame.
  std::string argument;
};

// clang-format off
const ErrorCase kErrorCases[] = {
    {"UnknownLongOption", {"--bogus", "a.html"}, UsageProblem::kUnknownOption, "--bogus"},
    {"LongOptionsAreNotAbbreviated", {"--out", "r.kif", "a.html"}, UsageProblem::kUnknownOption, "--out"},
    {"UnknownShortOption", {"-x"}, UsageProblem::kUnknownOption, "-x"},
    {"UnknownInACluster", {"-cz", "a.html"}, UsageProblem::kUnknownOption, "-z"},
    {"PageNamedLikeAnOption", {"-page.html"}, UsageProblem::kUnknownOption, "-p"},
    {"SingleDashLongNameIsShortOptions", {"-comments"}, UsageProblem::kOutputWithoutPage, ""},
    {"FirstProblemIsReported", {"--bogus", "--help"}, UsageProblem::kUnknownOption, "--bogus"},
    {"OutputLast", {"a.html", "-o"}, UsageProblem::kMissingValue, "-o"},
    {"OutputLongLast", {"a.html", "--output"}, UsageProblem::kMissingValue, "--output"},
    {"OutputEmpty", {"-o", "", "a.html"}, UsageProblem::kEmptyValue, "-o"},
    {"OutputLongEmpty", {"--output=", "a.html"}, UsageProblem::kEmptyValue, "--output"},
    {"OutputEmptyBeforeLaterProblems", {"a.html", "--output", "", "--bogus"}, UsageProblem::kEmptyValue, "--output"},
    {"FlagWithValue", {"--comments=yes", "a.html"}, UsageProblem::kUnexpectedValue, "--comments"},
    {"HelpWithValue", {"--help=all"}, UsageProblem::kUnexpectedValue, "--help"},
    {"CommentsAndNoComments", {"-c", "a.html", "--no-comments"}, UsageProblem::kCommentsConflict, ""},
    {"CommentsConflictInACluster", {"-nc", "a.html"}, UsageProblem::kCommentsConflict, ""},
    {"OutputTwice", {"-o", "a.kif", "-o", "b.kif", "a.html"}, UsageProblem::kOutputTwice, "-o"},
    {"OutputWithoutPage", {"-o", "r.kif"}, UsageProblem::kOutputWithoutPage, ""},
    {"OutputWithoutPageAfterDoubleDash", {"-o", "out", "--"}, UsageProblem::kOutputWithoutPage, ""},
    {"FileForTwoPages", {"-o", "file.kif", "a.html", "b.html"}, UsageProblem::kOutputNeedsDirectory, "file.kif"},
    {"StandardOutputForTwoPages", {"-o", "-", "a.html", "b.html"}, UsageProblem::kOutputNeedsDirectory, "-"},
    {"MissingFileForTwoPages", {"-o", "nowhere", "a.html", "b.html"}, UsageProblem::kOutputNeedsDirectory, "nowhere"},
    {"MissingFileInAMissingFolderForTwoPages", {"-o", "out2/x.kif", "a.html", "b.html"}, UsageProblem::kOutputNeedsDirectory, "out2/x.kif"},
    {"MissingDirectoryWithSlashForTwoPages", {"-o", "nowhere/", "a.html", "b.html"}, UsageProblem::kNoSuchDirectory, "nowhere/"},
    {"MissingDirectoryWithSlash", {"-o", "nowhere/", "a.html"}, UsageProblem::kNoSuchDirectory, "nowhere/"},
    {"FileNamedAsDirectory", {"-o", "file.kif/", "a.html"}, UsageProblem::kNoSuchDirectory, "file.kif/"},
    {"StandardInputIntoDirectory", {"-o", "out", "a.html", "-"}, UsageProblem::kStandardInputInDirectory, "out"},
};
// clang-format on

class UsageErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Checks that concern the line as a whole depend on the pages found. "-comments" reads as -c and
// then -o with the value "mments", so the problem is an output without a page. With two pages
// "nowhere" needs a directory, but "nowhere/", already written as one, is reported as a missing
// directory even for one page.
TEST_P(UsageErrorTest, IsReportedWithWhatCausedIt) {
  const ErrorCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.arguments, KindOf);
  EXPECT_EQ(line.action, Action::kUsageError);
  // Stops the test here when there is no error, because the lines below read through the optional.
  ASSERT_TRUE(line.error.has_value());
  EXPECT_EQ(line.error->problem, c.problem);
  EXPECT_EQ(line.error->argument, c.argument);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, UsageErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UsageErrorTextTest, OneLineNamingTheArgumentThenTheHint) {
  const UsageError error{UsageProblem::kUnknownOption, "--bogus"};
  EXPECT_EQ(UsageErrorText(error, MessageLanguage::kEnglish),
            "fuzeki: unknown option '--bogus'\nTry 'fuzeki --help' for more information.\n");
  EXPECT_EQ(
      UsageErrorText(error, MessageLanguage::kJapanese),
      "fuzeki: 不明なオプション '--bogus' です\n詳しくは 'fuzeki --help' を参照してください。\n");
}

TEST(UsageErrorTextTest, EveryProblemHasItsOwnLineInBothLanguages) {
  // Reuses the table above for its problems and arguments; the command lines in it are not parsed
  // again.
  for (const ErrorCase& c : kErrorCases) {
    for (const MessageLanguage language : {MessageLanguage::kEnglish, MessageLanguage::kJapanese}) {
      const std::string text = UsageErrorText({c.problem, c.argument}, language);
      const std::size_t firstEnd = text.find('\n');
      ASSERT_NE(firstEnd, std::string::npos) << c.name;
      EXPECT_EQ(text.rfind("fuzeki: ", 0), 0u) << c.name;
      // The first line must hold more than the prefix, so a problem without a wording of its own
      // fails here.
      EXPECT_GT(firstEnd, std::string("fuzeki: ").size()) << c.name;
      // Where the argument is empty this holds for any text, so it only demands something from the
      // problems that name an argument.
      EXPECT_NE(text.find(c.argument), std::string::npos) << c.name;
      // The second newline must be the last character, which allows exactly two lines: the problem
      // and the hint. A missing second newline fails as well, because find then returns npos.
      EXPECT_EQ(text.find('\n', firstEnd + 1), text.size() - 1) << c.name << ": two lines";
    }
  }
}

TEST(HelpTextTest, NamesEveryOptionInBothLanguages) {
  for (const MessageLanguage language : {MessageLanguage::kEnglish, MessageLanguage::kJapanese}) {
    const std::string_view help = HelpText(language);
    // Options are searched with their short form, long form and value as one piece, so the help
    // must keep this spacing. The "--" entry has spaces around it to keep it from matching the
    // start of a long option.
    for (const char* option : {"-o, --output FILE|DIR|-", "-c, --comments", "-n, --no-comments",
                               "-h, --help", "-V, --version", "  --  "}) {
      EXPECT_NE(help.find(option), std::string_view::npos) << option;
    }
    // The program name must follow the first space of the text. In "Usage: fuzeki [OPTIONS]" that
    // space is at 6 and the name at 7; the label before it may differ with the language.
    EXPECT_EQ(help.find("fuzeki ["), help.find(' ') + 1) << "the usage line comes first";
    EXPECT_TRUE(help.ends_with("\n"));
  }
  // Catches one language being answered with the other's text, which the checks in the loop would
  // accept.
  EXPECT_NE(HelpText(MessageLanguage::kEnglish), HelpText(MessageLanguage::kJapanese));
}

// The version the build declares (the project's, handed to this test by
// CMake on its own), not whatever the program was compiled with.
TEST(VersionTextTest, IsTheProgramNameAndTheProjectVersionOnOneLine) {
  EXPECT_EQ(VersionText(), std::string("fuzeki ") + FUZEKI_PROJECT_VERSION + "\n");
}

}  // namespace
}  // namespace fuzeki::linux_platform
