// The browser build's memchr, memcmp and memcpy against plain loops: every
// length up to a few words, at every alignment, with the byte sought or the
// difference at every place.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kLongest = 40;

// Bytes that make borrows and high bits matter: 0x00, 0x01, 0x7F, 0x80, 0xFF
// and their neighbours.
std::vector<unsigned char> Background(std::size_t size, unsigned seed) {
  static constexpr unsigned char kTricky[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = kTricky[(i * 7 + seed) % sizeof kTricky];
  return bytes;
}

TEST(ByteFunctionsTest, MemchrFindsTheFirstOccurrence) {
  for (const unsigned char wanted : {0x00, 0x0A, 0x7C, 0x80, 0xFF}) {
    for (std::size_t offset = 0; offset < 8; ++offset) {
      for (std::size_t size = 0; size <= kLongest; ++size) {
        for (std::size_t at = 0; at <= size; ++at) {  // at == size: not there
          std::vector<unsigned char> bytes = Background(offset + size + 8, wanted);
          unsigned char* begin = bytes.data() + offset;
          for (std::size_t i = 0; i < size; ++i) {
            if (begin[i] == wanted) begin[i] = static_cast<unsigned char>(wanted ^ 0x40);
          }
          if (at < size) begin[at] = wanted;
          if (at + 1 < size) begin[at + 1] = wanted;  // a second one later
          begin[size] = wanted;                       // just past the end
          const void* expected = at < size ? begin + at : nullptr;
          ASSERT_EQ(std::memchr(begin, wanted, size), expected)
              << "byte " << int(wanted) << " offset " << offset << " size " << size << " at " << at;
        }
      }
    }
  }
}

int Sign(int value) { return (value > 0) - (value < 0); }

TEST(ByteFunctionsTest, MemcmpOrdersByTheFirstDifferenceAsUnsignedBytes) {
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t size = 0; size <= kLongest; ++size) {
      for (std::size_t at = 0; at <= size; ++at) {  // at == size: equal
        for (const auto& [x, y] :
             {std::pair{0x01, 0x02}, std::pair{0x7F, 0x80}, std::pair{0xFF, 0x00}}) {
          std::vector<unsigned char> a = Background(offset + size + 1, 3);
          std::vector<unsigned char> b(8 + size + 1);
          std::memmove(b.data() + 8 - offset, a.data() + offset, size + 1);
          unsigned char* left = a.data() + offset;
          unsigned char* right = b.data() + 8 - offset;  // another alignment
          int expected = 0;
          if (at < size) {
            left[at] = static_cast<unsigned char>(x);
            right[at] = static_cast<unsigned char>(y);
            if (at + 1 < size) left[at + 1] = static_cast<unsigned char>(y + 1);  // later, larger
            expected = x < y ? -1 : 1;
          }
          right[size] = static_cast<unsigned char>(left[size] + 1);  // past the end
          ASSERT_EQ(Sign(std::memcmp(left, right, size)), expected)
              << "offset " << offset << " size " << size << " at " << at << " " << x << "/" << y;
        }
      }
    }
  }
}

TEST(ByteFunctionsTest, MemcpyCopiesExactlyTheBytes) {
  for (std::size_t from = 0; from < 8; ++from) {
    for (std::size_t to = 0; to < 8; ++to) {
      for (std::size_t size = 0; size <= kLongest; ++size) {
        const std::vector<unsigned char> source = Background(from + size, 5);
        std::vector<unsigned char> target(to + size + 8, 0xAA);
        std::vector<unsigned char> expected = target;
        for (std::size_t i = 0; i < size; ++i) expected[to + i] = source[from + i];
        ASSERT_EQ(std::memcpy(target.data() + to, source.data() + from, size), target.data() + to);
        ASSERT_EQ(target, expected) << "from " << from << " to " << to << " size " << size;
      }
    }
  }
  // A large block, as a read buffer or a record is.
  std::string large(1 << 20, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 131 + (i >> 9));
  std::string copy(large.size() + 3, '\0');
  std::memcpy(copy.data() + 3, large.data(), large.size());
  EXPECT_EQ(copy.substr(3), large);
}

}  // namespace
