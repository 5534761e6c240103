/*
 * Turns the program's arguments into a CommandLine value and words the replies to a request for
 * help or version and to a wrong command line. ParseCommandLine reads the arguments from left to
 * right and returns at the first usage error or request for help or version. When the loop has run
 * to its end, ResolveOutput settles what the -o path is, since that depends on the number of
 * pages. It learns about the disk only through `kindOf`, a role PathKindOnDisk has the right shape
 * for. The texts exist in English and Japanese, and MessageLanguageOf picks between them from the
 * locale variables.
 */
#include "platform/linux/command_line.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/linux/ascii.h"

namespace fuzeki::linux_platform {
namespace {

// The help is the one description of the command line: the manual page is
// made from it at build time (packaging/make_man.py reads it from --help),
// so its layout is kept: a usage line, a summary line, paragraphs, then
// sections whose items are a term and its text in two columns.
constexpr std::string_view kHelpEnglish =
    R"(Usage: fuzeki [OPTIONS] PAGE...
Turns saved shogi game pages into game records in the KIF layout.

PAGE is a game page saved from the browser (HTML in Shift_JIS, or saved
again as UTF-8). Without -o,
the record of the one PAGE goes to the clipboard and a message says so, as
when a page is dropped on the program's icon. With -o, the records are
written to files or to standard output instead, and the clipboard is not
touched.

A PAGE named - is read from standard input. Records keep their CR LF line
ends. A file is written whole or not at all: a page that fails leaves an
existing file as it was.

When a page has comments and neither -c nor -n is given, the question is
asked once: in a message box without -o, on the terminal with -o (counted
as No when there is no terminal).

Options:
  -o, --output FILE|DIR|-  write the records instead of putting them on the
                           clipboard: a FILE ending in .kif gets the record
                           in Shift_JIS (CP932) as it is, a FILE ending in
                           .kifu gets it in UTF-8, any other FILE is written
                           like .kif; - is standard output (UTF-8); an
                           existing directory DIR gets one DIR/NAME.kif per
                           page, NAME being the page's name without .html or
                           .htm (a directory is needed for two or more pages;
                           DIR/ with a slash is always taken as a directory)
  -c, --comments           include the page's comments without asking
  -n, --no-comments        leave the comments out without asking
  -h, --help               show this help and exit
  -V, --version            show the version and exit
  --                       end of the options (a page named -x is -- -x)

Exit status:
  0  every record was copied or written
  1  a page failed: with -o, one line "fuzeki: PAGE: reason" on standard
     error for each; without -o, a message
  2  the command line is wrong
)";

// Covers the same options and exit codes as the English text, so a change in what an option does
// has to be made in both. The raw string starts right after its parenthesis and ends with a line
// break, so it can be printed as it stands.
constexpr std::string_view kHelpJapanese =
    R"(使い方: fuzeki [オプション] ページ...
保存した将棋の対局ページから KIF 形式の棋譜を作ります。

ページは、ブラウザーで保存した対局ページの HTML ファイルです (Shift_JIS の
まま、または UTF-8 で保存し直したもの)。-o を付けないときは、一つのページの
棋譜をクリップボードにコピーし、そのことをメッセージで知らせます (プログラム
のアイコンにページをドロップしたときと同じです)。-o を付けると、棋譜を
ファイルか標準出力に書き出し、クリップボードには触れません。

ページを - とすると標準入力から読みます。棋譜の改行コードは CR LF です。
ファイルは全部を書き終えたときだけ置き換わります。失敗したページは、すでに
あるファイルをそのまま残します。

コメントのあるページで -c も -n も付けないときは、コメントを出力するかを
一度だけ尋ねます。-o なしではメッセージで、-o ありでは端末で尋ねます (端末が
なければ「いいえ」として扱います)。

オプション:
  -o, --output FILE|DIR|-  棋譜をクリップボードではなく次の場所に書き出します。
                           .kif で終わる FILE には Shift_JIS (CP932) のまま、
                           .kifu で終わる FILE には UTF-8 で書きます。ほかの
                           名前の FILE には .kif と同じように書きます。- は
                           標準出力 (UTF-8) です。すでにあるフォルダー DIR
                           には、ページごとに DIR/名前.kif を書きます (名前は
                           ページのファイル名から .html か .htm を除いたもの)。
                           ページが二つ以上のときはフォルダーを指定します。
                           末尾に / を付けた DIR/ は、いつもフォルダーとして
                           扱います
  -c, --comments           コメントを尋ねずに出力します
  -n, --no-comments        コメントを尋ねずに省きます
  -h, --help               この説明を表示して終了します
  -V, --version            バージョンを表示して終了します
  --                       オプションの終わり (-x という名前のページは -- -x)

終了コード:
  0  すべての棋譜をコピーするか、書き出しました
  1  失敗したページがあります。-o ありでは、ページごとに
     "fuzeki: ページ: 理由" の一行を標準エラー出力に書きます。-o なしでは
     メッセージで知らせます
  2  コマンドラインに誤りがあります
)";

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr stops at the end of a shorter text instead of throwing, so "-" tested for "--" is
  // simply unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// Keeps what was parsed so far and marks it as an error, so that callers can return the result
