// The X11 clipboard against a real X server (a private Xvfb) and a small
// requestor of our own, and against stand-ins for displays that refuse us or
// never answer.
#include "platform/linux/clipboard/x11/x11_clipboard.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/clipboard/fake_displays.h"
#include "platform/linux/test_support.h"

extern char** environ;

namespace fuzeki::linux_platform {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using testing::PrivateXvfb;

// A client that asks for the clipboard as the X11 conventions have it,
// pieces included, or takes it over.
class Requestor {
 public:
  explicit Requestor(const std::string& display)
      : connection_(::xcb_connect(display.c_str(), nullptr)) {
    if (::xcb_connection_has_error(connection_) != 0) throw std::runtime_error("no display");
    const xcb_screen_t* screen = ::xcb_setup_roots_iterator(::xcb_get_setup(connection_)).data;
    window_ = ::xcb_generate_id(connection_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    ::xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                        &events);
    clipboard_ = Atom("CLIPBOARD");
    property_ = Atom("REQUESTOR_DATA");
    incr_ = Atom("INCR");
  }
  Requestor(const Requestor&) = delete;
  Requestor& operator=(const Requestor&) = delete;
  ~Requestor() { ::xcb_disconnect(connection_); }

  xcb_atom_t Atom(const std::string& name) {
    auto* reply = ::xcb_intern_atom_reply(
        connection_,
        ::xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr);
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
  }

  struct Answer {
    bool refused = false;
    bool inPieces = false;
    xcb_atom_t type = XCB_NONE;
    std::string data;
  };

  // The clipboard as `target`; throws when no answer comes in time.
  Answer Ask(const std::string& target) {
    Answer answer;
    ::xcb_convert_selection(connection_, window_, clipboard_, Atom(target), property_,
                            XCB_CURRENT_TIME);
    ::xcb_flush(connection_);
    const auto deadline = Clock::now() + 10s;
    const Event event = Wait(XCB_SELECTION_NOTIFY, deadline);
    const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
    if (notify->property == XCB_NONE) {
      answer.refused = true;
      return answer;
    }
    std::string first = Take(answer.type);
    if (answer.type != incr_) {
      answer.data = std::move(first);
      return answer;
    }
    answer.inPieces = true;
    for (;;) {
      for (;;) {
        const auto event = Wait(XCB_PROPERTY_NOTIFY, deadline);
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if (change->atom == property_ && change->state == XCB_PROPERTY_NEW_VALUE) break;
      }
      const std::string piece = Take(answer.type);
      if (piece.empty()) return answer;
      answer.data += piece;
    }
  }

  // The clipboard's owner (XCB_NONE: nobody).
  xcb_window_t Owner() {
    auto* reply = ::xcb_get_selection_owner_reply(
        connection_, ::xcb_get_selection_owner(connection_, clipboard_), nullptr);
    const xcb_window_t owner = reply->owner;
    std::free(reply);
    return owner;
  }

  // Whether the clipboard's owner is `owner` by `deadline`. A client's
  // ownership goes only once the server has seen its connection close,
  // which may come after the client's end (through a proxy, after the
  // proxy's); so the owner is asked again, one round trip at a time.
  bool OwnerBecomes(xcb_window_t owner, Clock::time_point deadline) {
    while (Owner() != owner) {
      if (Clock::now() >= deadline) return false;
    }
    return true;
  }

  // Makes this client the clipboard's owner.
  void TakeOver() {
    ::xcb_set_selection_owner(connection_, window_, clipboard_, XCB_CURRENT_TIME);
    std::free(::xcb_get_selection_owner_reply(
        connection_, ::xcb_get_selection_owner(connection_, clipboard_), nullptr));
  }

 private:
  using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

