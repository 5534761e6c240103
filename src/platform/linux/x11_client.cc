/*
 * Speaks the X11 wire protocol over a non-blocking socket to find selection owners and to read
 * what a selection holds. Open connects, picks a cookie and completes the handshake; it has to
 * succeed first, because the requests use the socket, the id range and the root window it stores.
 * A question is built with Request, counted by Send and answered through Reply, which finds its
 * answer by that count and sets events aside for Event. ReadSelection joins both paths, as it
 * needs replies and events in turn. All input passes through input_, which may hold part of a
 * message or several, and failed steps leave their reason in error_.
 */
#include "platform/linux/x11_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

namespace fuzeki::linux_platform {
namespace {

// Request codes and the values of the core protocol that are used here.
constexpr std::uint8_t kCreateWindow = 1;
constexpr std::uint8_t kGetProperty = 20;
constexpr std::uint8_t kInternAtom = 16;
constexpr std::uint8_t kGetSelectionOwner = 23;
constexpr std::uint8_t kConvertSelection = 24;
constexpr std::uint8_t kQueryExtension = 98;
constexpr std::uint8_t kPropertyNotify = 28;
constexpr std::uint8_t kSelectionNotify = 31;
// Only needed to tell the size of such a message: it can be longer than 32 bytes, and reading it
// as 32 would put every later message out of step.
constexpr std::uint8_t kGenericEvent = 35;
constexpr std::uint16_t kInputOnly = 2;
constexpr std::uint32_t kEventMaskValue = 0x800;  // CWEventMask
constexpr std::uint32_t kPropertyChangeMask = 0x400000;
constexpr std::uint8_t kNewValue = 0;
// The X-Resource extension: version query and client ids, with the mask
// that asks for the process id of a local client.
constexpr std::uint8_t kResourceQueryVersion = 0;
constexpr std::uint8_t kResourceQueryClientIds = 4;
constexpr std::uint32_t kLocalClientPid = 2;

constexpr std::uint16_t kFamilyInternet = 0;
constexpr std::uint16_t kFamilyInternet6 = 6;
constexpr std::uint16_t kFamilyLocal = 256;
// An entry with this family fits a server at any address.
constexpr std::uint16_t kFamilyWild = 65535;
constexpr std::string_view kCookieName = "MIT-MAGIC-COOKIE-1";

// Authority files are never large; a bigger one is not read.
constexpr std::size_t kMaxAuthorityFile = 1 << 20;

// Rounds up to the next multiple of four, the unit in which the protocol counts lengths: 5 gives
// 8, 8 stays 8 and 0 stays 0.
std::size_t Padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Requests are built in the client's byte order, which the handshake
// declares as little-endian ('l').
class Request {
 public:
  // The two zero bytes hold the place of the length, which is known only in Done().
  Request(std::uint8_t code, std::uint8_t data) { bytes_ = {code, data, 0, 0}; }
  Request& U8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  // Low byte first whatever the machine's own order: 0x1234 is sent as 34 12.
  Request& U16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    return *this;
  }
  Request& U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value));
    return U16(static_cast<std::uint16_t>(value >> 16));
  }
  // Pads the request as a whole, which pads the text itself only because the callers start it at a
  // multiple of four: in the InternAtom request it begins at byte 8.
  Request& Text(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.resize(Padded(bytes_.size()));
    return *this;
  }
  // The request with its length (in four-byte units) filled in.
  std::vector<std::uint8_t> Done() {
    // Requests that end in single bytes need this: the X-Resource version query is 4 + 2 bytes,
    // becomes 8, and so declares 2 units.
    bytes_.resize(Padded(bytes_.size()));
    const std::size_t units = bytes_.size() / 4;
    bytes_[2] = static_cast<std::uint8_t>(units);
    bytes_[3] = static_cast<std::uint8_t>(units >> 8);
    // The bytes are moved out, so a Request can be finished only once.
    return std::move(bytes_);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Reads low byte first, as the handshake asked the server to write. There is no range check here:
// the caller must know that both bytes exist.
std::uint16_t Get16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(Get16(bytes, at)) |
         static_cast<std::uint32_t>(Get16(bytes, at + 2)) << 16;
}

