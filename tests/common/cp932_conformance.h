// One table of CP932 conversions for the code page converter of every
// platform. Each platform's tests instantiate Cp932Conformance with their
// converter; rows where the platforms' conversion tables differ say what
// each one gives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace fuzeki::testing {

// Whose table a converter follows where the tables differ: for bytes that
// are no CP932 character, and for characters with more than one code.
enum class Cp932Table { Iconv, Windows };

struct Cp932Converter {
  Cp932Table table;
  std::u16string (*toUtf16)(std::string_view cp932);
  std::string (*fromUtf16)(std::u16string_view utf16);
};

class Cp932Conformance : public ::testing::TestWithParam<Cp932Converter> {};

}  // namespace fuzeki::testing