  Event Wait(std::uint8_t type, Clock::time_point deadline) {
    for (;;) {
      if (xcb_generic_event_t* event = ::xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7F) == type) return Event(event, &std::free);
        std::free(event);
        continue;
      }
      if (!WaitUntilReady(::xcb_get_file_descriptor(connection_), POLLIN, deadline)) {
        throw std::runtime_error("no answer from the owner");
      }
    }
  }

  // Reads and deletes the property.
  std::string Take(xcb_atom_t& type) {
    auto* reply =
        ::xcb_get_property_reply(connection_,
                                 ::xcb_get_property(connection_, 1, window_, property_,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1FFFFFFF),
                                 nullptr);
    type = reply->type;
    std::string data(static_cast<const char*>(::xcb_get_property_value(reply)),
                     static_cast<std::size_t>(::xcb_get_property_value_length(reply)));
    std::free(reply);
    return data;
  }

  xcb_connection_t* connection_;
  xcb_window_t window_ = XCB_NONE;
  xcb_atom_t clipboard_ = XCB_NONE;
  xcb_atom_t property_ = XCB_NONE;
  xcb_atom_t incr_ = XCB_NONE;
};

// The processes this one has started and not reaped yet.
std::set<pid_t> Children() {
  std::set<pid_t> children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::istringstream list(testing::ReadFile(task.path() / "children"));
    for (pid_t pid = 0; list >> pid;) children.insert(pid);
  }
  return children;
}

// Whether our child `pid` ends by `deadline`; it is reaped.
bool EndsBy(pid_t pid, Clock::time_point deadline) {
  return testing::EndsBy(pid, deadline) && ::waitpid(pid, nullptr, 0) == pid;
}

class X11ClipboardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new PrivateXvfb(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }

  void TearDown() override { EndServing(); }

  // Whatever serves the clipboard still is ended by a new owner, which then
  // goes: nobody owns the clipboard.
  void EndServing() {
    Requestor(xvfb_->name()).TakeOver();
    if (serving_ > 0) {
      EXPECT_TRUE(EndsBy(serving_, Clock::now() + 10s));
    }
    serving_ = -1;
  }

  // Puts `text` on the clipboard with a clipboard object that is gone again;
  // serving_ is the serving process it started.
  void Put(const std::string& text) {
    const std::set<pid_t> before = Children();
    X11Clipboard clipboard(xvfb_->name());
    ASSERT_EQ(clipboard.Open(), std::nullopt);
    const std::optional<X11Failure> failed = clipboard.Put(text);
    ASSERT_FALSE(failed.has_value()) << failed->detail;
    std::vector<pid_t> started;
    std::ranges::set_difference(Children(), before, std::back_inserter(started));
    ASSERT_EQ(started.size(), 1u);
    serving_ = started.front();
  }

  static PrivateXvfb* xvfb_;
  testing::ScopedEnv noCookie_{"XAUTHORITY", ""};
  pid_t serving_ = -1;
};

PrivateXvfb* X11ClipboardTest::xvfb_ = nullptr;

const std::string kRecord =
    "\xe5\x85\x88\xe6\x89\x8b\xef\xbc\x9a\xe5\x90\x8d\r\n1 \xef\xbc\x97\r\n";

// The processes started since `before`.
std::vector<pid_t> StartedSince(const std::set<pid_t>& before) {
  std::vector<pid_t> started;
  std::ranges::set_difference(Children(), before, std::back_inserter(started));
  return started;
}

std::string LongRecord() {
  std::string record;
  for (int line = 0; record.size() < 1024 * 1024; ++line) {
    record += std::to_string(line) + " " + kRecord;
  }
  return record;
}

TEST_F(X11ClipboardTest, OffersItsTargetsAndTheRecordAsUtf8) {
  Put(kRecord);
  Requestor requestor(xvfb_->name());
  const Requestor::Answer targets = requestor.Ask("TARGETS");
  ASSERT_FALSE(targets.refused);
  std::vector<xcb_atom_t> offered(targets.data.size() / 4);
  std::memcpy(offered.data(), targets.data.data(), offered.size() * 4);
  EXPECT_THAT(offered, ::testing::UnorderedElementsAre(
                           requestor.Atom("TARGETS"), requestor.Atom("TIMESTAMP"),
                           requestor.Atom("UTF8_STRING"), requestor.Atom("TEXT")));
  const Requestor::Answer text = requestor.Ask("UTF8_STRING");
  EXPECT_FALSE(text.inPieces);
  EXPECT_EQ(text.type, requestor.Atom("UTF8_STRING"));
  EXPECT_EQ(text.data, kRecord);
  EXPECT_TRUE(requestor.Ask("image/png").refused);
}