std::string SystemError(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// Connects a non-blocking stream socket to `address` by `deadline`; the
// socket or -1 with `error` set.
int ConnectSocket(int family, const sockaddr* address, socklen_t length, Deadline deadline,
                  std::string& error) {
  // Non-blocking, so that connect, send and read return at once and all the waiting is done in
  // WaitUntilReady, where the deadline applies.
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = SystemError("socket", errno);
    return -1;
  }
  if (::connect(fd, address, length) == 0) {
    return fd;
  }
  // An interrupted connect goes on in the background just like one in progress, so both are waited
  // for; calling connect again would not report the outcome properly.
  if (errno == EINPROGRESS || errno == EINTR) {
    if (WaitUntilReady(fd, POLLOUT, deadline)) {
      int result = 0;
      socklen_t size = sizeof result;
      // A socket also becomes writable when the connection fails, so being ready is not enough:
      // SO_ERROR tells which of the two happened.
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) == 0 && result == 0) {
        return fd;
      }
      error = SystemError("connect", result);
    } else {
      error = "connect: no answer in time";
    }
  } else {
    error = SystemError("connect", errno);
  }
  ::close(fd);
  return -1;
}

// Tries both names of the local socket under the same deadline. When neither connects, the error
// reported is that of the second, the file.
int ConnectLocal(int number, Deadline deadline, std::string& error) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  // The abstract name first, as the X libraries do, then the file.
  for (const bool abstract : {true, false}) {
    // Zeroed, because an abstract name is marked by a zero byte at its start: the path is then
    // copied in from the second byte on.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // Every counted byte is part of an abstract name, so the length must be exact and not the size
    // of the structure. For display 0 the path has 17 bytes, which gives 2 + 1 + 17 = 20 for the
    // abstract name and 19 for the file.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const int fd = ConnectSocket(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length,
                                 deadline, error);
    if (fd >= 0) {
      return fd;
    }
  }
  error = path + ": " + error;
  return -1;
}

std::string HostName() {
  char name[256] = {};
  // One byte less than the buffer, so that a name cut short still ends in a zero.
  if (::gethostname(name, sizeof name - 1) != 0) {
    return {};
  }
  return name;
}

// How the authority file names the server at the other end of `fd`.
std::pair<std::uint16_t, std::string> PeerFamily(int fd) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
    if (peer.ss_family == AF_INET) {
      const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
      const auto* bytes = reinterpret_cast<const char*>(&v4);
      // A loopback peer falls through to the local family below, since its cookie is filed under
      // the host name and not under 127.x.x.x.
      if (static_cast<unsigned char>(bytes[0]) != 127) {
        return {kFamilyInternet, std::string(bytes, 4)};
      }
    } else if (peer.ss_family == AF_INET6) {
      const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
      const auto* bytes = reinterpret_cast<const char*>(&v6);
      // An IPv4 server reached through an IPv6 socket: its own address is the last 4 of the 16
      // bytes, and it is looked up as IPv4.
      if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        if (static_cast<unsigned char>(bytes[12]) != 127) {
          return {kFamilyInternet, std::string(bytes + 12, 4)};
        }
      } else if (!IN6_IS_ADDR_LOOPBACK(&v6)) {
        return {kFamilyInternet6, std::string(bytes, 16)};
      }
    }
  }
  // The local socket and the loopback addresses count as this machine.
  return {kFamilyLocal, HostName()};
}

// Display 1 listens on port 6001. The parser's limit of 59535 for the number keeps the port at
// 65535 or below.
int ConnectTcp(const std::string& host, int number, Deadline deadline, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(6000 + number);
  if (const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); status != 0) {
    error = host + ": " + ::gai_strerror(status);
    return -1;
  }
  int fd = -1;
  // Takes the first address that connects. The deadline is shared by all of them, and the error
  // kept is that of the last one tried.
  for (const addrinfo* entry = found; entry != nullptr && fd < 0; entry = entry->ai_next) {
    fd = ConnectSocket(entry->ai_family, entry->ai_addr, entry->ai_addrlen, deadline, error);
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    error = host + ":" + port + ": " + error;
  }
  return fd;
}

