// A block of bytes that grows at its end with realloc. realloc moves a large
// block without copying it where the system can, so a page or a line of
// hundreds of megabytes is never held twice while it grows; and unlike a
// std::vector the room is not zero-filled before it is written.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

namespace fuzeki {

class GrowingBytes {
 public:
  // `leastCapacity` is the block's first size: small for lines, a read's
  // size where whole reads are appended.
  explicit GrowingBytes(std::size_t leastCapacity) : leastCapacity_(leastCapacity) {}
  GrowingBytes(GrowingBytes&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)),
        leastCapacity_(other.leastCapacity_) {}
  GrowingBytes(const GrowingBytes&) = delete;
  GrowingBytes& operator=(const GrowingBytes&) = delete;
  GrowingBytes& operator=(GrowingBytes&&) = delete;
  ~GrowingBytes() { std::free(data_); }

  // Room for `count` more bytes at the end; Commit says how many were written
  // there.
  char* Room(std::size_t count) {
    if (capacity_ - size_ < count) {
      std::size_t capacity = capacity_ < leastCapacity_ ? leastCapacity_ : capacity_;
      while (capacity - size_ < count) {
        if (capacity > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
        capacity *= 2;
      }
      void* grown = std::realloc(data_, capacity);
      if (grown == nullptr) throw std::bad_alloc();
      data_ = static_cast<char*>(grown);
      capacity_ = capacity;
    }
    return data_ + size_;
  }
  void Commit(std::size_t count) { size_ += count; }

  void Append(const char* begin, const char* end) {
    const std::size_t count = static_cast<std::size_t>(end - begin);
    if (count == 0) return;
    std::memcpy(Room(count), begin, count);
    size_ += count;
  }
  void Clear() { size_ = 0; }
  std::string_view View() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t leastCapacity_;
};

}  // namespace fuzeki
