// Stand-ins for a Wayland compositor and an X server, on sockets of their own,
// that answer a client's first request the way a test wants.
#pragma once

#include <string>
#include <thread>

#include "platform/linux/test_support.h"

namespace fuzeki::linux_platform::testing {

// Listens on a socket and serves connections one by one on a thread of its
// own until it goes.
class FakeServer {
 public:
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;
  virtual ~FakeServer();

 protected:
  FakeServer() = default;
  // Binds `address` (a leading '@' makes it an abstract name) and starts.
  void Listen(const std::string& address);
  // Ends the serving; every derived class calls it first thing in its
  // destructor, so that Serve never runs on a half-destroyed object.
  void Stop();
  // Talks to one client; `fd` is closed afterwards.
  virtual void Serve(int fd) = 0;
  // Waits until `fd` has something to read or the serving ends; false for
  // the end.
  bool WaitFor(int fd);

 private:
  int listener_ = -1;
  Pipe stop_ = Pipe::Open();  // its end, written to or closed, ends the serving
  std::thread thread_;
};

// A Wayland compositor at WAYLAND_DISPLAY "wayland-test" in its own runtime
// directory.
class FakeCompositor : public FakeServer {
 public:
  enum class Mode { kAnswers, kSilent, kHangsUp };
  explicit FakeCompositor(Mode mode);
  ~FakeCompositor() override;
  const std::string& runtimeDir() const { return runtimeDir_; }
  static constexpr const char* kName = "wayland-test";

 private:
  void Serve(int fd) override;
  Mode mode_;
  TempDir dir_;
  std::string runtimeDir_ = dir_.path().string();
};

// An X server on the local display `number` (its abstract socket) that
// refuses every client with `reason`, or (`furtherAuthentication`) asks for
// an authentication we do not speak.
class RefusingXServer : public FakeServer {
 public:
  RefusingXServer(int number, std::string reason, bool furtherAuthentication = false);
  ~RefusingXServer() override;

 private:
  void Serve(int fd) override;
  std::string reason_;
  bool furtherAuthentication_;
};

// A local display number that nothing serves.
int UnusedDisplayNumber();

}  // namespace fuzeki::linux_platform::testing