TEST_F(X11ClipboardTest, ALongRecordGoesInPiecesAndArrivesWhole) {
  const std::string record = LongRecord();
  Put(record);
  Requestor requestor(xvfb_->name());
  const Requestor::Answer text = requestor.Ask("UTF8_STRING");
  EXPECT_TRUE(text.inPieces);
  EXPECT_EQ(text.type, requestor.Atom("UTF8_STRING"));
  EXPECT_TRUE(text.data == record) << text.data.size() << " bytes of " << record.size();
}

TEST_F(X11ClipboardTest, TheServingEndsWhenAnotherClientTakesTheClipboard) {
  Put(kRecord);
  ASSERT_EQ(Requestor(xvfb_->name()).Ask("UTF8_STRING").data, kRecord) << "it serves";
  Requestor(xvfb_->name()).TakeOver();
  EXPECT_TRUE(EndsBy(serving_, Clock::now() + 10s));
  serving_ = -1;
}

TEST_F(X11ClipboardTest, ALaterRecordTakesThePlaceOfAnEarlierOne) {
  Put("first");
  const pid_t first = serving_;
  Put("second");
  EXPECT_TRUE(EndsBy(first, Clock::now() + 10s));
  EXPECT_EQ(Requestor(xvfb_->name()).Ask("STRING").data, "second");
}

TEST_F(X11ClipboardTest, AServingProcessThatDoesNotStartLeavesTheClipboardAsItWas) {
  // What a late process waits on: never written, and its end closed.
  const Pipe never = Pipe::Open();
  const int wait = never.read.get();
  const int wake = never.write.get();
  struct Case {
    const char* name;
    std::function<pid_t()> fork;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"the fork fails (a process limit)",
       [] {
         errno = EAGAIN;
         return pid_t{-1};
       },
       std::strerror(EAGAIN)},
      {"it starts late",
       [&] {
         const pid_t pid = ::fork();
         if (pid == 0) {
           ::close(wake);
           char c = 0;
           ::read(wait, &c, 1);
         }
         return pid;
       },
       "it did not start in time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("first");
    const std::set<pid_t> before = Children();
    X11Clipboard clipboard(xvfb_->name(), 300ms, c.fork);
    ASSERT_EQ(clipboard.Open(), std::nullopt);
    const std::optional<X11Failure> failed = clipboard.Put("second");
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->kind, X11Failure::Kind::kServingNotStarted);
    EXPECT_EQ(failed->detail, c.detail);
    EXPECT_THAT(StartedSince(before), ::testing::IsEmpty()) << "nothing is left behind";
    EXPECT_EQ(Requestor(xvfb_->name()).Ask("UTF8_STRING").data, "first");
    EXPECT_TRUE(testing::Runs(serving_)) << "what served it serves it still";
    EndServing();
  }
}

// In a process of the test's own: connects to `display` when `connected`,
// limits the user's processes to this one (as another user than root, whom
// such limits do not hold), then puts a record on the clipboard (connected)
// or connects. 0 when that fails as `kind` with the system's word for a
// process limit; else the step that went otherwise.
int UnderOneProcess(const std::string& display, bool connected, X11Failure::Kind kind) {
  X11Clipboard clipboard(display);
  if (connected && clipboard.Open()) return 10;
  constexpr uid_t kNobody = 65534;
  if (::geteuid() == 0 && (::setresgid(kNobody, kNobody, kNobody) != 0 ||
                           ::setresuid(kNobody, kNobody, kNobody) != 0)) {
    return 11;
  }
  const rlimit one{1, 1};
  if (::setrlimit(RLIMIT_NPROC, &one) != 0) return 12;
  const std::optional<X11Failure> failed = connected ? clipboard.Put("second") : clipboard.Open();
  if (!failed) return 13;
  if (failed->kind != kind) return 14;
  return failed->detail == std::strerror(EAGAIN) ? 0 : 15;
}

