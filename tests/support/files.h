// Reading and writing a whole file, for tests that look at what a run wrote
// or give it a page from disk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fuzeki::testing {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Replaces the file's content with `content`.
void WriteFile(const std::filesystem::path& path, std::string_view content);

}  // namespace fuzeki::testing
