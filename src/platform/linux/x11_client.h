// A small client of the X11 protocol, enough to check a clipboard hand-over:
// whether a display answers, who owns a selection (and which process that
// is), and what the selection holds. It speaks the wire protocol itself, so
// the program needs no X library. Nothing here writes a selection.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/fd_io.h"

namespace fuzeki::linux_platform {

// A display name, "[host]:number[.screen]" with an optional "protocol/"
// before it.
struct X11DisplayName {
  std::string host;  // empty or "unix": the local socket
  int number = 0;

  bool IsLocal() const { return host.empty() || host == "unix"; }
};

// Nothing when `name` is no display name.
std::optional<X11DisplayName> ParseX11DisplayName(std::string_view name);

// The MIT-MAGIC-COOKIE-1 for display `number` reached as `family` and
// `address` (the X authority families: 256 local with the host name as
// address, 0 IPv4, 6 IPv6) in the contents of an authority file, as the X
// libraries choose it: the first entry for this address, or for any address,
// whose display number is this one or unset. Empty when there is none.
std::string FindCookie(std::string_view authorityFile, std::uint16_t family,
                       std::string_view address, int number);

class X11Connection {
 public:
  X11Connection() = default;
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;
  ~X11Connection();

  // Connects to `display` with the cookie from `authorityFile` (when it has
  // one) and completes the handshake. False when the display cannot be
  // reached or refuses us; error() then holds the system's or the server's
  // words.
  bool Open(std::string_view display, const std::string& authorityFile, Deadline deadline);

  // After a failed call: why.
  const std::string& error() const { return error_; }

  // The atom named `name`; 0 on failure.
  std::uint32_t Atom(std::string_view name, Deadline deadline);

  // The window that owns `selection`; 0 when none; nothing on failure.
  std::optional<std::uint32_t> SelectionOwner(std::uint32_t selection, Deadline deadline);

  // The process of the client that made `window`, where the server can
  // tell (the X-Resource extension, for clients on this machine).
  std::optional<pid_t> ClientProcess(std::uint32_t window, Deadline deadline);

  // The process the server takes us for (ClientProcess of our own window).
  std::optional<pid_t> OwnProcess(Deadline deadline);

  // Hands what `selection` holds as `target` to `take`, piece by piece
  // (long values in pieces included). False when the owner refuses or does
  // not answer by `deadline`.
  bool ReadSelection(std::uint32_t selection, std::uint32_t target,
                     const std::function<void(std::string_view)>& take, Deadline deadline);

 private:
  struct Message {
    std::vector<std::uint8_t> bytes;  // the 32 bytes and what follows them
  };

  bool Fail(std::string why);
  bool Write(const std::vector<std::uint8_t>& bytes, Deadline deadline);
  bool Send(const std::vector<std::uint8_t>& request, Deadline deadline);
  // Reads until at least `size` bytes are waiting in input_.
  bool Fill(std::size_t size, Deadline deadline);
  bool ReadMessage(Message& message, Deadline deadline);
  // Sends `request` and waits for its reply.
  std::optional<Message> Ask(const std::vector<std::uint8_t>& request, Deadline deadline);
  // The reply to the request last sent; events that come first are kept.
  std::optional<Message> Reply(Deadline deadline);
  // The first kept or arriving event with `code` for `window`.
  std::optional<Message> Event(std::uint8_t code, std::uint32_t window, Deadline deadline);
  std::optional<std::uint32_t> Window(Deadline deadline);

  int fd_ = -1;
  std::string error_;
  std::uint16_t sequence_ = 0;
  std::uint32_t idBase_ = 0;
  std::uint32_t idMask_ = 0;
  std::uint32_t nextId_ = 0;
  std::uint32_t root_ = 0;
  std::uint32_t window_ = 0;  // ours, made when first needed
  std::optional<std::uint8_t> resourceOpcode_;
  bool resourceLookedUp_ = false;
  std::vector<std::uint8_t> input_;
  std::vector<Message> events_;
};

}  // namespace fuzeki::linux_platform