// A file that cannot be opened gives an empty string, just like no file at all: the connection is
// then tried without a cookie.
std::string ReadAuthorityFile(const std::string& path) {
  if (path.empty()) {
    return {};
  }
  std::ifstream file(path, std::ios::binary);
  std::string bytes;
  char buffer[4096];
  while (file && bytes.size() < kMaxAuthorityFile) {
    file.read(buffer, sizeof buffer);
    bytes.append(buffer, static_cast<std::size_t>(file.gcount()));
  }
  // A file that reaches the limit counts as empty, so that no entry is looked up in a part of it.
  return bytes.size() < kMaxAuthorityFile ? bytes : std::string();
}

}  // namespace

std::optional<X11DisplayName> ParseX11DisplayName(std::string_view name) {
  if (const std::size_t slash = name.find('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);  // "tcp/host:0", "unix/:0"
  }
  // The last colon separates the number, so colons inside the host stay with the host.
  // "tcp/host:0.1" has become "host:0.1" here and gives host "host" and, without the screen,
  // number 0.
  const std::size_t colon = name.rfind(':');
  if (colon == std::string_view::npos) {
    return std::nullopt;
  }
  X11DisplayName result;
  result.host = std::string(name.substr(0, colon));
  std::string_view rest = name.substr(colon + 1);
  if (const std::size_t dot = rest.find('.'); dot != std::string_view::npos) {
    rest = rest.substr(0, dot);  // the screen does not matter for the selections
  }
  // The number must be the whole rest: "1x" stops before the end and is refused, "-1" parses but
  // is below zero, and an empty rest is no number either.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), result.number);
  if (rest.empty() || error != std::errc() || end != rest.data() + rest.size() ||
      result.number < 0 || result.number > 59535) {
    return std::nullopt;
  }
  return result;
}

// Walks the entries from the start, cutting each field off the front of `file`, which is a view of
// our own, so the caller's text is untouched. The first match wins, so the order of the entries
// matters.
std::string FindCookie(std::string_view file, std::uint16_t family, std::string_view address,
                       int number) {
  const std::string display = std::to_string(number);
  // Entries are four counted fields after the family, all big-endian.
  const auto take16 = [&file](std::uint16_t& value) {
    if (file.size() < 2) return false;
    // The casts keep bytes from 0x80 up from turning negative before they are joined. The bytes 01
    // 00 give 256, the local family.
    value = static_cast<std::uint16_t>(static_cast<unsigned char>(file[0]) << 8 |
                                       static_cast<unsigned char>(file[1]));
    file.remove_prefix(2);
    return true;
  };
  const auto takeField = [&](std::string_view& field) {
    std::uint16_t length;
    if (!take16(length) || file.size() < length) return false;
    field = file.substr(0, length);
    file.remove_prefix(length);
    return true;
  };
  for (;;) {
    std::uint16_t entryFamily;
    std::string_view entryAddress, entryNumber, name, data;
    // The fields must be taken in this order, as each one starts where the last ended. The end of
    // the file and an entry cut short both stop the search here.
    if (!take16(entryFamily) || !takeField(entryAddress) || !takeField(entryNumber) ||
        !takeField(name) || !takeField(data)) {
      return {};
    }
    const bool addressMatches =
        entryFamily == kFamilyWild || (entryFamily == family && entryAddress == address);
    // An empty number in an entry stands for every display of that server.
    const bool numberMatches = entryNumber.empty() || entryNumber == display;
    if (addressMatches && numberMatches && name == kCookieName) {
      return std::string(data);
    }
  }
}

// No request to destroy our window is needed: the server frees a client's windows when its
// connection closes.
X11Connection::~X11Connection() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

// Returns false so that a caller can record the reason and give up in one statement.
bool X11Connection::Fail(std::string why) {
  error_ = std::move(why);
  return false;
}

bool X11Connection::Open(std::string_view display, const std::string& authorityFile,
                         Deadline deadline) {
  const std::optional<X11DisplayName> name = ParseX11DisplayName(display);
  if (!name) {
    return Fail("not a display name: '" + std::string(display) + "'");
  }
  std::string error;
  fd_ = name->IsLocal() ? ConnectLocal(name->number, deadline, error)
                        : ConnectTcp(name->host, name->number, deadline, error);
  if (fd_ < 0) {
    return Fail(error);
  }

  // The cookie is looked up by the peer really reached and not by the host in the display name, so
  // a name that resolves to loopback finds the local entry.
  const auto [family, address] = PeerFamily(fd_);
  const std::string cookie =
      FindCookie(ReadAuthorityFile(authorityFile), family, address, name->number);
  std::vector<std::uint8_t> setup = {'l', 0, 11, 0, 0, 0};  // little-endian, protocol 11.0
  // Without a cookie both lengths are zero, which tells the server that no authentication is
  // offered.
  const std::string_view authName = cookie.empty() ? std::string_view() : kCookieName;
  setup.push_back(static_cast<std::uint8_t>(authName.size()));
  setup.push_back(0);
  setup.push_back(static_cast<std::uint8_t>(cookie.size()));
  setup.push_back(static_cast<std::uint8_t>(cookie.size() >> 8));
  setup.push_back(0);
  setup.push_back(0);
  // The fixed part is 12 bytes, so padding the whole pads each field. The name's 18 bytes are
  // filled up to 20, and a 16-byte cookie then starts at byte 32 and ends the setup at 48.
  setup.insert(setup.end(), authName.begin(), authName.end());
  setup.resize(Padded(setup.size()));
  setup.insert(setup.end(), cookie.begin(), cookie.end());
  setup.resize(Padded(setup.size()));
  // Written with Write and not Send, because the setup is no request: counting it would put
  // sequence_ one ahead of the server's numbers, which start at 1 with the first request.
  if (!Write(setup, deadline)) {
    return false;
  }

  // The answer: a status, then its body, whose length comes in four-byte units.
  if (!Fill(8, deadline)) {
    return false;
  }
  const std::size_t bodyLength = std::size_t{Get16(input_, 6)} * 4;
  if (!Fill(8 + bodyLength, deadline)) {
    return false;
  }
  std::vector<std::uint8_t> body(input_.begin() + 8, input_.begin() + 8 + bodyLength);
  const std::uint8_t status = input_[0];
  const std::size_t reasonLength = input_[1];
  // Removes just this answer; bytes read beyond it stay in input_ for ReadMessage.
  input_.erase(input_.begin(), input_.begin() + 8 + bodyLength);
  if (status != 1) {
    // Refused (0) with a reason of the given length, or asked for more
    // authentication (2) with a padded reason.
    std::string reason(body.begin(), body.end());
    reason.resize(status == 0 ? std::min(reasonLength, reason.size()) : reason.find('\0'));
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) {
      reason.pop_back();
    }
    return Fail(reason.empty() ? "the display refused the connection" : reason);
  }
  // The fixed part that is read below takes 32 bytes.
  if (body.size() < 32) {
    return Fail("the display sent a short answer");
  }
  idBase_ = Get32(body, 4);
  idMask_ = Get32(body, 8);
  const std::size_t vendorLength = Get16(body, 16);
  const std::size_t formats = body[21];
  // The screens follow the fixed part, the padded vendor name and 8 bytes for each pixmap format.
  // With a vendor name of 20 bytes and 7 formats the first screen is at 32 + 20 + 56 = 108.
  const std::size_t screens = 32 + Padded(vendorLength) + 8 * formats;
  // Window() shifts by the number of zero bits below the mask, which a mask of zero would make an
  // invalid shift. The 4 bytes past `screens` are the root window read next.
  if (body[20] == 0 || idMask_ == 0 || body.size() < screens + 4) {
    return Fail("the display sent no screen");
  }
  root_ = Get32(body, screens);
  return true;
}

