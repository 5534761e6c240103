#include "input/line_break.h"

#include <gtest/gtest.h>

#include <string>

namespace fuzeki {
namespace {

// Every length up to a few blocks, every place of the first mark, each mark
// alone and before the other, at every alignment: the built search and the
// portable one find the first mark, and nothing past the end.
TEST(FindCrOrLf, FindsTheFirstMark) {
  for (std::size_t size = 0; size <= 70; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {
      for (const std::string marks : {"\n", "\r", "\r\n", "\n\r"}) {
        for (std::size_t shift = 0; shift < 4; ++shift) {
          std::string text(shift + size + 2, 'a');
          text.replace(shift + at, marks.size(), marks);  // at `size`: past the end
          text.resize(shift + size + 2);
          const char* const begin = text.data() + shift;
          const char* const expected = at < size ? begin + at : nullptr;
          EXPECT_EQ(FindCrOrLf(begin, begin + size), expected) << size << " " << at;
          EXPECT_EQ(PortableFindCrOrLf(begin, begin + size), expected) << size << " " << at;
        }
      }
    }
  }
}

}  // namespace
}  // namespace fuzeki
