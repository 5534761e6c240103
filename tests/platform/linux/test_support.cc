#include "platform/linux/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

namespace fuzeki::linux_platform::testing {

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  const char* old = std::getenv(name);
  hadValue_ = old != nullptr;
  if (hadValue_) {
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

Pipe TypedInput(std::string_view typed) {
  Pipe pipe = Pipe::Open();
  EXPECT_TRUE(pipe.read.valid()) << "pipe";
  EXPECT_TRUE(WriteAll(pipe.write.get(), typed)) << "more typed than a pipe holds";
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
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace fuzeki::linux_platform::testing
