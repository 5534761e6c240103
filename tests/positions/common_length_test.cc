#include "positions/common_length.h"

#include <gtest/gtest.h>

#include <string>

namespace fuzeki {
namespace {

// Every length up to a few blocks, every place of the first difference, at
// every alignment of the two strings, with differences in the low and in
// the high bit of a byte: the built comparison and the portable one agree
// with the place of the difference.
TEST(CommonLength, FindsTheFirstDifference) {
  for (std::size_t size = 0; size <= 140; ++size) {
    for (std::size_t difference = 0; difference <= size; ++difference) {
      for (const char other : {'\x7D', '\xFC'}) {
        for (std::size_t shift = 0; shift < 4; ++shift) {
          std::string a(shift + size + 1, '|');
          std::string b(size + 1, '|');
          if (difference < size) a[shift + difference] = other;
          a.back() = 'a';  // past `size`: must not count
          b.back() = 'b';
          const char* const pa = a.data() + shift;
          EXPECT_EQ(CommonLength(pa, b.data(), size), difference)
              << "size " << size << " shift " << shift;
          EXPECT_EQ(PortableCommonLength(pa, b.data(), size), difference)
              << "size " << size << " shift " << shift;
        }
      }
    }
  }
}

}  // namespace
}  // namespace fuzeki
