#include "platform/linux/clipboard/x11/xcb_display.h"

#include <X11/Xauth.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/linux/system/system_message.h"

namespace fuzeki::linux_platform {
namespace {

constexpr std::string_view kCookieName = "MIT-MAGIC-COOKIE-1";

// Connects a new socket to `address` by `deadline`; -1 when it fails, with
// `why` the system's word for it.
int ConnectSocket(int domain, const sockaddr* address, socklen_t length, Deadline deadline,
                  std::string& why) {
  int raw = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (raw >= 0 && raw <= STDERR_FILENO) {
    // Started with standard input, output or error closed: the connection
    // must not take their place, which the serving process fills with
    // /dev/null.
    const int moved = ::fcntl(raw, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(raw);
    raw = moved;
  }
  UniqueFd fd(raw);
  if (fd.get() < 0) {
    why = SystemMessage(errno);
    return -1;
  }
  if (::connect(fd.get(), address, length) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) {
      why = SystemMessage(errno);
      return -1;
    }
    if (!WaitUntilReady(fd.get(), POLLOUT, deadline)) {
      why = "no answer in time";
      return -1;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      why = SystemMessage(error != 0 ? error : errno);
      return -1;
    }
  }
  return fd.Release();
}

// Where we reach a display and how the X authority file names that place.
struct Endpoint {
  int fd = -1;
  std::uint16_t family = FamilyLocal;
  std::string address;  // FamilyLocal: the host name; else the address's bytes
};

Endpoint ConnectLocal(int number, Deadline deadline, std::string& why) {
  Endpoint endpoint;
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  endpoint.address = host;
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  // The abstract name first, as the X libraries do, then the file.
  for (const bool abstract : {true, false}) {
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    std::memcpy(name.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    // The abstract name's leading NUL, or the file name's closing one.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    endpoint.fd = ConnectSocket(AF_UNIX, reinterpret_cast<sockaddr*>(&name), length, deadline, why);
    if (endpoint.fd >= 0) break;
  }
  if (endpoint.fd < 0) why = path + ": connect: " + why;
  return endpoint;
}

Endpoint ConnectTcp(const std::string& host, int number, Deadline deadline, std::string& why) {
  Endpoint endpoint;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(6000 + number);
  if (const int error = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); error != 0) {
    why = ::gai_strerror(error);
    return endpoint;
  }
  for (const addrinfo* entry = found; entry != nullptr && endpoint.fd < 0; entry = entry->ai_next) {
    endpoint.fd = ConnectSocket(entry->ai_family, entry->ai_addr, entry->ai_addrlen, deadline, why);
    if (endpoint.fd < 0) continue;
    if (entry->ai_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
      endpoint.family = 0;  // FamilyInternet
      endpoint.address.assign(reinterpret_cast<const char*>(&in->sin_addr), 4);
    } else {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
      endpoint.family = 6;  // FamilyInternet6
      endpoint.address.assign(reinterpret_cast<const char*>(&in6->sin6_addr), 16);
    }
  }
  ::freeaddrinfo(found);
  return endpoint;
}

// The cookie for display `number` at `endpoint` in the authority file: the
// first entry for its address, or for any address, whose display number is
// this one or unset. Empty when there is none.
std::string FindCookie(const std::string& authorityFile, const Endpoint& endpoint, int number) {
  if (authorityFile.empty()) return {};
  std::FILE* file = std::fopen(authorityFile.c_str(), "rbe");
  if (file == nullptr) return {};
  const std::string display = std::to_string(number);
  std::string cookie;
  while (Xauth* entry = ::XauReadAuth(file)) {
    const auto field = [](const char* data, unsigned short length) {
      return std::string_view(data, length);
    };
    const bool place = entry->family == FamilyWild ||
                       (entry->family == endpoint.family &&
                        field(entry->address, entry->address_length) == endpoint.address);
    const bool matches =
        place &&
        (entry->number_length == 0 || field(entry->number, entry->number_length) == display) &&
        field(entry->name, entry->name_length) == kCookieName;
    if (matches) cookie.assign(entry->data, entry->data_length);
    ::XauDisposeAuth(entry);
    if (matches) break;
  }
  std::fclose(file);
  return cookie;
}

// What libxcb writes to standard error while it runs: it prints a refusing
// server's reason there itself, and we want it for our own sentence.
class CapturedErrors {
 public:
  CapturedErrors()
      : saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)),
        memory_(::memfd_create("x11-refusal", MFD_CLOEXEC)) {
    if (memory_.valid()) ::dup2(memory_.get(), STDERR_FILENO);
  }
  CapturedErrors(const CapturedErrors&) = delete;
  CapturedErrors& operator=(const CapturedErrors&) = delete;
  ~CapturedErrors() { Restore(); }