// directly. `argument` is empty for problems whose message quotes nothing, such as
// kCommentsConflict.
CommandLine Failed(CommandLine line, UsageProblem problem, std::string argument) {
  line.action = CommandLine::Action::kUsageError;
  line.error = UsageError{problem, std::move(argument)};
  return line;
}

// Records the answer of -c or -n; false when the other one was given.
bool SetComments(CommandLine& line, bool include) {
  // `comments` holds no value until the first of the two options comes, and repeating the same one
  // is accepted: -c -c passes, -c -n does not.
  if (line.comments && *line.comments != include) {
    return false;
  }
  line.comments = include;
  return true;
}

// Decides what the -o argument is, once all pages are known.
CommandLine ResolveOutput(CommandLine line,
                          const std::function<PathKind(const std::string&)>& kindOf) {
  // Comes first, so `kindOf` is not asked about a path that no record would go to.
  if (line.pages.empty()) {
    return Failed(std::move(line), UsageProblem::kOutputWithoutPage, "");
  }
  const bool several = line.pages.size() > 1;
  const std::string& path = line.outputPath;
  if (path == "-") {
    // Standard output takes the record of one page only.
    if (several) {
      return Failed(std::move(line), UsageProblem::kOutputNeedsDirectory, path);
    }
    line.output = OutputKind::kStandardOutput;
    return line;
  }
  // Asked once, so that the tests below all judge the same answer even if the disk changes
  // meanwhile.
  const PathKind kind = kindOf(path);
  if (kind == PathKind::kDirectory) {
    for (const std::string& page : line.pages) {
      // Records in a directory are named after their pages, and standard input has no name to
      // lend. A single "-" among the pages refuses the whole command line.
      if (page == "-") {
        return Failed(std::move(line), UsageProblem::kStandardInputInDirectory, path);
      }
    }
    line.output = OutputKind::kDirectory;
    return line;
  }
  // A name ending in "/" can only mean a directory.
  if (kind == PathKind::kMissing && (several || path.ends_with('/'))) {
    // With two pages, a missing out.kif ends here just like a missing out/, since several records
    // need a directory. With one page, a missing out.kif goes on and counts as a file.
    return Failed(std::move(line), UsageProblem::kNoSuchDirectory, path);
  }
  // Whatever is left is no directory. Only a single page with a path that does not end in a slash
  // gets past this test, whether the file exists or not.
  if (several || path.ends_with('/')) {
    return Failed(std::move(line), UsageProblem::kOutputNeedsDirectory, path);
  }
  // The ending of the name alone picks the encoding: game.kifu is UTF-8, while game.kif, game.txt
  // and a name without an ending are CP932.
  line.output =
      EndsWithIgnoringAsciiCase(path, ".kifu") ? OutputKind::kFileUtf8 : OutputKind::kFileCp932;
  return line;
}

}  // namespace