// The socket may take only a part at a time, so this goes on from `done` until all is sent. After
// a failure the server may have half a request, and the connection is of no further use.
bool X11Connection::Write(const std::vector<std::uint8_t>& bytes, Deadline deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed connection into an error returned here; otherwise SIGPIPE would
    // by default end the process.
    const ssize_t written = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0 && errno != EAGAIN) {
      return Fail(SystemError("write", errno));
    }
    if (!WaitUntilReady(fd_, POLLOUT, deadline)) {
      return Fail("the display takes no requests");
    }
  }
  return true;
}

bool X11Connection::Send(const std::vector<std::uint8_t>& request, Deadline deadline) {
  if (!Write(request, deadline)) {
    return false;
  }
  // The server numbers requests in the order they arrive, those without a reply included, so each
  // has to be sent through here. The count wraps from 65535 to 0, as does the 16-bit number in the
  // replies.
  ++sequence_;
  return true;
}

// May read more than was asked for. What has arrived stays in input_ even when time runs out, so a
// later call continues at the same place in the stream.
bool X11Connection::Fill(std::size_t size, Deadline deadline) {
  while (input_.size() < size) {
    if (!WaitUntilReady(fd_, POLLIN, deadline)) {
      return Fail("the display did not answer in time");
    }
    std::uint8_t buffer[65536];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got == 0) {
      return Fail("the display closed the connection");
    }
    // An interruption or a false wake-up just leads back to the wait, under the same deadline.
    if (got < 0 && errno != EINTR && errno != EAGAIN) {
      return Fail(SystemError("read", errno));
    }
    if (got > 0) {
      input_.insert(input_.end(), buffer, buffer + got);
    }
  }
  return true;
}

