// Helpers shared by the Windows platform tests.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace fuzeki::windows_platform::testing {

// A fresh directory under the user's temporary directory, removed with
// everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return (path_ / name).wstring(); }

 private:
  std::filesystem::path path_;
};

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
