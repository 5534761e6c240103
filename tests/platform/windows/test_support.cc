/*
 * Puts real files on disk for the Windows tests and reopens them with a chosen access and sharing
 * mode.
 */
#include "test_support.h"

#include <gtest/gtest.h>

namespace fuzeki::windows_platform::testing {

void WriteFile(const std::wstring& name, std::string_view content) {
  Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file.valid()) << "cannot create the file, error " << GetLastError();
  DWORD written = 0;
  // The leading `::` picks the Win32 function; without it the name would find this helper, which
  // takes other parameters.
  ASSERT_TRUE(::WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                          nullptr));
  ASSERT_EQ(written, content.size());
}

Handle OpenAs(const std::wstring& name, DWORD access, DWORD share) {
  return Handle(CreateFileW(name.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace fuzeki::windows_platform::testing
