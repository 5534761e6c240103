// Stand-ins for a Wayland compositor and an X server, on sockets of their own,
// that answer a client's first request the way a test wants.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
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
  // Readable once the serving is to end.
  int StopDescriptor() const { return stop_.read.get(); }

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

// A private Xvfb on a display number of its own choice.
class PrivateXvfb {
 public:
  // With `authorityFile`, the server lets in only clients with a cookie from
  // it; with `tcp`, it also listens on its TCP port.
  explicit PrivateXvfb(const std::string& authorityFile = "", bool tcp = false);
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;
  ~PrivateXvfb();
  const std::string& name() const { return name_; }  // ":N"
  int number() const { return std::stoi(name_.substr(1)); }

 private:
  void Stop();
  pid_t pid_ = -1;
  std::string name_;
};

// An X proxy on the local display `number` (its abstract socket) that passes
// each client's connection on to the X server of display `server`, and can
// hold back what the server says, as a proxy that keeps replies does, or end
// the connection, as a server that dies does.
class XProxy : public FakeServer {
 public:
  enum class Hold {
    kEverything,  // from the next thing the server says on
    // From the reply to the first GetSelectionOwner after a
    // SetSelectionOwner on: the answer to "is the selection ours?".
    kTakingAnswer,
  };
  XProxy(int number, int server);
  ~XProxy() override;
  void HoldBack(Hold what);
  // Whether something the server said is held back now.
  bool Holding();
  // Passes on what was held back, and from then on everything.
  void Release();
  // Ends the connection of the client, which sees the server go.
  void HangUp();

 private:
  void Serve(int fd) override;
  // Passes on the requests complete in `fromClient`, noting the sequence
  // number of the answer to hold.
  void Requests(std::string& fromClient);
  // Passes on (or holds back) the packets complete in `fromServer`.
  void Packets(std::string& fromServer, int client);

  int server_;
  Pipe wake_ = Pipe::Open();
  std::mutex mutex_;
  std::optional<Hold> hold_;
  bool hangUp_ = false;
  bool holding_ = false;
  std::string held_;
  // The connection's state, on the serving thread.
  bool clientSetUp_ = false;
  bool serverSetUp_ = false;
  unsigned sequence_ = 0;
  bool selectionSet_ = false;
  std::optional<std::uint16_t> heldSequence_;
};

// A local display number that nothing serves.
int UnusedDisplayNumber();

}  // namespace fuzeki::linux_platform::testing
