// Helpers shared by the Linux platform tests: a private temporary directory,
// fake helper programs in it, and reading back what they recorded.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzeki::linux_platform::testing {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();

 private:
  std::string name_;
  bool hadValue_;
  std::string oldValue_;
};

// A directory of fake helper programs with the given names (all the same
// fake tool) and a directory where the fake records what it was given.
class FakeTools {
 public:
  explicit FakeTools(const std::vector<std::string>& names);
  // The search path that finds exactly these programs.
  std::string searchPath() const { return bin_.path().string(); }
  std::string program(const std::string& name) const { return bin_ / name; }
  bool ran() const;
  std::vector<std::string> args() const;
  std::string input() const;
  std::vector<std::string> outputs() const;
  std::string sigpipe() const;

 private:
  TempDir bin_;
  TempDir record_;
  ScopedEnv recordEnv_;
};

// A directory of small shell scripts standing in for helper programs. A
// script finds the files it shares with the others in $(dirname "$0").
class ScriptTools {
 public:
  ScriptTools() = default;
  // Adds the executable script `name` with `body` after its "#!/bin/sh" line.
  void Add(const std::string& name, const std::string& body);
  // The search path that finds exactly these programs.
  std::string searchPath() const { return dir_.path().string(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }

 private:
  TempDir dir_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace fuzeki::linux_platform::testing
