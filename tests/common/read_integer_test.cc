/*
 * Runs ReadInteger over two tables, one of texts with the value they must give and one of texts
 * that must throw EConvertError. Together they pin down the accepted form: leading blanks, one
 * optional sign, then decimal digits or a hexadecimal prefix with digits, up to the end or a NUL
 * byte.
 */
#include "common/read_integer.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"

namespace fuzeki {
namespace {

struct Accepted {
  std::string text;
  std::int32_t value;
};

class ReadIntegerAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(ReadIntegerAccepts, Reads) { EXPECT_EQ(ReadInteger(GetParam().text), GetParam().value); }

// Leading zeros never overflow, however many. A minus sign leaves a hexadecimal value as it is, so
// "-$10" gives 16. INT32_MIN is written as -2147483647 - 1 because 2147483648 does not fit an int.
// Texts with a NUL need an explicit length, or the string would end there.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadIntegerAccepts,
    ::testing::Values(Accepted{"0", 0}, Accepted{"7", 7}, Accepted{"-0", 0}, Accepted{"+3", 3},
                      Accepted{"-1", -1}, Accepted{"   42", 42}, Accepted{"007", 7},
                      Accepted{"00000000000000000000012", 12}, Accepted{"2147483647", 2147483647},
                      Accepted{"-2147483648", -2147483647 - 1},
                      // The hexadecimal forms; the value is the bits of a uint32.
                      Accepted{"$1F", 31}, Accepted{"x1f", 31}, Accepted{"X1F", 31},
                      Accepted{"0x10", 16}, Accepted{"0XaB", 171}, Accepted{"$FFFFFFFF", -1},
                      Accepted{"$80000000", -2147483647 - 1}, Accepted{"$000000000001", 1},
                      Accepted{"-$10", 16}, Accepted{"+0x10", 16},
                      Accepted{"  -x7fffffff", 2147483647},
                      // A NUL byte ends the text.
                      Accepted{std::string("12\0junk", 7), 12},
                      Accepted{std::string("$A\0 ", 4), 10}));

class ReadIntegerRejects : public ::testing::TestWithParam<std::string> {};

TEST_P(ReadIntegerRejects, ThrowsConvertError) {
  // The instances are named by index only, so the message shows which text failed.
  EXPECT_THROW(ReadInteger(GetParam()), EConvertError) << "text: " << GetParam();
}

// Blanks may only lead, and a tab is not one. The numbers just past each limit are here:
// 2147483648, -2147483649 and $100000000, which needs 33 bits. "\0" and "1" are separate literals
// because "\01" would be a single octal escape.
INSTANTIATE_TEST_SUITE_P(Forms, ReadIntegerRejects,
                         ::testing::Values("", " ", "   ", "-", "+", "- 1", "1 ", "3 ", "1a", "a",
                                           "1.5", "\t1", "--1", "+-1", "2147483648", "-2147483649",
                                           "99999999999999999999", "$", "x", "0x", "0X", "$G",
                                           "0x1g", "$100000000", "0x 1", "00x1", "1e3",
                                           std::string("\0"
                                                       "1",
                                                       2),
                                           std::string(" \0", 2), std::string("\x82\x50", 2)));

}  // namespace
}  // namespace fuzeki