TEST_F(X11ClipboardTest, UnderAProcessLimitTheClipboardIsLeftAsItWas) {
  struct Case {
    const char* name;
    bool connected;  // before the limit is set
    X11Failure::Kind kind;
  };
  const std::vector<Case> cases = {
      {"no process to serve the clipboard", true, X11Failure::Kind::kServingNotStarted},
      {"no thread to watch the connection's deadline", false, X11Failure::Kind::kNotAnswering},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("first");
    const pid_t limited = ::fork();
    if (limited == 0) {
      // Never back into the test runner: whatever happens ends here.
      try {
        ::_exit(UnderOneProcess(xvfb_->name(), c.connected, c.kind));
      } catch (...) {
        ::_exit(16);
      }
    }
    int status = -1;
    ASSERT_EQ(::waitpid(limited, &status, 0), limited);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Requestor(xvfb_->name()).Ask("UTF8_STRING").data, "first");
    EXPECT_TRUE(testing::Runs(serving_)) << "what served it serves it still";
    EndServing();
  }
}

TEST_F(X11ClipboardTest, AnAnswerThatComesLateLeavesTheClipboardAsItWas) {
  const int number = testing::UnusedDisplayNumber();
  testing::XProxy proxy(number, xvfb_->number());
  struct Case {
    const char* name;
    std::optional<std::string> held;  // nothing: nobody owns the clipboard
  };
  const std::vector<Case> cases = {
      {"a text", "first"},
      {"a text that comes in pieces", LongRecord()},
      {"nothing", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.held) Put(*c.held);
    const pid_t previous = serving_;
    const std::set<pid_t> before = Children();
    X11Clipboard clipboard(":" + std::to_string(number), 300ms);
    ASSERT_EQ(clipboard.Open(), std::nullopt);
    // The server makes us the owner, and its answer saying so is held back.
    proxy.HoldBack(testing::XProxy::Hold::kTakingAnswer);
    const std::optional<X11Failure> failed = clipboard.Put("second");
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->kind, X11Failure::Kind::kTakingUnconfirmed);
    EXPECT_TRUE(proxy.Holding());
    const std::vector<pid_t> started = StartedSince(before);
    ASSERT_EQ(started.size(), 1u) << "the serving process waits for the answer";
    proxy.Release();
    Requestor requestor(xvfb_->name());
    if (c.held) {
      // It owns the clipboard (what served it before has lost it), and
      // serves what it held.
      serving_ = started.front();
      EXPECT_TRUE(EndsBy(previous, Clock::now() + 10s));
      const Requestor::Answer answer = requestor.Ask("UTF8_STRING");
      EXPECT_TRUE(answer.data == *c.held) << answer.data.size() << " bytes";
      EndServing();
    } else {
      // It ends, and with it its ownership.
      EXPECT_TRUE(EndsBy(started.front(), Clock::now() + 10s));
      EXPECT_TRUE(requestor.OwnerBecomes(XCB_NONE, Clock::now() + 10s))
          << "owner " << requestor.Owner();
    }
  }
}

// What standard error receives while `run` runs.
template <typename Run>
std::string StandardError(Run run) {
  const int saved = ::dup(STDERR_FILENO);
  const int memory = ::memfd_create("stderr", 0);
  ::dup2(memory, STDERR_FILENO);
  run();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string text(4096, '\0');
  const ssize_t size = ::pread(memory, text.data(), text.size(), 0);
  ::close(memory);
  text.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return text;
}

TEST(X11ClipboardDisplayTest, ADisplayThatRefusesUsIsReportedInOurOwnWords) {
  struct Case {
    const char* name;
    std::string reason;
    bool furtherAuthentication;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"refused", "No protocol specified\n", false, "No protocol specified"},
      {"further authentication", "Authentication required", true, "Authentication required"},
      // A reason that fills its padding exactly, with no NUL after it.
      {"further authentication, padding filled", "abcdefgh", true, "abcdefgh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int number = testing::UnusedDisplayNumber();
    testing::RefusingXServer server(number, c.reason, c.furtherAuthentication);
    const testing::ScopedEnv noCookie("XAUTHORITY", "");
    X11Clipboard clipboard(":" + std::to_string(number));
    std::optional<X11Failure> failed;
    EXPECT_EQ(StandardError([&] { failed = clipboard.Open(); }), "");
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->kind, X11Failure::Kind::kNotAnswering);
    EXPECT_EQ(failed->detail, c.detail);
  }
}

