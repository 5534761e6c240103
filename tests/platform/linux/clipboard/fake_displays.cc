/*
 * Runs each fake on a thread of its own, so that a test can call blocking client code against it.
 * Listen binds the socket and starts a loop that accepts one client, passes it to the derived
 * class's Serve and closes it. Stop closes a pipe's write end, which wakes every wait in that
 * loop, and then joins the thread. XProxy adds a second pipe: the test sets flags under a mutex
 * and writes a byte, and the serving thread acts on them while it relays. PrivateXvfb is no fake
 * but a real server in a child process.
 */
#include "platform/linux/clipboard/fake_displays.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace fuzeki::linux_platform::testing {
namespace {

// Reads exactly `size` bytes; false when the client goes first.
bool ReadExactly(int fd, void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  // A size of zero succeeds at once, which RefusingXServer needs when a client sends no
  // authentication data.
  while (size > 0) {
    const ssize_t got = ::read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

void WriteAllBytes(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // Without MSG_NOSIGNAL, writing to a client that has left would raise SIGPIPE and end the
    // whole test process.
    const ssize_t written = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

// Derived destructors have stopped the serving by now; this second call finds no thread to join
// and no listener to close.
FakeServer::~FakeServer() { Stop(); }

void FakeServer::Listen(const std::string& address) {
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un name{};
  name.sun_family = AF_UNIX;
  std::memcpy(name.sun_path, address.data(), address.size());
  // An abstract name has no terminator and every byte counts: "@/tmp/.X11-unix/X47123" is 22
  // bytes, plus the 2 before sun_path, so 24. The null byte put in place of '@' keeps that length.
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
  if (address.starts_with('@')) {
    name.sun_path[0] = '\0';
  } else {
    length = sizeof name;
  }
  // The socket listens before the thread starts, so a client may connect as soon as Listen returns
  // and waits in the queue.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&name), length) != 0 ||
      ::listen(listener_, 8) != 0) {
    throw std::runtime_error("cannot listen on " + address);
  }
  // The thread calls the virtual Serve, so a derived constructor may call Listen only once its
  // members are ready, from its body.
  thread_ = std::thread([this] {
    while (WaitFor(listener_)) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      Serve(client);
      ::close(client);
    }
  });
}

bool FakeServer::WaitFor(int fd) {
  pollfd entries[] = {{fd, POLLIN, 0}, {stop_.read.get(), POLLIN, 0}};
  // With no timeout, a negative result means an error such as an interrupting signal, and the wait
  // starts again.
  while (::poll(entries, 2, -1) < 0) {
  }
  // Closing the write end shows up as a hang-up here. The end wins even when `fd` is readable too.
  return entries[1].revents == 0;
}

void FakeServer::Stop() {
  // Wake, join, close, in this order: the thread may be polling the listener until it has been
  // joined.
  stop_.write.Reset();
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) {
    ::close(listener_);
    listener_ = -1;
  }
}

// runtimeDir_ is declared after dir_ and filled from it, so both are ready when this body runs.
FakeCompositor::FakeCompositor(Mode mode) : mode_(mode) { Listen(runtimeDir_ + "/" + kName); }

FakeCompositor::~FakeCompositor() { Stop(); }

void FakeCompositor::Serve(int fd) {
  // A sync request is three words: object id, size and opcode, and the id the client chose for its
  // callback.
  std::uint32_t sync[3];
  if (!ReadExactly(fd, sync, sizeof sync)) return;
  // The request is read before hanging up, because Linux reports a reset, not a plain end, when a
  // Unix socket closes with unread data.
  if (mode_ == Mode::kHangsUp) return;
  if (mode_ == Mode::kSilent) {
    WaitFor(fd);  // until the client gives up
    return;
  }
  // The display's delete_id event first, as compositors send it, then the
  // callback's done, each a header of object id and size/opcode.
  const std::uint32_t events[] = {1, 12u << 16 | 1, sync[2], sync[2], 12u << 16 | 0, 1};
  WriteAllBytes(fd, events, sizeof events);
}

RefusingXServer::RefusingXServer(int number, std::string reason, bool furtherAuthentication)
    : reason_(std::move(reason)), furtherAuthentication_(furtherAuthentication) {
  Listen("@/tmp/.X11-unix/X" + std::to_string(number));
}

RefusingXServer::~RefusingXServer() { Stop(); }

void RefusingXServer::Serve(int fd) {
  unsigned char setup[12];
  if (!ReadExactly(fd, setup, sizeof setup)) return;
  // The lengths of the authentication name and data, low byte first; each part is padded to four
  // bytes on its own, so 18 and 16 bytes take 20 + 16 = 36.
  const std::size_t nameLength = setup[6] | setup[7] << 8;
  const std::size_t dataLength = setup[8] | setup[9] << 8;
  std::vector<char> auth(((nameLength + 3) & ~3u) + ((dataLength + 3) & ~3u));
  if (!ReadExactly(fd, auth.data(), auth.size())) return;
  // Failed: the reason's length, protocol 11.0, the padded reason's length
  // in four-byte units, the reason. Authenticate: the padded reason's length
  // alone.
  const std::size_t padded = (reason_.size() + 3) & ~std::size_t{3};
  // The reason's length has one byte, so it must stay below 256. "No protocol specified\n" has 22
  // bytes, padded to 24: the length field says 6 and the reply is 32 bytes.
  std::vector<unsigned char> reply = {0, static_cast<unsigned char>(reason_.size()), 11, 0, 0,
                                      0, static_cast<unsigned char>(padded / 4),     0};
  if (furtherAuthentication_) reply = {2, 0, 0, 0, 0, 0, static_cast<unsigned char>(padded / 4), 0};
  reply.insert(reply.end(), reason_.begin(), reason_.end());
  reply.resize(8 + padded);
  WriteAllBytes(fd, reply.data(), reply.size());
}

PrivateXvfb::PrivateXvfb(const std::string& authorityFile, bool tcp) {
  // Xvfb writes its chosen display number and a newline to this pipe. It is opened without
  // close-on-exec so that the child inherits the write end.
  int report[2];
  if (::pipe(report) != 0) throw std::runtime_error("pipe");
  const std::string fd = std::to_string(report[1]);
  // Without -noreset the server starts afresh whenever its last client
  // goes, and drops whoever connects meanwhile.
  std::vector<const char*> argv = {
      "Xvfb", "-displayfd", fd.c_str(), "-noreset", tcp ? "-listen" : "-nolisten", "tcp"};
  if (!authorityFile.empty()) argv.insert(argv.end(), {"-auth", authorityFile.c_str()});
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addclose(&actions, report[0]);
  const int failed = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr,
                                    const_cast<char* const*>(argv.data()), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(report[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char c = 0;
  while (failed == 0 && WaitUntilReady(report[0], POLLIN, deadline)) {
    // Our own write end is closed by now, so a server that dies early gives an end of file here
    // instead of a 30 second wait. "99\n" yields ":99".
    if (::read(report[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(report[0]);
  if (failed != 0 || number.empty()) {
    // The destructor does not run when a constructor throws, so the child has to be ended here.
    Stop();
    throw std::runtime_error("Xvfb did not start");
  }
  name_ = ":" + number;
}

PrivateXvfb::~PrivateXvfb() { Stop(); }

void PrivateXvfb::Stop() {
  // Also covers a second call, since pid_ goes back to -1 once the child has been reaped.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

XProxy::XProxy(int number, int server) : server_(server) {
  Listen("@/tmp/.X11-unix/X" + std::to_string(number));
}

XProxy::~XProxy() { Stop(); }

void XProxy::HoldBack(Hold what) {
  const std::lock_guard lock(mutex_);
  hold_ = what;
  // kEverything holds from now on; kTakingAnswer only arms the hold, and Packets starts it at the
  // right reply.
  holding_ = what == Hold::kEverything;
}

bool XProxy::Holding() {
  const std::lock_guard lock(mutex_);
  return holding_;
}

void XProxy::Release() {
  {
    const std::lock_guard lock(mutex_);
    hold_.reset();
  }
  // The held bytes are left to the serving thread, the only one that writes to the client, so they
  // cannot mix with newer packets.
  WriteAll(wake_.write.get(), "r");
}

void XProxy::HangUp() {
  {
    const std::lock_guard lock(mutex_);
    hangUp_ = true;
  }
  // Serve looks at hangUp_ only after reading a wake byte. With no client connected, the byte
  // stays in the pipe and ends the next connection.
  WriteAll(wake_.write.get(), "h");
}

void XProxy::Serve(int fd) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(server_);
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un name{};
  name.sun_family = AF_UNIX;
  std::memcpy(name.sun_path, path.data(), path.size());
  if (::connect(server, reinterpret_cast<sockaddr*>(&name), sizeof name) != 0) {
    ::close(server);
    return;
  }
  // Sequence numbers start afresh with each connection. hold_ is not reset, so a hold set between
  // two clients meets the next one.
  clientSetUp_ = serverSetUp_ = selectionSet_ = false;
  sequence_ = 0;
  heldSequence_.reset();
  std::string fromClient;
  std::string fromServer;
  for (;;) {
    pollfd entries[] = {{fd, POLLIN, 0},
                        {server, POLLIN, 0},
                        {wake_.read.get(), POLLIN, 0},
                        {StopDescriptor(), POLLIN, 0}};
    while (::poll(entries, 4, -1) < 0) {
    }
    if (entries[3].revents != 0) break;
    if (entries[2].revents != 0) {
      char word = 0;
      if (::read(wake_.read.get(), &word, 1) != 1) break;
      const std::lock_guard lock(mutex_);
      if (hangUp_) break;
      // Sent before this round reads from the server again, so the client gets the held packets in
      // their order.
      if (!hold_ && holding_) {
        holding_ = false;
        WriteAllBytes(fd, held_.data(), held_.size());
        held_.clear();
      }
    }
    char buffer[65536];
    if (entries[0].revents != 0) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got <= 0) break;
      fromClient.append(buffer, static_cast<std::size_t>(got));
      Requests(fromClient);
      // Passed on as it comes, complete or not: only the counting waits for
      // the rest.
      WriteAllBytes(server, buffer, static_cast<std::size_t>(got));
    }
    if (entries[1].revents != 0) {
      const ssize_t got = ::read(server, buffer, sizeof buffer);
      if (got <= 0) break;
      fromServer.append(buffer, static_cast<std::size_t>(got));
      Packets(fromServer, fd);
    }
  }
  ::close(server);
  // What is still held belongs to a client that is gone, and must not reach the next one.
  const std::lock_guard lock(mutex_);
  holding_ = false;
  held_.clear();
}

namespace {

std::uint32_t Little16(const std::string& bytes, std::size_t at) {
  // The casts keep bytes from 0x80 up from being sign-extended into the upper bits.
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::uint32_t Little32(const std::string& bytes, std::size_t at) {
  return Little16(bytes, at) | Little16(bytes, at + 2) << 16;
}

constexpr std::size_t Padded(std::size_t size) { return (size + 3) & ~std::size_t{3}; }

}  // namespace

// Only counts and watches, since Serve forwards the raw bytes. Complete requests are removed; an
// unfinished one stays for the next call.
void XProxy::Requests(std::string& fromClient) {
  // This machine's byte order, as our clients speak it.
  for (;;) {
    std::size_t size = 0;
    if (!clientSetUp_) {
      if (fromClient.size() < 12) return;
      size = 12 + Padded(Little16(fromClient, 6)) + Padded(Little16(fromClient, 8));
    } else {
      if (fromClient.size() < 4) return;
      // The length counts four-byte units, header included: 2 means 8 bytes.
      size = 4 * std::size_t{Little16(fromClient, 2)};
      if (size == 0) {  // BIG-REQUESTS: the length follows
        if (fromClient.size() < 8) return;
        size = 4 * std::size_t{Little32(fromClient, 4)};
      }
    }
    if (fromClient.size() < size) return;
    if (clientSetUp_) {
      // The connection setup is not counted, so the first request after it is number 1, as the
      // server numbers it.
      ++sequence_;
      const auto opcode = static_cast<unsigned char>(fromClient[0]);
      const std::lock_guard lock(mutex_);
      if (opcode == 22) selectionSet_ = true;  // SetSelectionOwner
      if (opcode == 23 && selectionSet_ && !heldSequence_ &&
          hold_ == Hold::kTakingAnswer) {  // GetSelectionOwner
        // Replies carry only the low 16 bits of the number: request 65537 is answered as 1.
        heldSequence_ = static_cast<std::uint16_t>(sequence_);
      }
    }
    clientSetUp_ = true;
    fromClient.erase(0, size);
  }
}

void XProxy::Packets(std::string& fromServer, int client) {
  for (;;) {
    std::size_t size = 0;
    if (!serverSetUp_) {
      if (fromServer.size() < 8) return;
      // The setup reply has a layout of its own: 8 bytes, then as many four-byte units as bytes 6
      // and 7 say.
      size = 8 + 4 * std::size_t{Little16(fromServer, 6)};
    } else {
      if (fromServer.size() < 32) return;
      // The top bit marks an event sent by another client and is no part of the type. A reply with
      // length 2 takes 32 + 8 = 40 bytes.
      const auto type = static_cast<unsigned char>(fromServer[0]) & 0x7F;
      // A reply, or a generic event, is longer than 32 bytes by its length.
      size = 32 + (type == 1 || type == 35 ? 4 * std::size_t{Little32(fromServer, 4)} : 0);
    }
    if (fromServer.size() < size) return;
    {
      const std::lock_guard lock(mutex_);
      // Events carry sequence numbers too, so the type must be 1, a reply. Once holding starts,
      // later packets are held as well, which keeps their order.
      if (serverSetUp_ && fromServer[0] == 1 && heldSequence_ &&
          Little16(fromServer, 2) == *heldSequence_ && hold_ == Hold::kTakingAnswer) {
        holding_ = true;
      }
      if (holding_) {
        held_.append(fromServer, 0, size);
      } else {
        // Sent under the lock, so a HoldBack from the test falls between packets and never inside
        // one.
        WriteAllBytes(client, fromServer.data(), size);
      }
    }
    serverSetUp_ = true;
    fromServer.erase(0, size);
  }
}

int UnusedDisplayNumber() {
  // Far above the numbers X servers take, and checked to be free.
  for (int number = 47000 + ::getpid() % 1000;; ++number) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    // The first byte stays null, which makes this the abstract name.
    std::memcpy(name.sun_path + 1, path.data(), path.size());
    const bool taken =
        ::connect(fd, reinterpret_cast<sockaddr*>(&name),
                  static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())) == 0;
    ::close(fd);
    // An X server may listen on the abstract name, on the file or on both, so both must be absent.
    if (!taken && ::access(path.c_str(), F_OK) != 0) return number;
  }
}

}  // namespace fuzeki::linux_platform::testing
