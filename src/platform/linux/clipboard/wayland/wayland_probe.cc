#include "platform/linux/clipboard/wayland/wayland_probe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace fuzeki::linux_platform {
namespace {

// The wire protocol: a message is the object id, then its size in bytes
// (header included) in the high half of a word whose low half is the
// request or event code; words are in the machine's own byte order.
constexpr std::uint32_t kDisplayObject = 1;
constexpr std::uint32_t kCallbackObject = 2;
constexpr std::uint16_t kSyncRequest = 0;
constexpr std::uint16_t kDisplayErrorEvent = 0;
constexpr std::uint16_t kCallbackDoneEvent = 0;

}  // namespace

std::optional<std::string> WaylandSocketPath(const Session& session) {
  if (session.waylandDisplay.starts_with('/')) {
    return session.waylandDisplay;
  }
  if (session.runtimeDir.empty()) {
    return std::nullopt;
  }
  return session.runtimeDir + "/" + session.waylandDisplay;
}

std::optional<std::string> WaylandNotAnswering(const Session& session, Deadline deadline) {
  const std::optional<std::string> path = WaylandSocketPath(session);
  if (!path) {
    return "XDG_RUNTIME_DIR is not set";
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path->size() >= sizeof address.sun_path) {
    return SystemError(*path, ENAMETOOLONG);
  }
  std::memcpy(address.sun_path, path->data(), path->size());
  const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.valid()) {
    return SystemError("socket", errno);
  }
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      errno != EINPROGRESS) {
    return SystemError(*path, errno);
  }

  const std::uint32_t sync[3] = {kDisplayObject, 12u << 16 | kSyncRequest, kCallbackObject};
  if (!WaitUntilReady(socket.get(), POLLOUT, deadline)) {
    return "the compositor did not answer in time";
  }
  if (::send(socket.get(), sync, sizeof sync, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof sync)) {
    return SystemError(*path, errno);
  }
  std::string input;
  for (;;) {
    // Whole messages first; the answer is the callback's "done".
    while (input.size() >= 8) {
      std::uint32_t header[2];
      std::memcpy(header, input.data(), sizeof header);
      const std::size_t size = header[1] >> 16;
      if (size < 8) {
        return "the compositor sent a malformed message";
      }
      if (input.size() < size) {
        break;
      }
      const std::uint16_t code = static_cast<std::uint16_t>(header[1] & 0xFFFF);
      if (header[0] == kCallbackObject && code == kCallbackDoneEvent) {
        return std::nullopt;
      }
      if (header[0] == kDisplayObject && code == kDisplayErrorEvent) {
        return "the compositor refused the connection";
      }
      input.erase(0, size);
    }
    if (!WaitUntilReady(socket.get(), POLLIN, deadline)) {
      return "the compositor did not answer in time";
    }
    char buffer[4096];
    const ssize_t got = ::recv(socket.get(), buffer, sizeof buffer, 0);
    if (got == 0) {
      return "the compositor closed the connection";
    }
    if (got < 0 && errno != EINTR && errno != EAGAIN) {
      return SystemError("read", errno);
    }
    if (got > 0) {
      input.append(buffer, static_cast<std::size_t>(got));
    }
  }
}

}  // namespace fuzeki::linux_platform
