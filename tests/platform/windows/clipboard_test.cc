/*
 * Runs PutTextOnClipboard against the real system clipboard and reads the outcome back with plain
 * Win32 calls. The fixture supplies the owner window, and a sentinel text put there beforehand
 * tells a replaced clipboard from an untouched one. Failures are brought about by a null owner, by
 * RefusingCalls turning down one format, and by ClipboardHolder keeping the clipboard open on a
 * second thread. The clipboard is shared with the other programs of the session, so one that opens
 * or changes it meanwhile can disturb a test.
 */
#include "platform/windows/clipboard.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/errors.h"
#include "platform/windows/cp932_windows.h"

namespace fuzeki::windows_platform {
namespace {

// What the clipboard holds in one format, read back byte for byte.
std::optional<std::string> ReadFormat(UINT format) {
  // Failing to open is recorded as a test failure, while a format that is merely absent gives
  // nullopt without one.
  if (!OpenClipboard(nullptr)) {
    ADD_FAILURE() << "cannot open the clipboard to read it";
    return std::nullopt;
  }
  std::optional<std::string> bytes;
  if (const HANDLE data = GetClipboardData(format); data != nullptr) {
    const void* memory = GlobalLock(data);
    if (memory != nullptr) {
      // The handle still belongs to the clipboard, so the bytes are copied out before
      // CloseClipboard and the handle is not freed. GlobalSize may exceed the size once asked for,
      // so callers have to allow for extra bytes at the end.
      bytes.emplace(static_cast<const char*>(memory), GlobalSize(data));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return bytes;
}

// The text in CF_TEXT, up to its NUL; nullopt when there is none.
std::optional<std::string> ClipboardText() {
  std::optional<std::string> bytes = ReadFormat(CF_TEXT);
  if (bytes) {
    const std::size_t end = bytes->find('\0');
    EXPECT_NE(end, std::string::npos) << "CF_TEXT without its NUL";
    bytes->resize(end == std::string::npos ? bytes->size() : end);
  }
  return bytes;
}

// Someone else's text on the clipboard, with no owner of ours.
void PutSentinel(const std::string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // SetClipboardData wants a movable block. Once it succeeds the system owns the block, which is
  // why nothing here frees it.
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  EXPECT_NE(SetClipboardData(CF_TEXT, block), nullptr);
  CloseClipboard();
}

// With a single attempt there is no gap to wait in, so a call of the pause fails the test.
ClipboardRetry NoRetry() {
  return {1, [] { ADD_FAILURE() << "no pause expected"; }};
}

class ClipboardTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can use the window
  // without checking it.
  void SetUp() override { ASSERT_NE(owner_.window(), nullptr) << "no owner window"; }
  ClipboardOwner owner_;
};

TEST_F(ClipboardTest, OwnerIsAHiddenZeroSizeTopLevelWindowOfItsOwnClass) {
  const HWND window = owner_.window();
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  EXPECT_STREQ(className, ClipboardOwner::kClassName);
  // GetAncestor with GA_PARENT leaves owners out of account, so the owner is checked separately
  // below.
  EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow()) << "not top-level";
  EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(window, &rect));
  EXPECT_EQ(rect.right - rect.left, 0);
  EXPECT_EQ(rect.bottom - rect.top, 0);
}

TEST_F(ClipboardTest, OwnerWindowGoesWithIt) {
  HWND window;
  {
    ClipboardOwner owner;
    window = owner.window();
    ASSERT_TRUE(IsWindow(window));
  }
  EXPECT_FALSE(IsWindow(window));
}

struct TextCase {
  const char* name;
  std::string cp932;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from ClipboardTest.
class ClipboardTextTest : public ClipboardTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ClipboardTextTest, HoldsTheTextAsCp932AndUtf16WithJapaneseLocale) {
  PutSentinel("sentinel");
  const std::string& text = GetParam().cp932;
  PutTextOnClipboard(owner_.window(), text, NoRetry());