  // Puts standard error back and returns what was written, on one line.
  std::string Take() {
    Restore();
    std::string text(512, '\0');
    const ssize_t size = memory_.valid() ? ::pread(memory_.get(), text.data(), text.size(), 0) : -1;
    text.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    for (char& c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

 private:
  void Restore() {
    if (!memory_.valid() || restored_) return;
    restored_ = true;
    if (saved_.valid()) {
      ::dup2(saved_.get(), STDERR_FILENO);
    } else {
      ::close(STDERR_FILENO);
    }
  }

  UniqueFd saved_;
  UniqueFd memory_;
  bool restored_ = false;
};

// libxcb's own connection set-up over `fd`, which it takes; the socket is
// shut down at `deadline` if the server has not answered by then, which
// ends the wait inside libxcb.
xcb_connection_t* SetUp(int fd, xcb_auth_info_t* auth, Deadline deadline, bool& late) {
  UniqueFd spare(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  std::thread watch([&] {
    std::unique_lock lock(mutex);
    if (!answered.wait_until(lock, deadline, [&] { return done; })) {
      late = true;
      ::shutdown(spare.get(), SHUT_RDWR);
    }
  });
  xcb_connection_t* connection = ::xcb_connect_to_fd(fd, auth);
  {
    const std::lock_guard lock(mutex);
    done = true;
  }
  answered.notify_one();
  watch.join();
  return connection;
}

XEvent Convert(const xcb_generic_event_t& generic) {
  XEvent event;
  switch (generic.response_type & 0x7F) {
    case 0: {
      const auto& error = reinterpret_cast<const xcb_generic_error_t&>(generic);
      event.type = XEvent::Type::kError;
      event.window = error.resource_id;
      break;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(generic);
      event.type = XEvent::Type::kPropertyNotify;
      event.window = notify.window;
      event.property = notify.atom;
      event.time = notify.time;
      event.deleted = notify.state == XCB_PROPERTY_DELETE;
      break;
    }
    case XCB_SELECTION_REQUEST: {
      const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(generic);
      event.type = XEvent::Type::kSelectionRequest;
      event.time = request.time;
      event.owner = request.owner;
      event.requestor = request.requestor;
      event.selection = request.selection;
      event.target = request.target;
      event.property = request.property;
      break;
    }
    case XCB_SELECTION_CLEAR: {
      const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(generic);
      event.type = XEvent::Type::kSelectionClear;
      event.time = clear.time;
      event.owner = clear.owner;
      event.selection = clear.selection;
      break;
    }
    default:
      break;
  }
  return event;
}

}  // namespace

std::unique_ptr<XcbDisplay> XcbDisplay::Open(std::string_view display,
                                             const std::string& authorityFile, Deadline deadline,
                                             std::string& why) {
  char* host = nullptr;
  int number = 0;
  int screen = 0;
  if (::xcb_parse_display(std::string(display).c_str(), &host, &number, &screen) == 0) {
    why = "not a display name";
    return nullptr;
  }
  const std::string hostName = host;
  std::free(host);
  const Endpoint endpoint = hostName.empty() || hostName == "unix"
                                ? ConnectLocal(number, deadline, why)
                                : ConnectTcp(hostName, number, deadline, why);
  if (endpoint.fd < 0) return nullptr;

  std::string cookie = FindCookie(authorityFile, endpoint, number);
  std::string name(kCookieName);
  xcb_auth_info_t auth{static_cast<int>(name.size()), name.data(), static_cast<int>(cookie.size()),
                       cookie.data()};
  CapturedErrors errors;
  bool late = false;
  xcb_connection_t* connection =
      SetUp(endpoint.fd, cookie.empty() ? nullptr : &auth, deadline, late);
  const std::string said = errors.Take();
  // A set-up that ends just as the socket is shut down is lost all the same.
  if (late || ::xcb_connection_has_error(connection) != 0) {
    ::xcb_disconnect(connection);
    why = late ? "no answer in time" : !said.empty() ? said : "the connection was closed";
    return nullptr;
  }
  return std::unique_ptr<XcbDisplay>(new XcbDisplay(connection, screen));
}

XcbDisplay::XcbDisplay(xcb_connection_t* connection, int screen) : connection_(connection) {
  xcb_screen_iterator_t roots = ::xcb_setup_roots_iterator(::xcb_get_setup(connection_));
  root_ = roots.data->root;
  for (int i = 0; i < screen && roots.rem > 1; ++i) {
    ::xcb_screen_next(&roots);
    root_ = roots.data->root;
  }
}

XcbDisplay::~XcbDisplay() { ::xcb_disconnect(connection_); }

int XcbDisplay::Descriptor() const { return ::xcb_get_file_descriptor(connection_); }

void XcbDisplay::LeaveToOtherProcess() {
  int dead[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, dead) != 0) {
    // Without a stand-in the connection is left as it is, unended.
    connection_ = nullptr;
    return;
  }
  ::dup3(dead[0], Descriptor(), O_CLOEXEC);
  ::close(dead[0]);
  ::close(dead[1]);
}

void* XcbDisplay::Reply(unsigned sequence, Deadline deadline) {
  ::xcb_flush(connection_);
  for (;;) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (::xcb_poll_for_reply(connection_, sequence, &reply, &error) != 0) {
      std::free(error);
      return reply;
    }
    if (Broken() || !WaitUntilReady(Descriptor(), POLLIN, deadline)) {
      ::xcb_discard_reply(connection_, sequence);
      return nullptr;
    }
  }
}

