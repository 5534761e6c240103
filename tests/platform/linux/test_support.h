// Helpers shared by the Linux platform tests: fake helper programs in a
// private temporary folder, and reading back what they recorded.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/linux/system/fd_io.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace fuzeki::linux_platform::testing {

using fuzeki::testing::TempDir;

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

// Whether the process `pid` (ours or not) has ended, or ends by `deadline`:
// a zombie counts as ended. Waits for its end, not for a time.
bool EndsBy(pid_t pid, Deadline deadline);
// Whether the process `pid` runs on: it is there, no zombie, and no SIGKILL
// is on its way to it.
bool Runs(pid_t pid);
// The process id written in `file` (nothing or garbage: 0).
pid_t PidIn(const std::string& file);

// A named pipe `path` that a stand-in program waits on (`read line < path`)
// until Release(), or until the gate goes.
class Gate {
 public:
  explicit Gate(std::string path);
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  ~Gate();
  // Lets the program on: on a thread of its own, once the program waits.
  void Release();

 private:
  std::string path_;
  std::thread opener_;
};

// A pipe that holds `typed` and then its end, as a typed input would.
Pipe TypedInput(std::string_view typed);
// A pipe that collects what is written to it; its read end never blocks.
Pipe OutputCollector();
// Everything `fd` gives now: up to its end, or until a read would wait.
std::string ReadAvailable(int fd);

using fuzeki::testing::ReadFile;
using fuzeki::testing::WriteFile;

}  // namespace fuzeki::linux_platform::testing
