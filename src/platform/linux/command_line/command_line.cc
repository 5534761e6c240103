/*
 * Parses the program's arguments into a CommandLine value and supplies the help, version and usage
 * error texts in English and Japanese. ParseCommandLine cuts an option and its value out of an
 * argument, FindOption looks the option up in a table, and a switch on the short name in its row
 * acts on it, so long and short forms share one path. The -o path is only stored during the loop;
 * ResolveOutput judges it afterwards against the full list of pages and the answer of `kindOf`.
 * The first usage error ends the parse and comes back inside the CommandLine, for UsageErrorText
 * to put into words.
 */
#include "platform/linux/command_line/command_line.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/linux/ascii.h"

namespace fuzeki::linux_platform {
namespace {

// The help is the one description of the command line: the manual page is
// made from it at build time by help2man, so its layout is the one help2man
// reads: a usage line, a summary line, paragraphs, then sections whose
// items are a term and its text in two columns.
constexpr std::string_view kHelpEnglish =
    R"(Usage: fuzeki [OPTIONS] PAGE...
Turns saved shogi game pages into game records in the KIF layout.

PAGE is a game page saved from the browser (HTML in Shift_JIS, or saved
again as UTF-8; a page saved whole as one file, .mht or .mhtml, or as a
Safari web archive, .webarchive, is read from inside that file). Without -o,
the record of the one PAGE goes to the clipboard and a message says so, as
when a page is dropped on the program's icon. With -o, the records are
written to files or to standard output instead, and the clipboard is not
touched.

The move lines are written the way every KIF reader reads them, which may
differ from the page's move texts: without the side marks, with one
full-width blank after the same-square sign, the pieces under their KIF
names, without the words that tell pieces apart and without a declined
promotion (the square in brackets says which piece moved), and a piece put
from a hand marked as a drop. Texts that are no move stay as the page gives
them, without the side mark. A game that starts from one of the ten standard
handicaps gets its handicap line after the tournament line.

A PAGE named - is read from standard input. Records keep their CR LF line
ends. A file is written whole or not at all: a page that fails leaves an
existing file as it was. An existing file is replaced by a new file of the
same name and permissions, so other hard links to it keep the old record;
through a symbolic link, the file it points to is replaced and the link
stays. The page itself is never written over. A name that stands for a
descriptor the program was given, such as /dev/stdout or /dev/fd/3, is
written to that descriptor where it stands (appended when it appends),
never replaced.

When a page has comments and neither -c nor -n is given, the question is
asked once. Without -o, it is a [y/N] prompt on standard error when
standard input is a terminal; when it is not (started from the desktop, or
with standard input redirected), the question and the messages are dialogs
on the display (zenity, kdialog or xmessage), and the question counts as No
when no dialog can be shown. With -o, the question is asked on the
terminal, even with standard input redirected, and counts as No when there
is no terminal. At the prompt, y or yes answers Yes, as does the Japanese
yes (hai, in hiragana); any other answer, an empty line included, is No.

Options:
  -o, --output FILE|DIR|-  write the records instead of putting them on the
                           clipboard: a FILE ending in .kif gets the record
                           in Shift_JIS (CP932) as it is, a FILE ending in
                           .kifu gets it in UTF-8, any other FILE is written
                           like .kif; - is standard output (UTF-8); an
                           existing directory DIR gets one DIR/NAME.kif per
                           page, NAME being the page's name without .html,
                           .htm, .mhtml, .mht or .webarchive (a directory is
                           needed for two or more pages; DIR/ with a slash is
                           always taken as a directory)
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

// The counterpart of the English text, with the same options and exit codes. Neither is made from
// the other or from kOptions, so a new or changed option has to be written into both by hand.
constexpr std::string_view kHelpJapanese =
    R"(使用法: fuzeki [オプション] ページ...
保存した将棋の対局ページから、KIF 形式の棋譜を作成します。

ページは、ブラウザーで保存した対局ページの HTML ファイルです (Shift_JIS の
まま、または UTF-8 で保存し直したもの。1 つのファイルとして保存したページ
(.mht、.mhtml) や Safari の Web アーカイブ (.webarchive) は、その中のページを
読み込みます)。-o を指定しないときは、ページ一つの棋譜をクリップボードに
コピーし、メッセージで知らせます (プログラムのアイコンにページをドロップ
したときと同じ動作です)。-o を指定すると、棋譜をファイルか標準出力に書き
出し、クリップボードは変更しません。

指し手の行は、どの KIF 読み込みでも読める形で書くため、ページの指し手と
違うことがあります。▲ と △ は書かず、「同」の後ろは全角空白一つ、駒は
KIF の名前 (王は玉、竜は龍) で書き、駒を見分ける「右」「上」などの語と
「不成」は省き (どの駒が動いたかは括弧の中の升目が示します)、持ち駒を
打った手には「打」を付けます。指し手でない文字は、▲ と △ を除いて
ページのとおりです。
十種類の決まった駒落ちで始まる対局には、棋戦の行の次に手合割の行を
入れます。

ページに - を指定すると、標準入力から読み込みます。棋譜の改行コードは
CR LF です。ファイルは全体を書き終えたときにだけ置き換えます。変換に失敗
したページでは、既存のファイルはそのまま残ります。既存のファイルは、同じ
名前とパーミッションを持つ新しいファイルに置き換えるため、ハードリンクの
ほかの名前には元の棋譜が残ります。シンボリックリンクはそのまま残し、
リンク先のファイルを置き換えます。入力のページ自体は上書きしません。
/dev/stdout や /dev/fd/3 のように、プログラムが受け取った記述子を表す
名前には、その記述子の現在の位置に (追記モードなら末尾に) そのまま書き
出し、ファイルを置き換えません。

コメントのあるページで -c も -n も指定しないときは、コメントを出力するか
どうかを一度だけ確認します。-o なしでは、標準入力が端末なら標準エラー出力に
[y/N] の形で尋ねます。標準入力が端末でないとき (デスクトップから起動した
とき、標準入力をリダイレクトしたとき) は、質問とメッセージをディスプレイの
ダイアログ (zenity、kdialog か xmessage) で表示し、ダイアログを表示できない
ときは「いいえ」とみなします。-o ありでは、標準入力をリダイレクトしていても
端末で尋ね、端末がなければ「いいえ」とみなします。端末では y、yes、はい が
「はい」、n、no、いいえ、空行、それ以外の入力が「いいえ」です。

オプション:
  -o, --output FILE|DIR|-  棋譜をクリップボードではなく次の場所に書き出します。
                           .kif で終わる FILE には Shift_JIS (CP932) のまま、
                           .kifu で終わる FILE には UTF-8 で書き出します。
                           それ以外の名前の FILE は .kif と同じ扱いです。
                           - は標準出力 (UTF-8) です。既存のフォルダー DIR
                           には、ページごとに DIR/名前.kif を書き出します
                           (名前はページのファイル名から .html、.htm、
                           .mhtml、.mht または .webarchive を除いたもの)。
                           ページが二つ以上のときはフォルダーを指定して
                           ください。末尾に / を付けた DIR/ は常にフォルダー
                           として扱います
  -c, --comments           確認せずにコメントを出力します
  -n, --no-comments        確認せずにコメントを省きます
  -h, --help               このヘルプを表示して終了します
  -V, --version            バージョンを表示して終了します
  --                       オプションの終わりを示します (-x という名前の
                           ページは -- -x と指定します)

終了コード:
  0  すべての棋譜のコピーまたは書き出しに成功しました
  1  失敗したページがあります。-o ありではページごとに
     "fuzeki: ページ: 理由" の一行を標準エラー出力に出力し、-o なしでは
     メッセージで知らせます
  2  コマンドラインに誤りがあります
)";

// One option in its short and long form; the help names them again.
struct Option {
  char name;                  // its short form, by which the parser knows it
  std::string_view longName;  // with its dashes
  // When false, a long form with "=value" is refused. When true, what follows the short form in
  // its argument is its value and not more options. A value in the next argument is fetched by the
  // option's own case in ParseCommandLine.
  bool takesValue;
};

// A row makes an option known, but the switch in ParseCommandLine has to have a case for its
// letter, or the option is accepted and does nothing. "--" has no row because the parser handles
// it before any lookup.
constexpr Option kOptions[] = {
    {'o', "--output", true}, {'c', "--comments", false}, {'n', "--no-comments", false},
    {'h', "--help", false},  {'V', "--version", false},
};

// The option written `given` ("-o" or "--output"), if any.
const Option* FindOption(std::string_view given) {
  for (const Option& option : kOptions) {
    // Long names have to match in full, so --out finds nothing. The size test comes first so that
    // given[0] and given[1] exist, and it keeps a longer text such as "-cn" from matching as -c.
    if (given == option.longName ||
        (given.size() == 2 && given[0] == '-' && given[1] == option.name)) {
      return &option;
    }
  }
  return nullptr;
}

// Takes the line by value and hands it back with the error added, so callers move theirs in and
// return the result. Pages and settings read before the error stay in it.
CommandLine Failed(CommandLine line, UsageProblem problem, std::string argument) {
  line.action = CommandLine::Action::kUsageError;
  line.error = UsageError{problem, std::move(argument)};
  return line;
}

// Decides what the -o argument is, once all pages are known.
CommandLine ResolveOutput(CommandLine line,
                          const std::function<PathKind(const std::string&)>& kindOf) {
  // An -o without a page is refused whatever its path, before the disk is asked about it.
  if (line.pages.empty()) {
    return Failed(std::move(line), UsageProblem::kOutputWithoutPage, "");
  }
  const bool several = line.pages.size() > 1;
  // A copy: the failures below move `line`, and with it outputPath, in the
  // same call that takes the path.
  const std::string path = line.outputPath;
  if (path == "-") {
    // Only one record can go to standard output; two pages would run together in one stream.
    if (several) {
      return Failed(std::move(line), UsageProblem::kOutputNeedsDirectory, path);
    }
    line.output = OutputKind::kStandardOutput;
    return line;
  }
  // The one question put to the disk, reached only with at least one page and a path other than
  // "-". A directory of that name could still be given as ./-.
  const PathKind kind = kindOf(path);
  if (kind == PathKind::kDirectory) {
    // The names of the files in the directory come from the pages, and "-" gives none. One such
    // page refuses the whole command line, even beside pages that have names.
    if (std::ranges::find(line.pages, "-") != line.pages.end()) {
      return Failed(std::move(line), UsageProblem::kStandardInputInDirectory, path);
    }
    line.output = OutputKind::kDirectory;
    return line;
  }
  // A name ending in "/" can only mean a directory. Any other name is a file
  // to the user, whether it exists or not: what is wrong with it for two
  // pages is that it is no directory.
  if (kind == PathKind::kMissing && path.ends_with('/')) {
    return Failed(std::move(line), UsageProblem::kNoSuchDirectory, path);
  }
  // Past this point there is exactly one page and the path has no slash at its end. Whether the
  // file exists makes no difference to the choice below.
  if (several || path.ends_with('/')) {
    return Failed(std::move(line), UsageProblem::kOutputNeedsDirectory, path);
  }
  // Any ending other than .kifu means CP932: game.kif, game.txt and plain game are all treated
  // alike.
  line.output =
      EndsWithIgnoringAsciiCase(path, ".kifu") ? OutputKind::kFileUtf8 : OutputKind::kFileCp932;
  return line;
}

}  // namespace