bool X11Connection::ReadMessage(Message& message, Deadline deadline) {
  if (!Fill(32, deadline)) {
    return false;
  }
  // The high bit marks an event sent by another client, as SelectionNotify is by the selection's
  // owner; it is masked off so that such events are recognised too.
  const std::uint8_t code = input_[0] & 0x7F;
  // Replies and generic events say how much follows their 32 bytes.
  const std::size_t size =
      (code == 1 || code == kGenericEvent) ? 32 + std::size_t{Get32(input_, 4)} * 4 : 32;
  // The header is still in input_, so `size` counts from its first byte: a reply that announces 4
  // units needs 32 + 16 = 48 bytes.
  if (!Fill(size, deadline)) {
    return false;
  }
  const auto end = input_.begin() + static_cast<std::ptrdiff_t>(size);
  message.bytes.assign(input_.begin(), end);
  input_.erase(input_.begin(), end);
  return true;
}

std::optional<X11Connection::Message> X11Connection::Ask(const std::vector<std::uint8_t>& request,
                                                         Deadline deadline) {
  if (!Send(request, deadline)) {
    return std::nullopt;
  }
  return Reply(deadline);
}

std::optional<X11Connection::Message> X11Connection::Reply(Deadline deadline) {
  for (;;) {
    Message message;
    if (!ReadMessage(message, deadline)) {
      return std::nullopt;
    }
    const std::uint8_t code = message.bytes[0] & 0x7F;
    // An error ends the wait whichever request it belongs to. This is also where the failure of a
    // request without a reply, such as CreateWindow, comes to light.
    if (code == 0) {
      Fail("the display refused a request (error " + std::to_string(message.bytes[1]) + ")");
      return std::nullopt;
    }
    if (code == 1) {
      if (Get16(message.bytes, 2) == sequence_) {
        return message;
      }
      continue;  // the reply to a request given up on earlier
    }
    // Kept for Event, since a PropertyNotify can arrive while a GetProperty reply is awaited. The
    // limit bounds the memory; events beyond 256 are dropped.
    if (events_.size() < 256) {
      events_.push_back(std::move(message));
    }
  }
}

std::optional<X11Connection::Message> X11Connection::Event(std::uint8_t code, std::uint32_t window,
                                                           Deadline deadline) {
  // SelectionNotify names the window at byte 8, PropertyNotify at byte 4.
  const std::size_t windowAt = code == kSelectionNotify ? 8 : 4;
  const auto matches = [&](const Message& message) {
    return (message.bytes[0] & 0x7F) == code && Get32(message.bytes, windowAt) == window;
  };
  // Events put aside came before anything still unread, so they are looked through first, oldest
  // first.
  for (auto kept = events_.begin(); kept != events_.end(); ++kept) {
    if (matches(*kept)) {
      Message message = std::move(*kept);
      events_.erase(kept);
      return message;
    }
  }
  for (;;) {
    Message message;
    if (!ReadMessage(message, deadline)) {
      return std::nullopt;
    }
    if ((message.bytes[0] & 0x7F) == 0) {
      Fail("the display refused a request (error " + std::to_string(message.bytes[1]) + ")");
      return std::nullopt;
    }
    // Unlike in Reply, messages that do not match are dropped here, late replies among them.
    if (matches(message)) {
      return message;
    }
  }
}

std::uint32_t X11Connection::Atom(std::string_view name, Deadline deadline) {
  // The 0 asks the server to create the atom when it does not exist yet.
  Request request(kInternAtom, 0);
  request.U16(static_cast<std::uint16_t>(name.size())).U16(0).Text(name);
  const std::optional<Message> reply = Ask(request.Done(), deadline);
  return reply ? Get32(reply->bytes, 8) : 0;
}

