#include "platform/linux/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>

namespace fuzeki::linux_platform::testing {

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  const char* old = std::getenv(name);
  hadValue_ = old != nullptr;
  if (hadValue_) {
    // Copied before setenv, which may invalidate the pointer. A variable that was set but empty
    // counts as a value and is restored as empty, not removed.
    oldValue_ = old;
  }
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (hadValue_) {
    ::setenv(name_.c_str(), oldValue_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

FakeTools::FakeTools(const std::vector<std::string>& names)
    : recordEnv_("FAKE_TOOL_DIR", record_.path().string()) {
  for (const std::string& name : names) {
    std::filesystem::create_symlink(FUZEKI_FAKE_TOOL, bin_.path() / name);
  }
}

bool FakeTools::ran() const { return std::filesystem::exists(record_ / "args"); }

std::vector<std::string> FakeTools::args() const {
  std::vector<std::string> result;
  std::istringstream stream(ReadFile(record_ / "args"));
  std::string arg;
  // Arguments cannot contain NUL, so it parts them without doubt: "a\0\0b\0" gives "a", "" and
  // "b".
  while (std::getline(stream, arg, '\0')) {
    result.push_back(arg);
  }
  return result;
}

std::string FakeTools::input() const { return ReadFile(record_ / "input"); }

std::vector<std::string> FakeTools::outputs() const {
  std::vector<std::string> result;
  std::istringstream stream(ReadFile(record_ / "outputs"));
  std::string line;
  while (std::getline(stream, line)) {
    result.push_back(line);
  }
  return result;
}

std::string FakeTools::sigpipe() const { return ReadFile(record_ / "sigpipe"); }

void ScriptTools::Add(const std::string& name, const std::string& body) {
  const std::string path = dir_ / name;
  WriteFile(path, "#!/bin/sh\n" + body + "\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

bool EndsBy(pid_t pid, Deadline deadline) {
  // A process descriptor is readable once the process has ended.
  const UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  // No descriptor can be had for a process that is gone, so that counts as ended.
  return !process.valid() || WaitUntilReady(process.get(), POLLIN, deadline);
}

bool Runs(pid_t pid) {
  const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  const auto field = [&status](const std::string& name) {
    const std::size_t at = status.find("\n" + name + ":\t");
    // The 3 skips the newline, colon and tab around the name. 16 characters hold a whole 64-bit
    // mask in hex.
    return at == std::string::npos ? std::string() : status.substr(at + name.size() + 3, 16);
  };
  // Signal n is bit n - 1, so SIGKILL, 9, is 0x100.
  constexpr std::uint64_t kKill = std::uint64_t{1} << (SIGKILL - 1);
  const auto pending = [&](const char* name) {
    return (std::stoull(field(name), nullptr, 16) & kKill) != 0;
  };
  // The order matters: stoull throws on an empty field, so a missing status must be caught before
  // the masks are read.
  return !status.empty() && field("State").substr(0, 1) != "Z" && !pending("SigPnd") &&
         !pending("ShdPnd");
}

pid_t PidIn(const std::string& file) {
  return static_cast<pid_t>(std::atoi(ReadFile(file).c_str()));
}

Gate::Gate(std::string path) : path_(std::move(path)) {
  EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
}

Gate::~Gate() {
  // A program that never came to wait leaves the opener waiting for it: a
  // reader of our own lets it on.
  const UniqueFd reader(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  // The reader lives until after the join, so the thread's write still finds it. A thread left
  // unjoined would terminate the program.
  if (opener_.joinable()) opener_.join();
}

void Gate::Release() {
  // Call it once per gate: assigning over a running thread terminates the program.
  opener_ = std::thread([this] {
    // Opening for writing waits until the program opens it for reading.
    const UniqueFd writer(::open(path_.c_str(), O_WRONLY | O_CLOEXEC));
    if (writer.valid()) WriteAll(writer.get(), "go\n");
  });
}

Pipe TypedInput(std::string_view typed) {
  Pipe pipe = Pipe::Open();
  EXPECT_TRUE(pipe.read.valid()) << "pipe";
  EXPECT_TRUE(WriteAll(pipe.write.get(), typed)) << "more typed than a pipe holds";
  // Without this the reader would wait for more instead of seeing the end.
  pipe.write.Reset();
  return pipe;
}

Pipe OutputCollector() {
  Pipe pipe = Pipe::Open();
  EXPECT_TRUE(pipe.read.valid()) << "pipe";
  ::fcntl(pipe.read.get(), F_SETFL, O_NONBLOCK);
  return pipe;
}

std::string ReadAvailable(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t got;
  // Stops at the end (0) and at an error (-1), such as an empty non-blocking pipe.
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace fuzeki::linux_platform::testing
