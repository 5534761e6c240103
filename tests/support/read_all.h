// Reading an open page to its end.
#pragma once

#include <cstddef>
#include <string>

#include "input/byte_source.h"

namespace fuzeki::testing {

// Everything `source` gives, asked for `chunk` bytes at a time.
inline std::string ReadAll(ByteSource& source, std::size_t chunk = 64) {
  std::string content;
  std::string buffer(chunk, '\0');
  while (const std::size_t got = source.Read(buffer.data(), buffer.size())) {
    content.append(buffer, 0, got);
  }
  return content;
}

}  // namespace fuzeki::testing
