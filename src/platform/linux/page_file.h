// The page as raw bytes from a file descriptor.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "input/byte_source.h"

namespace fuzeki::linux_platform {

// Longest path accepted, in bytes: the page's name has to fit in 260 bytes
// with its terminating NUL.
inline constexpr std::size_t kMaxPathBytes = 259;

// Opens an existing file read-only. Throws EInOutError when the name is too
// long or malformed, the file is missing, is a directory, or cannot be opened.
std::unique_ptr<ByteSource> OpenPageFile(const std::string& path);

// The page on an open descriptor (standard input for the page "-"). Closing
// the page leaves the descriptor open.
std::unique_ptr<ByteSource> OpenInputStream(int fd);

}  // namespace fuzeki::linux_platform
