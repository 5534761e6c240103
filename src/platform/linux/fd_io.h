// Small blocking helpers on raw file descriptors.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fuzeki::linux_platform {

// A point in time that waits on helper programs and displays must not pass.
using Deadline = std::chrono::steady_clock::time_point;

// Waits until `fd` is ready for `events` (as poll() takes them), going on
// after interrupted calls. False when `deadline` comes first.
bool WaitUntilReady(int fd, short events, Deadline deadline);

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
