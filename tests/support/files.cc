/*
 * Copies whole files through binary streams, so line ends stay unchanged.
 */
#include "support/files.h"

#include <fstream>
#include <iterator>

namespace fuzeki::testing {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, std::string_view content) {
  // The temporary stream is destroyed at the semicolon, which flushes and closes the file.
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace fuzeki::testing
