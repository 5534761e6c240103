// Command-line arguments as the core sees them. An argument is wide text; the
// core keeps it as an opaque byte string and only hands it back to OpenPage.
// The bytes are the argument in UTF-8, extended (as WTF-8) to a lone
// surrogate, which a Windows file name may hold: every wide text comes back
// unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzeki::windows_platform {

std::string WideToArgument(std::wstring_view wide);

// nullopt for bytes that no wide text gives.
std::optional<std::wstring> ArgumentToWide(std::string_view argument);

// The arguments after the program path of a command line, split the way
// Windows splits them (CommandLineToArgvW).
std::vector<std::wstring> ArgumentsAfterProgram(const wchar_t* commandLine);

}  // namespace fuzeki::windows_platform