  EXPECT_EQ(ClipboardText(), text);
  const std::optional<std::string> unicode = ReadFormat(CF_UNICODETEXT);
  ASSERT_TRUE(unicode.has_value());
  // The added NUL makes the terminator part of the comparison; the size check allows a larger
  // block because of rounding.
  const std::wstring expected = Cp932ToWide(text) + L'\0';
  ASSERT_GE(unicode->size(), expected.size() * sizeof(wchar_t));
  EXPECT_EQ(std::memcmp(unicode->data(), expected.data(), expected.size() * sizeof(wchar_t)), 0);

  const std::optional<std::string> locale = ReadFormat(CF_LOCALE);
  ASSERT_TRUE(locale.has_value());
  ASSERT_GE(locale->size(), sizeof(LCID));
  LCID value;
  std::memcpy(&value, locale->data(), sizeof value);
  EXPECT_EQ(value, 0x0411u);
  // EmptyClipboard gives ownership to the window the clipboard was opened with, so this shows that
  // the window passed in was the one used.
  EXPECT_EQ(GetClipboardOwner(), owner_.window());
}

// The Long row puts its only two-byte character after 200000 single bytes, so a text cut short or
// split there would show.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipboardTextTest,
    ::testing::Values(TextCase{"Ascii", "abc"},
                      // "棋戦：表" CR LF "*表示" CR LF, with a 0x5C second byte.
                      TextCase{"RecordWithKanji",
                               "\x8A\xFB\x90\xED\x81\x46\x95\x5C\r\n*\x95\x5C\x8E\xA6\r\n"},
                      TextCase{"HalfWidthKana", "\xB1\xB2\xB3"},
                      TextCase{"Long", std::string(200000, 'x').append("\x95\x5C")}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST_F(ClipboardTest, ReplacesEveryFormatThatWasThere) {
  const UINT custom = RegisterClipboardFormatW(L"FuzekiTestFormat");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The content is left unset, as only the presence of the format matters.
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  ASSERT_NE(SetClipboardData(custom, block), nullptr);
  CloseClipboard();

  PutTextOnClipboard(owner_.window(), "record", NoRetry());
  EXPECT_FALSE(IsClipboardFormatAvailable(custom));
  EXPECT_EQ(ClipboardText(), "record");
}

// The system's clipboard, except that it refuses one format once.
class RefusingCalls : public ClipboardCalls {
 public:
  explicit RefusingCalls(UINT refused) : refused_(refused) {}
  // Fails as SetClipboardData does, with null and a last error. Only the first call for the format
  // is refused, so a later one, such as putting the old text back, goes through.
  HANDLE Set(UINT format, HANDLE data) override {
    if (format == refused_ && !refusedOnce_) {
      refusedOnce_ = true;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    return ClipboardCalls::Set(format, data);
  }

 private:
  UINT refused_;
  bool refusedOnce_ = false;
};

TEST_F(ClipboardTest, DataTheSystemRefusesLeavesTheClipboardAsItWas) {
  // Whichever of the three formats is refused, those set before it are gone
  // again and every text format reads as it did before.
  for (const UINT refused : {CF_TEXT, CF_UNICODETEXT, CF_LOCALE}) {
    PutSentinel("sentinel \x95\x5C");
    const std::optional<std::string> text = ClipboardText();
    // PutSentinel sets only CF_TEXT, and the system derives this format from it on request. The
    // result can depend on system settings, so it is recorded here and not written out as a
    // constant.
    const std::optional<std::string> unicode = ReadFormat(CF_UNICODETEXT);
    ASSERT_EQ(text, "sentinel \x95\x5C");
    ASSERT_TRUE(unicode.has_value());
    RefusingCalls calls(refused);
    EXPECT_THROW(PutTextOnClipboard(owner_.window(), "record", NoRetry(), calls), EClipboardError)
        << refused;
    EXPECT_EQ(ClipboardText(), text) << refused;
    const std::optional<std::string> unicodeAfter = ReadFormat(CF_UNICODETEXT);
    ASSERT_TRUE(unicodeAfter.has_value()) << refused;
    // Up to the terminating NUL: the system may round a block's size up.
    const auto wide = [](const std::string& bytes) {
      std::wstring units(bytes.size() / sizeof(wchar_t), L'\0');
      std::memcpy(units.data(), bytes.data(), units.size() * sizeof(wchar_t));
      return units.substr(0, units.find(L'\0'));
    };
    EXPECT_EQ(wide(*unicodeAfter), wide(*unicode)) << refused;
  }
}

TEST(ClipboardWithoutOwnerTest, FailsAndLeavesTheClipboardAlone) {
  PutSentinel("sentinel");
  EXPECT_THROW(PutTextOnClipboard(nullptr, "record", NoRetry()), EClipboardError);
  EXPECT_EQ(ClipboardText(), "sentinel");
}

// Another thread of ours holds the clipboard open, as another program would,
// until it is told to let go.
class ClipboardHolder {
 public:
  // Waits until the thread has tried to open the clipboard, so holding() gives a settled answer
  // from the start.
  ClipboardHolder() : thread_([this] { Run(); }) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return state_ != State::kStarting; });
  }
  ClipboardHolder(const ClipboardHolder&) = delete;
  ClipboardHolder& operator=(const ClipboardHolder&) = delete;
  // Release has to come first: Run waits for kReleasing, and join would otherwise never return.
  ~ClipboardHolder() {
    Release();
    thread_.join();
  }

