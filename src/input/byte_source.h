// The raw bytes of an open page.
#pragma once

#include <cstddef>

namespace fuzeki {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `buffer`; returns 0 at the end of the data.
  // Throws EInOutError on a read error.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // Throws EInOutError when closing fails.
  virtual void Close() = 0;
};

}  // namespace fuzeki
