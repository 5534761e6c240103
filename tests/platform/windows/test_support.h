// Helpers shared by the Windows platform tests.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace fuzeki::windows_platform::testing {

// Creates (or replaces) the file `name` with `content`; fails the test when
// it cannot.
void WriteFile(const std::wstring& name, std::string_view content);

// A handle that is closed at the end of its scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Opens `name` the way another program might: `access` with `share`.
Handle OpenAs(const std::wstring& name, DWORD access, DWORD share);

}  // namespace fuzeki::windows_platform::testing