// Arguments are taken in order, and the first error or request for help or version wins: "-o out
// -h" gives the help although it has no page, since ResolveOutput is not reached. Without -o, an
// empty list of pages is returned without an error. `kindOf` is called at most once.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             const std::function<PathKind(const std::string&)>& kindOf) {
  CommandLine line;
  bool outputGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // "-" alone names standard input as a page. Without the first test it would go on as an option
    // with no letters. An empty argument has no dash and counts as a page too.
    if (argument == "-" || !argument.starts_with('-')) {
      line.pages.push_back(argument);
      continue;
    }
    line.hasOptions = true;
    if (argument == "--") {
      // What follows is copied unread, so -x becomes a page. When "--" is the last argument the
      // range is empty and nothing is added. A "--" right after a bare -o does not get here, as -o
      // has already taken it as its value.
      line.pages.insert(line.pages.end(), arguments.begin() + i + 1, arguments.end());
      break;
    }
    // One long option (--output FILE, --output=FILE), or one or more short
    // ones (-cn, -o FILE, -oFILE).
    const bool isLong = argument.starts_with("--");
    std::size_t next = 1;  // the next short option's place in `argument`
    // Runs once for a long option and once per letter for short ones, so -cn is seen as -c and
    // then -n, and ends in a conflict.
    while (next < argument.size()) {
      std::string shown;  // the option as given, without its value
      std::optional<std::string> value;
      if (isLong) {
        // The first "=" is the border, so the path in --output=a=b is a=b. Without an "=", equals
        // is npos and `shown` becomes the whole argument. "--output=" gives a value that is
        // present but empty.
        const std::size_t equals = argument.find('=');
        shown = argument.substr(0, equals);
        if (equals != std::string::npos) {
          value = argument.substr(equals + 1);
        }
        // Marks the whole argument as used, which ends the inner loop after this option.
        next = argument.size();
      } else {
        shown = {'-', argument[next++]};
      }
      const Option* option = FindOption(shown);
      if (option == nullptr) {
        // A long option is quoted with its value, as in --foo=1, but of a group of short ones only
        // the unknown letter is: -cx gives -x.
        return Failed(std::move(line), UsageProblem::kUnknownOption, isLong ? argument : shown);
      }
      // Only the long form can have a value by now, so this catches --help=1. Letters after a
      // short option without a value are read as further options instead.
      if (value && !option->takesValue) {
        return Failed(std::move(line), UsageProblem::kUnexpectedValue, shown);
      }
      // In -cogame.kif, `next` is 3 once the "o" is read, so the value is substr(3), game.kif, and
      // the loop ends. With a bare -o nothing is left, and the value stays unset for the case
      // below to fetch.
      if (!isLong && option->takesValue && next < argument.size()) {
        value = argument.substr(next);
        next = argument.size();
      }
      switch (option->name) {
        case 'h':
          // Returns at once, so arguments after this one are not looked at, wrong ones included.
          line.action = CommandLine::Action::kHelp;
          return line;
        case 'V':
          line.action = CommandLine::Action::kVersion;
          return line;
        case 'c':
        case 'n': {
          const bool include = option->name == 'c';
          // An unset `comments` means that neither option has come yet. The same option twice is
          // accepted; only the opposite one is a conflict.
          if (line.comments && *line.comments != include) {
            return Failed(std::move(line), UsageProblem::kCommentsConflict, "");
          }
          line.comments = include;
          break;
        }
        case 'o':
          // The value: the rest of its argument, else the next argument.
          if (outputGiven) {
            // Comes before the search for a value, so a second -o is reported as such even when it
            // is the last argument.
            return Failed(std::move(line), UsageProblem::kOutputTwice, shown);
          }
          if (!value) {
            if (i + 1 >= arguments.size()) {
              return Failed(std::move(line), UsageProblem::kMissingValue, shown);
            }
            // Steps the outer loop past the value as well, so it is not read again. A leading dash
            // does not matter here: "-o -" is standard output.
            value = arguments[++i];
          }
          // Reached by "--output=" and by -o followed by an empty argument. An empty path would
          // otherwise pass through ResolveOutput as a file name like any other.
          if (value->empty()) {
            return Failed(std::move(line), UsageProblem::kEmptyValue, shown);
          }
          outputGiven = true;
          line.outputPath = std::move(*value);
          break;
      }
    }
  }
  // Waits until the loop is over because pages may follow -o, and their number decides whether a
  // plain file will do.
  if (outputGiven) {
    return ResolveOutput(std::move(line), kindOf);
  }
  return line;
}

