// The command line of the Linux program: options, pages and where the
// record goes, and the texts it prints about itself (help, version, usage
// errors) in the user's message language.
//
//   fuzeki PAGE                 the record on the clipboard, as from the desktop
//   fuzeki [OPTIONS] PAGE...    see HelpText()
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure_text.h"

namespace fuzeki::linux_platform {

// Where the records go.
enum class OutputKind {
  kClipboard,       // no -o: one page, its record on the clipboard
  kFileCp932,       // -o FILE: the record's own bytes (any name but *.kifu)
  kFileUtf8,        // -o FILE.kifu: the record in UTF-8
  kStandardOutput,  // -o -: the record in UTF-8 on standard output
  kDirectory,       // -o DIR: DIR/<page name>.kif for every page
};

// What the file system says about the argument of -o.
enum class PathKind { kMissing, kDirectory, kOther };

enum class UsageProblem {
  kUnknownOption,             // `argument` is the option as given
  kMissingValue,              // an option that needs a value is last
  kUnexpectedValue,           // --comments=..., --help=..., ...
  kEmptyValue,                // -o '': an empty name, which names no file
  kCommentsConflict,          // both -c and -n
  kOutputTwice,               // -o given more than once
  kOutputWithoutPage,         // -o and no page
  kOutputNeedsDirectory,      // two or more pages and -o is not a directory
  kNoSuchDirectory,           // -o DIR/ names a directory that does not exist
  kStandardInputInDirectory,  // a page read from standard input has no name for DIR
};

struct UsageError {
  UsageProblem problem;
  std::string argument;  // the option or path concerned
};

struct CommandLine {
  enum class Action { kConvert, kHelp, kVersion, kUsageError };
  Action action = Action::kConvert;
  std::vector<std::string> pages;  // in order; "-" is standard input
  std::optional<bool> comments;    // the comment question answered in advance
  OutputKind output = OutputKind::kClipboard;
  std::string outputPath;           // the argument of -o
  bool hasOptions = false;          // anything but pages was given (-- included)
  std::optional<UsageError> error;  // with kUsageError
};

// Reads the arguments after the program name. Options may stand anywhere
// before "--"; "-" alone is a page. -h and -V end the reading where they
// stand; the first problem found is the one reported. `kindOf` tells what the
// path given to -o is.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             const std::function<PathKind(const std::string&)>& kindOf);

// What the file system says about `path` (symbolic links followed).
PathKind PathKindOnDisk(const std::string& path);

// The full help, printed by --help and made into the manual page.
std::string_view HelpText(MessageLanguage language);

// "fuzeki <version>" and a line end.
std::string VersionText();

// The problem on one line, then the hint where to read more; both lines end
// with a line end.
std::string UsageErrorText(const UsageError& error, MessageLanguage language);

}  // namespace fuzeki::linux_platform
