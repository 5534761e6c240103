// Small blocking helpers on raw file descriptors.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fuzeki::linux_platform {

// Writes all of `data` to `fd`, going on after interrupted calls. False when
// a write fails.
bool WriteAll(int fd, std::string_view data);

// Reads one line from `fd` one byte at a time, so that nothing after the line
// is consumed. The line ends at LF (not part of the result) or at the end of
// the input; nothing at all before the end (or a read error) gives nullopt.
// Only the first `keep` bytes of a long line are returned; the rest of it is
// read and dropped.
std::optional<std::string> ReadLine(int fd, std::size_t keep = 256);

}  // namespace fuzeki::linux_platform