PathKind PathKindOnDisk(const std::string& path) {
  struct stat status {};
  // Any failure gives kMissing, not just an absent name. For a regular file game.kif, the path
  // game.kif/ fails with ENOTDIR, so ResolveOutput answers kNoSuchDirectory. Links are followed,
  // so a link to a directory is a directory.
  if (::stat(path.c_str(), &status) != 0) {
    return PathKind::kMissing;
  }
  return S_ISDIR(status.st_mode) ? PathKind::kDirectory : PathKind::kOther;
}

// Returns a view of a constant, which the caller may keep without copying.
std::string_view HelpText(MessageLanguage language) {
  return language == MessageLanguage::kJapanese ? kHelpJapanese : kHelpEnglish;
}

std::string VersionText() { return std::string("fuzeki ") + FUZEKI_VERSION + "\n"; }

std::string UsageErrorText(const UsageError& error, MessageLanguage language) {
  const bool ja = language == MessageLanguage::kJapanese;
  // Built for each problem, although some messages do not use it; for those the argument may be
  // empty, as with kCommentsConflict.
  const std::string quoted = "'" + error.argument + "'";
  std::string problem;
  // Has no default, so a new UsageProblem needs a case with both languages here, or the line would
  // end after "fuzeki: ".
  switch (error.problem) {
    case UsageProblem::kUnknownOption:
      problem = ja ? "不明なオプション " + quoted + " です" : "unknown option " + quoted;
      break;
    case UsageProblem::kMissingValue:
      problem =
          ja ? "オプション " + quoted + " には値が必要です" : "option " + quoted + " needs a value";
      break;
    case UsageProblem::kUnexpectedValue:
      problem = ja ? "オプション " + quoted + " に値は指定できません"
                   : "option " + quoted + " takes no value";
      break;
    case UsageProblem::kEmptyValue:
      problem = ja ? "オプション " + quoted + " の値が空です"
                   : "option " + quoted + " needs a value that is not empty";
      break;
    case UsageProblem::kCommentsConflict:
      problem = ja ? "-c と -n は同時に指定できません" : "-c and -n cannot be given together";
      break;
    case UsageProblem::kOutputTwice:
      problem = ja ? "-o は一度だけ指定してください" : "-o can be given only once";
      break;
    case UsageProblem::kOutputWithoutPage:
      problem = ja ? "-o を使うときはページを指定してください" : "-o needs a page";
      break;
    case UsageProblem::kOutputNeedsDirectory:
      problem = ja ? "ページが二つ以上のときは -o に既存のフォルダーを指定してください (" + quoted +
                         " はフォルダーではありません)"
                   : "two or more pages need an existing directory for -o (" + quoted +
                         " is not a directory)";
      break;
    case UsageProblem::kNoSuchDirectory:
      problem = ja ? "フォルダー " + quoted + " が存在しません"
                   : "directory " + quoted + " does not exist";
      break;
    case UsageProblem::kStandardInputInDirectory:
      problem = ja ? "標準入力のページ (-) には名前がないため、フォルダー " + quoted +
                         " には書き出せません (-o FILE か -o - を使ってください)"
                   : "a page read from standard input (-) has no name to write into directory " +
                         quoted + " (use -o FILE or -o -)";
      break;
  }
  const std::string hint = ja ? "詳しくは 'fuzeki --help' を参照してください。"
                              : "Try 'fuzeki --help' for more information.";
  // For an unknown -x in English the first line is "fuzeki: unknown option '-x'" and the second is
  // the hint. Both end with a line break.
  return "fuzeki: " + problem + "\n" + hint + "\n";
}

}  // namespace fuzeki::linux_platform
