// The page as raw bytes from a file descriptor.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "input/byte_source.h"

namespace fuzeki::linux_platform {

// Opens an existing file read-only. Only the system's own limits on names
// apply (the Windows program's 259 bytes do not). Throws EInOutError when the
// name is too long for the system or malformed, the file is missing, is a directory, or cannot be
// opened.
std::unique_ptr<ByteSource> OpenPageFile(const std::string& path);

// The page on an open descriptor (standard input for the page "-"). Closing
// the page leaves the descriptor open.
std::unique_ptr<ByteSource> OpenInputStream(int fd);

}  // namespace fuzeki::linux_platform
