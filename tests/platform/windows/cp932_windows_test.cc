#include "platform/windows/cp932_windows.h"

#include <gtest/gtest.h>

#include <string>

#include "common/cp932_conformance.h"

namespace fuzeki::windows_platform {
namespace {

// The conversions, checking on the way that the wide forms give the same.
std::u16string ToUtf16(std::string_view cp932) {
  const std::u16string units = Cp932ToUtf16(cp932);
  const std::wstring wide = Cp932ToWide(cp932);
  EXPECT_EQ(std::u16string(wide.begin(), wide.end()), units) << "wide form";
  return units;
}

std::string FromUtf16(std::u16string_view utf16) {
  const std::string bytes = Utf16ToCp932(utf16);
  EXPECT_EQ(WideToCp932(std::wstring(utf16.begin(), utf16.end())), bytes) << "wide form";
  return bytes;
}

using fuzeki::testing::Cp932Conformance;
using fuzeki::testing::Cp932Converter;
using fuzeki::testing::Cp932Table;

INSTANTIATE_TEST_SUITE_P(Windows, Cp932Conformance,
                         ::testing::Values(Cp932Converter{Cp932Table::Windows, &ToUtf16,
                                                          &FromUtf16}));

}  // namespace
}  // namespace fuzeki::windows_platform