// The first of the three that is set and not empty decides, even when it is not Japanese: LC_ALL=C
// with LANG=ja_JP.UTF-8 gives English. POSIX ranks the variables for messages in this order. Null
// stands for an unset variable.
MessageLanguage MessageLanguageOf(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value != nullptr && *value != '\0') {
      // Only the first two letters count, so ja, ja_JP.UTF-8 and ja_JP.eucJP are all Japanese.
      return StartsWith(value, "ja") ? MessageLanguage::kJapanese : MessageLanguage::kEnglish;
    }
  }
  return MessageLanguage::kEnglish;
}

// std::getenv gives null for an unset variable, which MessageLanguageOf passes over. The
// environment is read anew at each call.
MessageLanguage MessageLanguageOfThisProcess() {
  return MessageLanguageOf(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

// The order of the arguments matters, as the first decisive one ends the parse: "-h --bogus" asks
// for help, "--bogus -h" is an error. Pages and options may be mixed. Having no page is a usage
// error only with -o; otherwise `pages` just comes back empty.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             const std::function<PathKind(const std::string&)>& kindOf) {
  CommandLine line;
  bool outputGiven = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is the page on standard input, so it must be let through before the test for a
    // leading dash. After "--" each argument is a page, even -x.
    if (optionsEnded || argument == "-" || !StartsWith(argument, "-")) {
      line.pages.push_back(argument);
      continue;
    }
    // Set for "--" too, although that names no option.
    line.hasOptions = true;
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // The value of -o: the rest of its argument, else the next argument.
    auto takeOutput = [&](std::optional<std::string> attached,
                          const std::string& option) -> std::optional<UsageError> {
      // Tested before a value is looked for, so "-o a -o" is reported as a second -o and not as a
      // missing value.
      if (outputGiven) {
        return UsageError{UsageProblem::kOutputTwice, option};
      }
      if (!attached) {
        if (i + 1 >= arguments.size()) {
          return UsageError{UsageProblem::kMissingValue, option};
        }
        // Advances the outer loop's own index, so the value is not read again as a page or an
        // option. It is taken whatever it looks like: "-o -" means standard output, and "-o -c" a
        // file named -c.
        attached = arguments[++i];
      }
      outputGiven = true;
      line.outputPath = *attached;
      return std::nullopt;
    };

    if (StartsWith(argument, "--")) {
      // Only the first "=" splits, so --output=a=b has the value a=b. Without one, find gives npos
      // and substr keeps the whole argument as the name.
      const std::size_t equals = argument.find('=');
      const std::string name = argument.substr(0, equals);
      std::optional<std::string> value;
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      }
      if (name == "--output") {
        if (auto error = takeOutput(value, name)) {
          return Failed(std::move(line), error->problem, error->argument);
        }
        continue;
      }
      // Names have to match in full, so --comment is unknown. Coming before the test for a value,
      // this reports --foo=1 as unknown and leaves --help=1 to be reported as an option with an
      // unexpected value.
      if (name != "--comments" && name != "--no-comments" && name != "--help" &&
          name != "--version") {
        return Failed(std::move(line), UsageProblem::kUnknownOption, argument);
      }
      if (value) {
        return Failed(std::move(line), UsageProblem::kUnexpectedValue, name);
      }
      if (name == "--help") {
        line.action = CommandLine::Action::kHelp;
        return line;
      }
      if (name == "--version") {
        line.action = CommandLine::Action::kVersion;
        return line;
      }
      if (!SetComments(line, name == "--comments")) {
        return Failed(std::move(line), UsageProblem::kCommentsConflict, "");
      }
      continue;
    }

    // One or more short options in one argument: -cn, -o FILE, -oFILE.
    for (std::size_t j = 1; j < argument.size(); ++j) {
      const char option = argument[j];
      const std::string shown = std::string("-") + option;
      if (option == 'h') {
        line.action = CommandLine::Action::kHelp;
        return line;
      }
      if (option == 'V') {
        line.action = CommandLine::Action::kVersion;
        return line;
      }
      if (option == 'c' || option == 'n') {
        if (!SetComments(line, option == 'c')) {
          return Failed(std::move(line), UsageProblem::kCommentsConflict, "");
        }
        continue;
      }
      if (option == 'o') {
        // Stays empty when the "o" is the argument's last letter, which sends takeOutput to the
        // next argument. In -cogame.kif, j is 2 at the "o" and the value is substr(3), game.kif.
        std::optional<std::string> attached;
        if (j + 1 < argument.size()) {
          attached = argument.substr(j + 1);
        }
        if (auto error = takeOutput(attached, shown)) {
          return Failed(std::move(line), error->problem, error->argument);
        }
        // The rest of the argument was the value, so its letters must not be read as options.
        break;
      }
      // Names just the letter that is not known: -cx is reported as -x.
      return Failed(std::move(line), UsageProblem::kUnknownOption, shown);
    }
  }
  if (outputGiven) {
    return ResolveOutput(std::move(line), kindOf);
  }
  return line;
}