std::optional<std::uint32_t> X11Connection::SelectionOwner(std::uint32_t selection,
                                                           Deadline deadline) {
  Request request(kGetSelectionOwner, 0);
  request.U32(selection);
  const std::optional<Message> reply = Ask(request.Done(), deadline);
  if (!reply) {
    return std::nullopt;
  }
  // A 0 here is an answer, that nobody owns the selection, and differs from the empty result of a
  // failure.
  return Get32(reply->bytes, 8);
}

std::optional<pid_t> X11Connection::ClientProcess(std::uint32_t window, Deadline deadline) {
  if (!resourceLookedUp_) {
    // Set before asking, so the extension is looked up once per connection: if any step below
    // fails, later calls return nothing without asking again.
    resourceLookedUp_ = true;
    constexpr std::string_view kName = "X-Resource";
    Request query(kQueryExtension, 0);
    query.U16(static_cast<std::uint16_t>(kName.size())).U16(0).Text(kName);
    const std::optional<Message> present = Ask(query.Done(), deadline);
    // Byte 8 says whether the extension is there, and byte 9 is the request code the server gave
    // it, which can differ between servers.
    if (!present || present->bytes[8] == 0) {
      return std::nullopt;
    }
    const std::uint8_t opcode = present->bytes[9];
    // Client ids came with version 1.2.
    Request version(opcode, kResourceQueryVersion);
    version.U8(1).U8(2);
    const std::optional<Message> versions = Ask(version.Done(), deadline);
    if (!versions) {
      return std::nullopt;
    }
    const std::uint16_t major = Get16(versions->bytes, 8);
    const std::uint16_t minor = Get16(versions->bytes, 10);
    if (major > 1 || (major == 1 && minor >= 2)) {
      resourceOpcode_ = opcode;
    }
  }
  if (!resourceOpcode_) {
    return std::nullopt;
  }
  Request request(*resourceOpcode_, kResourceQueryClientIds);
  // One query: the client that `window` belongs to, and only its process id.
  request.U32(1).U32(window).U32(kLocalClientPid);
  const std::optional<Message> reply = Ask(request.Done(), deadline);
  if (!reply) {
    return std::nullopt;
  }
  const std::vector<std::uint8_t>& bytes = reply->bytes;
  std::size_t at = 32;
  // Each entry has the client, the mask, the value's length in bytes and then the value, so a
  // process id takes 12 + 4 = 16 bytes. The count comes from the server, so each read is also
  // checked against the bytes received.
  for (std::uint32_t ids = Get32(bytes, 8); ids > 0 && at + 12 <= bytes.size(); --ids) {
    const std::uint32_t mask = Get32(bytes, at + 4);
    const std::size_t length = Get32(bytes, at + 8);
    if (mask == kLocalClientPid && length == 4 && at + 16 <= bytes.size()) {
      return static_cast<pid_t>(Get32(bytes, at + 12));
    }
    at += 12 + Padded(length);
  }
  return std::nullopt;
}

std::optional<pid_t> X11Connection::OwnProcess(Deadline deadline) {
  const std::optional<std::uint32_t> window = Window(deadline);
  if (!window) {
    return std::nullopt;
  }
  return ClientProcess(*window, deadline);
}

// With base 0x400000 and mask 0x1FFFFF the first id is 0x400001. CreateWindow has no reply, but
// the id can be used at once, because the server handles requests in order.
std::optional<std::uint32_t> X11Connection::Window(Deadline deadline) {
  if (window_ != 0) {
    return window_;
  }
  // Resource ids are the base with a counter in the mask's bits.
  const std::uint32_t id = idBase_ | ((++nextId_ << std::countr_zero(idMask_)) & idMask_);
  // The window is never mapped; it serves as the place where an owner puts its answer. Property
  // changes are asked for at creation because a value in pieces is announced through them.
  Request request(kCreateWindow, 0);  // depth: the parent's
  request.U32(id)
      .U32(root_)
      .U16(0)
      .U16(0)
      .U16(1)
      .U16(1)
      .U16(0)
      .U16(kInputOnly)
      .U32(0)  // visual: the parent's
      .U32(kEventMaskValue)
      .U32(kPropertyChangeMask);
  if (!Send(request.Done(), deadline)) {
    return std::nullopt;
  }
  window_ = id;
  return window_;
}

