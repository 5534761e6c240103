/*
 * Speaks to an X server through libxcb and hands its answers back as the clipboard code's own
 * types. Open connects the socket itself, finds a cookie for the place it reached and lets libxcb
 * do the set-up over that socket, with a second thread holding it to the deadline. From then on
 * requests are queued in libxcb: Reply and Flush send them out, NextEvent does not. Reply and
 * NextEvent share one descriptor and one libxcb buffer, so both look into the buffer before they
 * sleep. An empty result may mean silence or a broken connection, and Broken tells which.
 */
#include "platform/linux/clipboard/x11/xcb_display.h"

#include <X11/X.h>
#include <X11/Xauth.h>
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

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/failure_text.h"
#include "platform/linux/system/system_message.h"

namespace fuzeki::linux_platform {
namespace {

// ConnectSocket, with `why` the system's word when it fails.
UniqueFd Connect(const sockaddr* address, socklen_t length, Deadline deadline, std::string& why) {
  int error = 0;
  UniqueFd fd = ConnectSocket(address, length, deadline, error);
  // A success leaves `why` as it was, so after several attempts it may still hold the words of an
  // earlier failure; it means something only when no descriptor came back.
  if (!fd.valid()) why = error == ETIMEDOUT ? "no answer in time" : SystemMessage(error);
  return fd;
}

// Where we reach a display, and how the X authority file names that place.
struct Endpoint {
  UniqueFd fd;
  std::uint16_t family = FamilyLocal;
  std::string address;  // FamilyLocal: the host name; else the address's bytes
};

// The local display `number`: its abstract name first, as the X libraries
// do, then the file.
Endpoint ConnectLocal(int number, Deadline deadline, std::string& why) {
  Endpoint endpoint;
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  for (const bool abstract : {true, false}) {
    // Zeroed, which supplies both NULs that the length below counts: the one before an abstract
    // name and the one after a file name.
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    // For display 0 the path has 17 bytes. The abstract name puts them at sun_path[1] to [17], the
    // file name at [0] to [16]; either way 18 bytes of sun_path are passed. The length has to be
    // exact, since every byte within it belongs to an abstract name.
    std::memcpy(name.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    // The abstract name's leading NUL, or the file name's closing one.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    endpoint.fd = Connect(reinterpret_cast<sockaddr*>(&name), length, deadline, why);
    if (endpoint.fd.valid()) return endpoint;
  }
  // The second attempt has overwritten the first one's reason, so this reports the file name's
  // failure.
  why = path + ": connect: " + why;
  return endpoint;
}

// Tries the host's addresses in the order the resolver gives them, under one shared deadline, and
// keeps the first that connects. When none does, `why` holds the last one's failure. Display 10 is
// reached on port 6010.
Endpoint ConnectTcp(const std::string& host, int number, Deadline deadline, std::string& why) {
  Endpoint endpoint;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int error =
          ::getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found)) {
    why = ::gai_strerror(error);
    return endpoint;
  }
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    endpoint.fd = Connect(entry->ai_addr, entry->ai_addrlen, deadline, why);
    if (!endpoint.fd.valid()) continue;
    // How libxcb names the place to the X authority file: a loopback
    // address is this host, so that the cookie stored for unix:N (as sshd
    // stores it for a forwarded display) serves localhost:N.
    std::string_view address;
    // `address` is a view into the resolver's list, so it has to be copied into the endpoint
    // before the list is freed.
    if (entry->ai_family == AF_INET6) {
      const in6_addr& in6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr;
      address = {reinterpret_cast<const char*>(&in6), sizeof in6};
      if (IN6_IS_ADDR_V4MAPPED(&in6)) {
        address.remove_prefix(12);
      } else if (!IN6_IS_ADDR_LOOPBACK(&in6)) {
        endpoint.family = FamilyInternet6;
      }
    } else {
      const in_addr& in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
      address = {reinterpret_cast<const char*>(&in), sizeof in};
    }
    constexpr char kLoopback[] = {127, 0, 0, 1};
    if (address.size() == 4 && address != std::string_view(kLoopback, 4)) {
      endpoint.family = FamilyInternet;
    }
    // A loopback address stays FamilyLocal and its bytes are dropped; Open fills in the host name
    // instead.
    if (endpoint.family != FamilyLocal) endpoint.address = address;
    break;
  }
  ::freeaddrinfo(found);
  return endpoint;
}