// stat follows symbolic links, so a link to a directory is kDirectory and a link that points
// nowhere is kMissing. Each failure of stat counts as kMissing, such as a parent directory that
// may not be searched.
PathKind PathKindOnDisk(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return PathKind::kMissing;
  }
  return S_ISDIR(status.st_mode) ? PathKind::kDirectory : PathKind::kOther;
}

// The view points into a string constant, so it stays valid for the whole run.
std::string_view HelpText(MessageLanguage language) {
  return language == MessageLanguage::kJapanese ? kHelpJapanese : kHelpEnglish;
}

std::string VersionText() { return std::string("fuzeki ") + FUZEKI_VERSION + "\n"; }

std::string UsageErrorText(const UsageError& error, MessageLanguage language) {
  const bool ja = language == MessageLanguage::kJapanese;
  const std::string quoted = "'" + error.argument + "'";
  std::string problem;
  // There is no default, so a new UsageProblem needs its own case here; without one the reason
  // after "fuzeki: " would be empty.
  switch (error.problem) {
    case UsageProblem::kUnknownOption:
      problem = ja ? "不明なオプション " + quoted + " です" : "unknown option " + quoted;
      break;
    case UsageProblem::kMissingValue:
      problem =
          ja ? "オプション " + quoted + " には値が必要です" : "option " + quoted + " needs a value";
      break;
    case UsageProblem::kUnexpectedValue:
      problem = ja ? "オプション " + quoted + " は値を取りません"
                   : "option " + quoted + " takes no value";
      break;
    case UsageProblem::kCommentsConflict:
      problem = ja ? "-c と -n は同時に指定できません" : "-c and -n cannot be given together";
      break;
    case UsageProblem::kOutputTwice:
      problem = ja ? "出力先 (-o) は一つだけ指定してください" : "-o can be given only once";
      break;
    case UsageProblem::kOutputWithoutPage:
      problem = ja ? "-o にはページの指定が必要です" : "-o needs a page";
      break;
    case UsageProblem::kOutputNeedsDirectory:
      problem = ja ? "ページが二つ以上のときは -o に既にあるディレクトリを指定してください (" +
                         quoted + " はディレクトリではありません)"
                   : "two or more pages need an existing directory for -o (" + quoted +
                         " is not a directory)";
      break;
    case UsageProblem::kNoSuchDirectory:
      problem = ja ? "ディレクトリ " + quoted + " がありません"
                   : "directory " + quoted + " does not exist";
      break;
    case UsageProblem::kStandardInputInDirectory:
      problem = ja ? "標準入力のページ (-) には名前がないため、ディレクトリ " + quoted +
                         " には書けません (-o FILE か -o - を使ってください)"
                   : "a page read from standard input (-) has no name to write into directory " +
                         quoted + " (use -o FILE or -o -)";
      break;
  }
  const std::string hint = ja ? "詳しくは 'fuzeki --help' を見てください。"
                              : "Try 'fuzeki --help' for more information.";
  // Two lines, both ended, so the caller adds no line break of its own.
  return "fuzeki: " + problem + "\n" + hint + "\n";
}

}  // namespace fuzeki::linux_platform