// `take` may already have been given a part of the value when this returns false, so the caller
// must not treat what it got as complete until it returns true.
bool X11Connection::ReadSelection(std::uint32_t selection, std::uint32_t target,
                                  const std::function<void(std::string_view)>& take,
                                  Deadline deadline) {
  const std::optional<std::uint32_t> window = Window(deadline);
  const std::uint32_t property = Atom("FUZEKI_SELECTION", deadline);
  const std::uint32_t incremental = Atom("INCR", deadline);
  if (!window || property == 0 || incremental == 0) {
    return false;
  }
  Request convert(kConvertSelection, 0);
  convert.U32(*window).U32(selection).U32(target).U32(property).U32(0);
  if (!Send(convert.Done(), deadline)) {
    return false;
  }
  // The owner writes the property before it sends this event, and the PropertyNotify of that write
  // is dropped during this wait. If it were kept, the loop at the end would read a property
  // already taken and mistake it for the empty last piece.
  const std::optional<Message> notified = Event(kSelectionNotify, *window, deadline);
  if (!notified) {
    return false;
  }
  // The property field is 0 when the owner could not or would not convert to `target`.
  if (Get32(notified->bytes, 20) == 0) {
    return Fail("the owner of the selection refused to give it");
  }

  // Takes the property away in pieces, so that a long value is never held
  // whole (the server deletes it with the request that reads its end), and
  // hands its bytes on unless it only announces a value in pieces. Gives
  // its type and its length.
  const auto drain = [&]() -> std::optional<std::pair<std::uint32_t, std::size_t>> {
    constexpr std::uint32_t kPieceUnits = 64 * 1024;  // 256 KB a request
    std::size_t total = 0;
    for (std::uint32_t offset = 0;;) {
      // The 1 asks for deletion, which the server does only once nothing is left to read; the 0
      // for the type below accepts any type.
      Request get(kGetProperty, 1);
      get.U32(*window).U32(property).U32(0).U32(offset).U32(kPieceUnits);
      const std::optional<Message> reply = Ask(get.Done(), deadline);
      if (!reply) {
        return std::nullopt;
      }
      const std::vector<std::uint8_t>& bytes = reply->bytes;
      // The reply counts items, and byte 1 is their size in bits: 10 items of 32 bits are 40
      // bytes. A property that does not exist has format 0 and so length 0.
      const std::size_t length = std::size_t{Get32(bytes, 16)} * (bytes[1] / 8);
      if (32 + length > bytes.size()) {
        Fail("the display sent a short property");
        return std::nullopt;
      }
      const std::uint32_t type = Get32(bytes, 8);
      // The value of an INCR property is only a size hint and must not be handed on as data.
      if (type != incremental) {
        take(std::string_view(reinterpret_cast<const char*>(bytes.data()) + 32, length));
      }
      total += length;
      // Offsets are in four-byte units. When more remains, the piece is the full 262144 bytes, so
      // the division leaves nothing over.
      offset += static_cast<std::uint32_t>(length / 4);
      // Bytes 12 to 15 say how much is left. The test for an empty piece keeps the loop from
      // asking forever at the same offset.
      if (Get32(bytes, 12) == 0 || length == 0) {
        return std::pair(type, total);
      }
    }
  };

  std::optional<std::pair<std::uint32_t, std::size_t>> value = drain();
  if (!value) {
    return false;
  }
  if (value->first != incremental) {
    return true;
  }
  // A long value comes in pieces: each one is put into the property after
  // we have taken the one before, and an empty piece ends it.
  for (;;) {
    const std::optional<Message> changed = Event(kPropertyNotify, *window, deadline);
    if (!changed) {
      return false;
    }
    // Our own deletions in drain() raise this event too, with another state than kNewValue, and
    // are passed over.
    if (Get32(changed->bytes, 8) != property || changed->bytes[16] != kNewValue) {
      continue;
    }
    // Deleting the piece is also what tells the owner to write the next one, so it has to be read
    // to its end each time.
    value = drain();
    if (!value) {
      return false;
    }
    if (value->second == 0) {
      return true;
    }
  }
}

}  // namespace fuzeki::linux_platform