// An entry of an X authority file: family, address, display number, the
// name of the protocol and the cookie, each but the first with its length.
std::string AuthorityEntry(std::uint16_t family, const std::string& address,
                           const std::string& number, const std::string& cookie) {
  std::string entry;
  const auto put = [&](std::size_t value) {
    entry.push_back(static_cast<char>(value >> 8));
    entry.push_back(static_cast<char>(value & 0xFF));
  };
  put(family);
  for (const std::string& field : {address, number, std::string("MIT-MAGIC-COOKIE-1"), cookie}) {
    put(field.size());
    entry += field;
  }
  return entry;
}

TEST(X11ClipboardDisplayTest, TheCookieForTheDisplayIsFoundInTheAuthorityFile) {
  const std::string cookie = "0123456789abcdef";
  testing::TempDir dir;
  const std::string serverFile = dir / "server";
  testing::WriteFile(serverFile, AuthorityEntry(0xFFFF, "", "", cookie));
  PrivateXvfb xvfb(serverFile, /*tcp=*/true);
  const std::string number = xvfb.name().substr(1);
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  struct Case {
    const char* name;
    std::string display;
    std::string file;
    bool letIn;
  };
  const std::vector<Case> cases = {
      {"this host and display", xvfb.name(), AuthorityEntry(256, host, number, cookie), true},
      // Entries for other displays and hosts come first and are passed over.
      {"after others", xvfb.name(),
       AuthorityEntry(256, host, number + "1", "wrong cookie 123") +
           AuthorityEntry(256, "elsewhere", number, "wrong cookie 456") +
           AuthorityEntry(256, host, "", cookie),
       true},
      {"any address", xvfb.name(), AuthorityEntry(0xFFFF, "", number, cookie), true},
      {"a wrong cookie", xvfb.name(), AuthorityEntry(256, host, number, "fedcba9876543210"), false},
      {"none", xvfb.name(), "", false},
      // The loopback address is this host, as a forwarded display (ssh -X)
      // has it: the cookie stored for unix:N serves localhost:N.
      {"localhost", "localhost:" + number, AuthorityEntry(256, host, number, cookie), true},
      {"127.0.0.1", "127.0.0.1:" + number, AuthorityEntry(256, host, number, cookie), true},
      {"another address's cookie", "127.0.0.1:" + number,
       AuthorityEntry(0, std::string("\x7f\x00\x00\x02", 4), number, cookie), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir / "client";
    testing::WriteFile(file, c.file);
    const testing::ScopedEnv authority("XAUTHORITY", file);
    X11Clipboard clipboard(c.display);
    const std::optional<X11Failure> failed = clipboard.Open();
    EXPECT_EQ(failed.has_value(), !c.letIn) << (failed ? failed->detail : "");
    if (failed) {
      EXPECT_EQ(failed->kind, X11Failure::Kind::kNotAnswering);
      // The server's own words ("Invalid MIT-MAGIC-COOKIE-1 key", ...).
      EXPECT_NE(failed->detail, "");
      EXPECT_NE(failed->detail, "the connection was closed");
    }
  }
}

TEST(X11ClipboardDisplayTest, ADisplayThatNeverAnswersIsGivenUpInTime) {
  // Connections are taken into the backlog and never answered.
  const int number = testing::UnusedDisplayNumber();
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un name{};
  name.sun_family = AF_UNIX;
  std::memcpy(name.sun_path + 1, path.data(), path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&name),
                   static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())),
            0);
  ASSERT_EQ(::listen(listener, 8), 0);
  X11Clipboard clipboard(":" + std::to_string(number), 300ms);
  const std::optional<X11Failure> failed = clipboard.Open();
  ::close(listener);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->kind, X11Failure::Kind::kNotAnswering);
  EXPECT_EQ(failed->detail, "no answer in time");
}

TEST(X11ClipboardDisplayTest, ADisplayNobodyServesCannotBeReached) {
  const std::string number = std::to_string(testing::UnusedDisplayNumber());
  X11Clipboard clipboard(":" + number);
  const std::optional<X11Failure> failed = clipboard.Open();
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->kind, X11Failure::Kind::kNotAnswering);
  EXPECT_EQ(failed->detail,
            "/tmp/.X11-unix/X" + number + ": connect: " + std::string(std::strerror(ENOENT)));
}

}  // namespace
}  // namespace fuzeki::linux_platform
