// The page as raw bytes from a Windows file handle.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "input/byte_source.h"

namespace fuzeki::windows_platform {

// Longest name accepted, counted in bytes of its CP932 form: the name has to
// fit in 260 bytes with its terminating NUL.
inline constexpr std::size_t kMaxPathBytes = 259;

// Opens an existing file read-only, sharing it with readers only: a file that
// someone holds open for writing cannot be opened, and nobody can open it for
// writing while we read. Throws EInOutError when the name is empty, holds a
// NUL or is too long, the file is missing or is a directory, or cannot be
// opened.
std::unique_ptr<ByteSource> OpenPageFile(const std::wstring& name);

}  // namespace fuzeki::windows_platform
