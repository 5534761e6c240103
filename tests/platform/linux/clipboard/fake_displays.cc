#include "platform/linux/clipboard/fake_displays.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace fuzeki::linux_platform::testing {
namespace {

// Reads exactly `size` bytes; false when the client goes first.
bool ReadExactly(int fd, void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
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
    const ssize_t written = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

FakeServer::~FakeServer() { Stop(); }

void FakeServer::Listen(const std::string& address) {
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un name{};
  name.sun_family = AF_UNIX;
  std::memcpy(name.sun_path, address.data(), address.size());
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
  if (address.starts_with('@')) {
    name.sun_path[0] = '\0';
  } else {
    length = sizeof name;
  }
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&name), length) != 0 ||
      ::listen(listener_, 8) != 0) {
    throw std::runtime_error("cannot listen on " + address);
  }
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
  while (::poll(entries, 2, -1) < 0) {
  }
  return entries[1].revents == 0;
}

void FakeServer::Stop() {
  stop_.write.Reset();
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) {
    ::close(listener_);
    listener_ = -1;
  }
}

FakeCompositor::FakeCompositor(Mode mode) : mode_(mode) { Listen(runtimeDir_ + "/" + kName); }

FakeCompositor::~FakeCompositor() { Stop(); }

void FakeCompositor::Serve(int fd) {
  std::uint32_t sync[3];
  if (!ReadExactly(fd, sync, sizeof sync)) return;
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
  const std::size_t nameLength = setup[6] | setup[7] << 8;
  const std::size_t dataLength = setup[8] | setup[9] << 8;
  std::vector<char> auth(((nameLength + 3) & ~3u) + ((dataLength + 3) & ~3u));
  if (!ReadExactly(fd, auth.data(), auth.size())) return;
  // Failed: the reason's length, protocol 11.0, the padded reason's length
  // in four-byte units, the reason. Authenticate: the padded reason's length
  // alone.
  const std::size_t padded = (reason_.size() + 3) & ~std::size_t{3};
  std::vector<unsigned char> reply = {0, static_cast<unsigned char>(reason_.size()), 11, 0, 0,
                                      0, static_cast<unsigned char>(padded / 4),     0};
  if (furtherAuthentication_) reply = {2, 0, 0, 0, 0, 0, static_cast<unsigned char>(padded / 4), 0};
  reply.insert(reply.end(), reason_.begin(), reason_.end());
  reply.resize(8 + padded);
  WriteAllBytes(fd, reply.data(), reply.size());
}

int UnusedDisplayNumber() {
  // Far above the numbers X servers take, and checked to be free.
  for (int number = 47000 + ::getpid() % 1000;; ++number) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    std::memcpy(name.sun_path + 1, path.data(), path.size());
    const bool taken =
        ::connect(fd, reinterpret_cast<sockaddr*>(&name),
                  static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())) == 0;
    ::close(fd);
    if (!taken && ::access(path.c_str(), F_OK) != 0) return number;
  }
}

}  // namespace fuzeki::linux_platform::testing