// What libxcb writes to standard error while it lives: it prints a refusing
// server's reason there itself, and we want it for our own sentence.
class CapturedErrors {
 public:
  // Descriptor 2 belongs to the whole process, so whatever another thread writes to standard error
  // in the meantime lands in the memory file too. Keep the object's life short.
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
    // Reads from offset 0 explicitly: the descriptor shares its file position with the one libxcb
    // wrote through, which now stands at the end of the text. What goes beyond 512 bytes is cut
    // off.
    const ssize_t size = memory_.valid() ? ::pread(memory_.get(), text.data(), text.size(), 0) : -1;
    text = OneLine(std::string_view(text).substr(0, size > 0 ? static_cast<std::size_t>(size) : 0));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

 private:
  void Restore() {
    // Runs once, though both Take and the destructor call it. Without a memory file standard error
    // was never replaced, so there is nothing to put back.
    if (!memory_.valid() || std::exchange(restored_, true)) return;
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
// ends the wait inside libxcb. Nothing (`why` says why) when no thread can
// watch the deadline (under a process limit).
xcb_connection_t* SetUp(int fd, xcb_auth_info_t* auth, Deadline deadline, bool& late,
                        std::string& why) {
  // libxcb closes `fd` itself when the set-up fails: a copy keeps its number.
  const UniqueFd spare(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  std::thread watch;
  try {
    // The predicate makes the thread ignore spurious wake-ups and return at once if the answer
    // came before it began to wait. Shutting down the copy acts on the socket both descriptors
    // share, so the read inside libxcb ends as well.
    watch = std::thread([&] {
      std::unique_lock lock(mutex);
      if (!answered.wait_until(lock, deadline, [&] { return done; })) {
        late = true;
        ::shutdown(spare.get(), SHUT_RDWR);
      }
    });
  } catch (const std::system_error& error) {
    ::close(fd);
    // The caller has given `fd` away, and libxcb has not received it yet, so it is closed here.
    why = SystemMessage(error.code().value());
    return nullptr;
  }
  // Blocks until the server answers or the socket is shut down. A failed set-up still yields a
  // connection object, one with its error set, so a null result from this function means that the
  // thread could not start.
  xcb_connection_t* connection = ::xcb_connect_to_fd(fd, auth);
  {
    // Set under the lock, so that the change cannot fall between the thread's check of `done` and
    // its going to sleep, where the notification would be missed.
    const std::lock_guard lock(mutex);
    done = true;
  }
  answered.notify_one();
  // The thread uses this function's locals and the caller's `late`, so it must have ended before
  // we return; after the join `late` can be read without a lock.
  watch.join();
  return connection;
}

XEvent Convert(const xcb_generic_event_t& generic) {
  XEvent event;
  // The top bit marks an event that a client sent with SendEvent. Selection owners send
  // SelectionNotify that way, so it arrives as 0x80 | 31 = 159 and has to be masked to 31 to be
  // recognised.
  switch (generic.response_type & 0x7F) {
    case 0: {
      const auto& error = reinterpret_cast<const xcb_generic_error_t&>(generic);
      event.type = XEvent::Type::kError;
      // Requests without a reply report their failure here, among the events. For a bad window
      // this is the ID of that window.
      event.window = error.resource_id;
      break;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(generic);
      event.type = XEvent::Type::kPropertyNotify;
      event.window = notify.window;
      event.property = notify.atom;
      event.time = notify.time;
      // Tells a deletion from a new value. In a transfer by pieces, the requestor's deletion of
      // the property is what asks for the next piece.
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
    case XCB_SELECTION_NOTIFY: {
      const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(generic);
      event.type = XEvent::Type::kSelectionNotify;
      event.time = notify.time;
      event.requestor = notify.requestor;
      event.selection = notify.selection;
      event.target = notify.target;
      // None when the owner refused the conversion.
      event.property = notify.property;
      break;
    }
    default:
      break;
  }
  return event;
}

}  // namespace

std::unique_ptr<XcbDisplay> XcbDisplay::Open(std::string_view display, Deadline deadline,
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
  // ":0" and "unix:0" go to the local socket, "localhost:10" to TCP.
  Endpoint endpoint = hostName.empty() || hostName == "unix"
                          ? ConnectLocal(number, deadline, why)
                          : ConnectTcp(hostName, number, deadline, why);
  if (!endpoint.fd.valid()) return nullptr;
  if (endpoint.family == FamilyLocal) {
    // Zeroed and offered one byte short, so the name ends in a NUL even when it is cut off.
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    endpoint.address = name;
  }

  // The cookie libXau finds for this place and display in the X authority
  // file (XAUTHORITY, else ~/.Xauthority).
  const std::string displayNumber = std::to_string(number);
  char cookieName[] = "MIT-MAGIC-COOKIE-1";
  char* types[] = {cookieName};
  // Without the closing NUL: 18 bytes, as the authority file stores the name.
  const int typeLengths[] = {sizeof cookieName - 1};
  const std::unique_ptr<Xauth, decltype(&::XauDisposeAuth)> cookie(
      ::XauGetBestAuthByAddr(endpoint.family, static_cast<unsigned short>(endpoint.address.size()),
                             endpoint.address.data(),
                             static_cast<unsigned short>(displayNumber.size()),
                             displayNumber.data(), 1, types, typeLengths),
      &::XauDisposeAuth);
  xcb_auth_info_t auth{};
  // `auth` points into the cookie's memory, so `cookie` has to live until SetUp returns. Without a
  // cookie the connection is tried unauthenticated, and the server decides.
  if (cookie) auth = {cookie->name_length, cookie->name, cookie->data_length, cookie->data};

  CapturedErrors errors;
  bool late = false;
  const int fd = endpoint.fd.Release();
  xcb_connection_t* connection = SetUp(fd, cookie ? &auth : nullptr, deadline, late, why);
  const std::string said = errors.Take();
  if (connection == nullptr) return nullptr;
  // A set-up that ends just as the socket is shut down is lost all the same.
  if (late || ::xcb_connection_has_error(connection) != 0) {
    ::xcb_disconnect(connection);
    // Running out of time comes first, since our own shutdown then caused whatever error libxcb
    // reports; next come the server's own words, if it printed some.
    why = late ? "no answer in time" : !said.empty() ? said : "the connection was closed";
    return nullptr;
  }
  return std::unique_ptr<XcbDisplay>(new XcbDisplay(connection, screen));
}

XcbDisplay::XcbDisplay(xcb_connection_t* connection, int screen) : connection_(connection) {
  xcb_screen_iterator_t roots = ::xcb_setup_roots_iterator(::xcb_get_setup(connection_));
  root_ = roots.data->root;
  // A screen number beyond the last settles on the last one: with two screens, screen 5 advances
  // once, leaving `rem` at 1, and stops.
  for (int i = 0; i < screen && roots.rem > 1; ++i) {
    ::xcb_screen_next(&roots);
    root_ = roots.data->root;
  }
}

// Disconnecting shuts the socket down for every process that shares it, hence LeaveToOtherProcess
// before this when another process is to go on using it. A null connection, as that method may
// leave, is ignored.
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

// Returns the reply, which the caller must free, or null for an error from the server, a broken
// connection or a passed deadline alike.
void* XcbDisplay::Reply(unsigned sequence, Deadline deadline) {
  ::xcb_flush(connection_);
  for (;;) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Asked before each wait, because the reply may already have been read into libxcb's buffer,
    // where the descriptor no longer shows it. Events read along the way stay queued for
    // NextEvent.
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
  // The requests are all queued before the first reply is awaited, so the names cost about one
  // round trip together. The atoms come back in the order of `names`.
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
  // Without this the server would not report changes to our window's properties, and the owner
  // could not learn the time from one.
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  ::xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
  return window;
}

// The event mask is kept per client: this leaves what others selected on the window alone, but
// replaces what we had selected there ourselves.
void XcbDisplay::WatchProperties(XId window) {
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  ::xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &events);
}

// `format` must be 8, 16 or 32, the bits in a unit. The server is told units, not bytes: 8 bytes
// of format 32 are 2 units, of format 8 they are 8.
void XcbDisplay::ChangeProperty(XId window, XId property, XId type, int format,
                                std::string_view data, bool append) {
  ::xcb_change_property(connection_, append ? XCB_PROP_MODE_APPEND : XCB_PROP_MODE_REPLACE, window,
                        property, type, static_cast<std::uint8_t>(format),
                        static_cast<std::uint32_t>(data.size() / (format / 8)), data.data());
}

void XcbDisplay::SetSelectionOwner(XId window, XId selection, XTime time) {
  ::xcb_set_selection_owner(connection_, window, selection, time);
}

// Nothing means no answer; an answer of None means that nobody owns the selection.
std::optional<XId> XcbDisplay::SelectionOwner(XId selection, Deadline deadline) {
  const xcb_get_selection_owner_cookie_t cookie = ::xcb_get_selection_owner(connection_, selection);
  auto* reply = static_cast<xcb_get_selection_owner_reply_t*>(Reply(cookie.sequence, deadline));
  if (reply == nullptr) return std::nullopt;
  const XId owner = reply->owner;
  std::free(reply);
  return owner;
}

// The outcome comes later, as a SelectionNotify event from NextEvent.
void XcbDisplay::ConvertSelection(XId requestor, XId selection, XId target, XId property,
                                  XTime time) {
  ::xcb_convert_selection(connection_, requestor, selection, target, property, time);
}

// Reads and deletes in one request, so no change can slip in between; the deletion also asks an
// owner sending in pieces for the next one. A property that does not exist comes back with type
// None, format 0 and no data.
std::optional<XProperty> XcbDisplay::TakeProperty(XId window, XId property, Deadline deadline) {
  // All of it: the length is counted in four-byte units.
  const xcb_get_property_cookie_t cookie = ::xcb_get_property(
      connection_, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0xFFFFFFFF / 4);
  auto* reply = static_cast<xcb_get_property_reply_t*>(Reply(cookie.sequence, deadline));
  if (reply == nullptr) return std::nullopt;
  XProperty value;
  value.type = reply->type;
  value.format = reply->format;
  const int length = ::xcb_get_property_value_length(reply);
  value.data.assign(static_cast<const char*>(::xcb_get_property_value(reply)),
                    static_cast<std::size_t>(std::max(length, 0)));
  std::free(reply);
  return value;
}

// To be called after the property is written: the server carries out one connection's requests in
// order, so the requestor finds the data when it hears of it. A property of None tells it that the
// request was refused.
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

// An event already queued is returned even when the deadline has passed. Requests still in the
// buffer are not sent from here, so call Flush before waiting for their effects.
std::optional<XEvent> XcbDisplay::NextEvent(Deadline deadline) {
  for (;;) {
    if (xcb_generic_event_t* generic = ::xcb_poll_for_event(connection_)) {
      const XEvent event = Convert(*generic);
      std::free(generic);
      return event;
    }
    // A readable socket may bring a reply or part of an event, so the loop polls again rather than
    // counting on an event.
    if (Broken() || !WaitUntilReady(Descriptor(), POLLIN, deadline)) return std::nullopt;
  }
}

// libxcb notices a break when it reads or writes, and the error then stays for the life of the
// connection.
bool XcbDisplay::Broken() { return ::xcb_connection_has_error(connection_) != 0; }

}  // namespace fuzeki::linux_platform
