/*
 * Turns one attempt to talk to a compositor into either nothing or a readable reason. The socket
 * path is worked out first, then a connection is made and handed to libwayland, which sends the
 * sync request and collects its answer. Connecting and waiting share one deadline, so a slow
 * connect leaves less time for the answer.
 */
#include "platform/linux/clipboard/wayland/wayland_probe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace fuzeki::linux_platform {
namespace {

// A full path needs no runtime directory; otherwise "wayland-0" under "/run/user/1000" gives
// "/run/user/1000/wayland-0".
std::optional<std::string> WaylandSocketPath(const Session& session) {
  if (session.waylandDisplay.starts_with('/')) return session.waylandDisplay;
  if (session.runtimeDir.empty()) return std::nullopt;
  return session.runtimeDir + "/" + session.waylandDisplay;
}

}  // namespace

std::optional<std::string> WaylandNotAnswering(const Session& session, Deadline deadline) {
  const std::optional<std::string> path = WaylandSocketPath(session);
  if (!path) return "XDG_RUNTIME_DIR is not set";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equality is refused too, to keep room for the closing zero that the zeroed address supplies:
  // with Linux's 108 bytes, 107 is the longest path.
  if (path->size() >= sizeof address.sun_path) return SystemError(*path, ENAMETOOLONG);
  std::memcpy(address.sun_path, path->data(), path->size());
  // Connected here rather than by libwayland, so that a compositor too busy
  // to take the connection cannot hold us either.
  int error = 0;
  UniqueFd socket =
      ConnectSocket(reinterpret_cast<const sockaddr*>(&address), sizeof address, deadline, error);
  if (error == ETIMEDOUT) return "the compositor did not answer in time";
  if (!socket.valid()) return SystemError(*path, error);
  // libwayland would print a refusal on standard error; we say it ourselves.
  ::wl_log_set_handler_client([](const char*, va_list) {});
  const std::unique_ptr<wl_display, decltype(&::wl_display_disconnect)> display(
      ::wl_display_connect_to_fd(socket.Release()), &::wl_display_disconnect);
  if (!display) return SystemError("wl_display_connect_to_fd", errno);

  // A round trip, bounded by the deadline: the answer to a sync request.
  bool done = false;
  static constexpr wl_callback_listener kDone = {
      [](void* answered, wl_callback*, std::uint32_t) { *static_cast<bool*>(answered) = true; }};
  // Declared after the display so that it is destroyed before the disconnect, as libwayland
  // requires of its proxies.
  const std::unique_ptr<wl_callback, decltype(&::wl_callback_destroy)> callback(
      ::wl_display_sync(display.get()), &::wl_callback_destroy);
  ::wl_callback_add_listener(callback.get(), &kDone, &done);
  ::wl_display_flush(display.get());
  while (!done) {
    // Fails while events are still queued; these are dispatched first, since one may be the
    // answer. Once it succeeds, the read must be carried out or cancelled.
    if (::wl_display_prepare_read(display.get()) != 0) {
      if (::wl_display_dispatch_pending(display.get()) < 0) break;
      continue;
    }
    if (!WaitUntilReady(::wl_display_get_fd(display.get()), POLLIN, deadline)) {
      ::wl_display_cancel_read(display.get());
      return "the compositor did not answer in time";
    }
    if (::wl_display_read_events(display.get()) < 0 ||
        ::wl_display_dispatch_pending(display.get()) < 0) {
      break;
    }
  }
  // Tested before the error, so an answer counts even if the connection broke right after it.
  if (done) return std::nullopt;
  error = ::wl_display_get_error(display.get());
  if (error == EPROTO) return "the compositor refused the connection";
  if (error == EPIPE || error == ECONNRESET) return "the compositor closed the connection";
  return SystemError("read", error);
}

}  // namespace fuzeki::linux_platform