  bool holding() {
    std::lock_guard lock(mutex_);
    return state_ == State::kHolding;
  }

  // Returns once the clipboard is closed again.
  void Release() {
    std::unique_lock lock(mutex_);
    // A repeated call, or one after a failed open, finds kDone and returns at once. That lets a
    // test release early and the destructor release again.
    if (state_ == State::kHolding) {
      state_ = State::kReleasing;
      changed_.notify_all();
    }
    changed_.wait(lock, [this] { return state_ == State::kDone; });
  }

 private:
  // The states run in this order, except that a failed open leads straight from kStarting to
  // kDone.
  enum class State { kStarting, kHolding, kReleasing, kDone };

  void Run() {
    const bool opened = OpenClipboard(nullptr);
    std::unique_lock lock(mutex_);
    state_ = opened ? State::kHolding : State::kDone;
    changed_.notify_all();
    if (!opened) return;
    changed_.wait(lock, [this] { return state_ == State::kReleasing; });
    // The thread that opened the clipboard has to close it, so Release only asks and waits. kDone
    // is set after the closing, so whoever wakes up finds the clipboard free.
    CloseClipboard();
    state_ = State::kDone;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::kStarting;
  // Declared last so that the mutex, the condition variable and the state exist before Run starts
  // using them.
  std::thread thread_;
};

TEST_F(ClipboardTest, BusyClipboardFailsAfterEveryAttemptAndStaysUntouched) {
  PutSentinel("sentinel");
  ClipboardHolder holder;
  ASSERT_TRUE(holder.holding());
  int pauses = 0;
  EXPECT_THROW(PutTextOnClipboard(owner_.window(), "record", {4, [&pauses] { ++pauses; }}),
               EClipboardError);
  EXPECT_EQ(pauses, 3) << "a pause between two attempts, none after the last";
  // ClipboardText has to open the clipboard itself, which would fail while the holder still has
  // it.
  holder.Release();
  EXPECT_EQ(ClipboardText(), "sentinel");
}

TEST_F(ClipboardTest, ClipboardReleasedDuringTheWaitIsWritten) {
  PutSentinel("sentinel");
  ClipboardHolder holder;
  ASSERT_TRUE(holder.holding());
  int pauses = 0;
  // Release returns only after the clipboard is closed, so the second of the four attempts
  // succeeds and the pause runs just once.
  PutTextOnClipboard(owner_.window(), "record", {4, [&] {
                                                   ++pauses;
                                                   holder.Release();
                                                 }});
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(ClipboardText(), "record");
  EXPECT_EQ(GetClipboardOwner(), owner_.window());
}

}  // namespace
}  // namespace fuzeki::windows_platform
