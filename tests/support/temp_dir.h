// A private temporary folder for one test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fuzeki::testing {

// A fresh folder under the system's temporary folder, only for this user,
// removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder, in the form the system's calls
  // take: narrow on Linux, wide on Windows.
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }
  std::wstring operator/(std::wstring_view name) const { return (path_ / name).wstring(); }

 private:
  std::filesystem::path path_;
};

}  // namespace fuzeki::testing
