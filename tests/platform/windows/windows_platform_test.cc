/*
 * Runs WindowsPlatform against the real system: files on disk, the clipboard and live message
 * boxes. The box tests need two threads, because ShowMessageBox holds the calling one until a
 * button is pressed. Answer therefore starts first, looks for the box by its title, records what
 * it shows in a SeenBox and presses the button. The test joins that thread before it reads the
 * record.
 */
#include "platform/windows/windows_platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/box_texts.h"
#include "common/errors.h"
#include "support/read_all.h"
#include "support/temp_dir.h"
#include "test_support.h"

namespace fuzeki {
namespace {

using testing::ReadAll;
using testing::TempDir;
using windows_platform::testing::WriteFile;

TEST(WindowsPlatformTest, ArgumentsOpenTheFilesTheyName) {
  TempDir dir;
  // Japanese with a kanji whose CP932 form ends in 0x5C, and letters that
  // CP932 lacks, one of them a surrogate pair. (Lone surrogates, which the
  // argument form keeps too, are no names Wine can store.)
  const std::wstring first = dir / L"\u68CB\u8B5C \u8868.html";
  const std::wstring second = dir / L"\u00E9\u0100 \xD83D\xDE00.html";
  WriteFile(first, "first");
  WriteFile(second, "second");
  WindowsPlatform platform({first, second});
  const std::vector<std::string> arguments = platform.Arguments();
  ASSERT_EQ(arguments.size(), 2u);
  EXPECT_EQ(ReadAll(*platform.OpenPage(arguments[0])), "first");
  EXPECT_EQ(ReadAll(*platform.OpenPage(arguments[1])), "second");
}

TEST(WindowsPlatformTest, NoArguments) { EXPECT_TRUE(WindowsPlatform({}).Arguments().empty()); }

TEST(WindowsPlatformTest, PathThatNoArgumentGivesIsRefused) {
  WindowsPlatform platform({});
  EXPECT_THROW(platform.OpenPage("C:\\\x95\x5C.html"), EInOutError);
}

TEST(WindowsPlatformTest, ConvertsWithCodePage932) {
  WindowsPlatform platform({});
  // 0x95 0x5C is one character, while the second 0x5C is a real backslash; reading byte by byte
  // would take both for backslashes.
  EXPECT_EQ(platform.Converter().ToUtf16("\x95\x5C\\n"), u"\u8868\\n");
  // A lone surrogate has no CP932 form and comes out as "?".
  EXPECT_EQ(platform.Converter().FromUtf16(u"\u8868\xD800"), "\x95\x5C?");
}

TEST(WindowsPlatformTest, OwnsWhatItPutsOnTheClipboard) {
  WindowsPlatform platform({});
  ASSERT_NE(platform.ClipboardOwnerWindow(), nullptr);
  EXPECT_NO_THROW(platform.CheckCanDeliverRecord());
  platform.DeliverRecord("\x95\x5C\r\n");
  // Opening with a null window leaves the clipboard's owner as it was, so the next check still
  // sees who put the data there.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardOwner(), platform.ClipboardOwnerWindow());
  const HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "\x95\x5C\r\n");
  // The memory belongs to the clipboard: it is unlocked here but must not be freed.
  GlobalUnlock(data);
  CloseClipboard();
}

// What a box showed, read by another thread that then presses `button`.
struct SeenBox {
  std::wstring text;
  HWND owner = nullptr;
  bool yes = false;
  bool no = false;
  bool ok = false;
};

// The thread keeps references to `seen` and `found`, so both must outlive it. It tries 2000 times
// with 5 ms sleeps, so it gives up after roughly ten seconds and leaves `found` false.
std::thread Answer(int button, SeenBox& seen, std::atomic<bool>& found) {
  return std::thread([button, &seen, &found] {
    HWND box = nullptr;
    // Enough for any machine; a box that never comes fails the test below.
    for (int i = 0; i < 2000 && box == nullptr; ++i) {
      box = FindWindowW(L"#32770", L"Fuzeki");
      if (box == nullptr) Sleep(5);
    }
    if (box == nullptr) return;
    // Set before the fields below are filled, so a true value alone does not mean `seen` is
    // complete; the join does.
    found = true;
    wchar_t text[256] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 256);
    seen.text = text;
    seen.owner = GetWindow(box, GW_OWNER);
    seen.yes = GetDlgItem(box, IDYES) != nullptr;
    seen.no = GetDlgItem(box, IDNO) != nullptr;
    seen.ok = GetDlgItem(box, IDOK) != nullptr;
    // Comes last because the box may be gone once the press is handled. Posting, unlike sending,
    // does not wait for that.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
  });
}

class MessageBoxTest : public ::testing::TestWithParam<int> {};

TEST_P(MessageBoxTest, QuestionReturnsThePressedButton) {
  WindowsPlatform platform({});
  SeenBox seen;
  std::atomic<bool> found{false};
  std::thread answer = Answer(GetParam(), seen, found);
  // "コメントを出力しますか?"
  const int result = platform.ShowMessageBox(
      "\x83R\x83\x81\x83\x93\x83g\x82\xF0\x8Fo\x97\xCD\x82\xB5\x82\xDC\x82\xB7\x82\xA9?",
      kMbYesNo | kMbIconQuestion);
  // Must come before the first ASSERT: a failed one returns from the test, and destroying a thread
  // that is still joinable ends the process.
  answer.join();
  ASSERT_TRUE(found);
  EXPECT_EQ(result, GetParam());
  EXPECT_EQ(seen.text, L"\u30B3\u30E1\u30F3\u30C8\u3092\u51FA\u529B\u3057\u307E\u3059\u304B?");
  EXPECT_EQ(seen.owner, nullptr);
  EXPECT_TRUE(seen.yes);
  EXPECT_TRUE(seen.no);
}

// With both buttons tried, a result fixed to either one would fail.
INSTANTIATE_TEST_SUITE_P(Buttons, MessageBoxTest, ::testing::Values(kIdYes, kIdNo));

TEST(MessageBoxTest, WarningShowsItsTextWithAnOkButton) {
  WindowsPlatform platform({});
  SeenBox seen;
  std::atomic<bool> found{false};
  std::thread answer = Answer(IDOK, seen, found);
  const int result = platform.ShowMessageBox(kCannotOpenText, kMbOk | kMbIconWarning);
  answer.join();
  ASSERT_TRUE(found);
  EXPECT_EQ(result, kIdOk);
  // "ファイル指定に誤りがあります."
  EXPECT_EQ(seen.text,
            L"\u30D5\u30A1\u30A4\u30EB\u6307\u5B9A\u306B\u8AA4\u308A\u304C\u3042\u308A"
            L"\u307E\u3059.");
  EXPECT_TRUE(seen.ok);
  EXPECT_FALSE(seen.yes);
}

}  // namespace
}  // namespace fuzeki