std::optional<std::vector<XId>> XcbDisplay::Atoms(const std::vector<std::string_view>& names,
                                                  Deadline deadline) {
  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (const std::string_view name : names) {
    cookies.push_back(
        ::xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()));
  }
  std::vector<XId> atoms;
  for (const xcb_intern_atom_cookie_t cookie : cookies) {
    auto* reply = static_cast<xcb_intern_atom_reply_t*>(Reply(cookie.sequence, deadline));
    if (reply == nullptr) return std::nullopt;
    atoms.push_back(reply->atom);
    std::free(reply);
  }
  return atoms;
}

XId XcbDisplay::CreateWindow() {
  const XId window = ::xcb_generate_id(connection_);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  ::xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
  return window;
}

void XcbDisplay::WatchProperties(XId window) {
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  ::xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &events);
}

void XcbDisplay::ChangeProperty(XId window, XId property, XId type, int format,
                                std::string_view data, bool append) {
  ::xcb_change_property(connection_, append ? XCB_PROP_MODE_APPEND : XCB_PROP_MODE_REPLACE, window,
                        property, type, static_cast<std::uint8_t>(format),
                        static_cast<std::uint32_t>(data.size() / (format / 8)), data.data());
}

void XcbDisplay::SetSelectionOwner(XId window, XId selection, XTime time) {
  ::xcb_set_selection_owner(connection_, window, selection, time);
}

std::optional<XId> XcbDisplay::SelectionOwner(XId selection, Deadline deadline) {
  const xcb_get_selection_owner_cookie_t cookie = ::xcb_get_selection_owner(connection_, selection);
  auto* reply = static_cast<xcb_get_selection_owner_reply_t*>(Reply(cookie.sequence, deadline));
  if (reply == nullptr) return std::nullopt;
  const XId owner = reply->owner;
  std::free(reply);
  return owner;
}

void XcbDisplay::SendSelectionNotify(XId requestor, XId selection, XId target, XId property,
                                     XTime time) {
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = time;
  notify.requestor = requestor;
  notify.selection = selection;
  notify.target = target;
  notify.property = property;
  ::xcb_send_event(connection_, 0, requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
}

bool XcbDisplay::Flush() { return ::xcb_flush(connection_) > 0; }

std::optional<XEvent> XcbDisplay::NextEvent(Deadline deadline) {
  for (;;) {
    if (xcb_generic_event_t* generic = ::xcb_poll_for_event(connection_)) {
      const XEvent event = Convert(*generic);
      std::free(generic);
      return event;
    }
    if (Broken() || !WaitUntilReady(Descriptor(), POLLIN, deadline)) return std::nullopt;
  }
}

bool XcbDisplay::Broken() { return ::xcb_connection_has_error(connection_) != 0; }

}  // namespace fuzeki::linux_platform
