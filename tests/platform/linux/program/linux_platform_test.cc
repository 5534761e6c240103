/*
 * Runs LinuxPlatform without a real desktop. The Session handed to its constructor settles the
 * display, the tool search path, the error descriptor and the language, so a test fills in only
 * what it needs. Shell scripts take the place of the clipboard tools and a pipe that of standard
 * error, and the tests compare the bytes that arrive there.
 */
#include "platform/linux/program/linux_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "comments/unescape_comment.h"
#include "common/errors.h"
#include "platform/linux/failure/delivery_failure.h"
#include "platform/linux/test_support.h"

namespace fuzeki {
namespace {

using linux_platform::DeliveryFailure;
using linux_platform::DeliveryFailureOf;
using linux_platform::Session;
using linux_platform::testing::ReadFile;
using linux_platform::testing::ScriptTools;

TEST(LinuxPlatformTest, ArgumentsAreTheBytesAfterTheProgram) {
  // 95 5C is one CP932 character and no valid UTF-8; it must come through undecoded. The empty
  // argument must be kept too.
  const char* argv[] = {"/usr/bin/fuzeki", "page one.html", "\x95\x5C.html", ""};
  LinuxPlatform platform(4, argv, Session{});
  EXPECT_EQ(platform.Arguments(), (std::vector<std::string>{"page one.html", "\x95\x5C.html", ""}));
  // The same array with a count of 1: the count, not the array, says where the arguments end.
  LinuxPlatform none(1, argv, Session{});
  EXPECT_TRUE(none.Arguments().empty());
}

TEST(LinuxPlatformTest, ConvertsLikeTheConverter) {
  const char* argv[] = {"fuzeki"};
  LinuxPlatform platform(1, argv, Session{});
  // The first 5C is the second half of a character, the next one a real backslash. 80 stands for
  // no character and becomes U+FFFD; the other way, a lone surrogate becomes "?".
  EXPECT_EQ(platform.Converter().ToUtf16("\x95\x5C\\\x80"), u"\u8868\\\uFFFD");
  EXPECT_EQ(platform.Converter().FromUtf16(u"\u8868\\\xD800"), "\x95\x5C\\?");
}

TEST(LinuxPlatformTest, ABadLeadByteNeverTurnsItsSecondByteIntoAnEscape) {
  // 85 5C names no character; its 5C is no backslash, so "n" stays a letter.
  const char* argv[] = {"fuzeki"};
  LinuxPlatform platform(1, argv, Session{});
  // 85 and 5C together become a single "?". Were only 85 replaced, the 5C left over would pair
  // with "n" and break the line, as in the next check.
  EXPECT_EQ(UnescapeComment("a\x85\\nb", platform.Converter()), "*a?nb");
  EXPECT_EQ(UnescapeComment("a\\nb", platform.Converter()), "*a\r\n*b");
}

TEST(LinuxPlatformTest, ClipboardGetsUtf8WithCrLfKept) {
  ScriptTools tools;
  // Saves its input beside the script itself, which is where the test looks for it afterwards.
  tools.Add("wl-copy", "cat > \"$(dirname \"$0\")/clipboard\"");
  // Exit status 1 with this message is an empty clipboard. The record must still be written,
  // although there is no old content to keep.
  tools.Add("wl-paste", "echo 'No selection' >&2; exit 1");
  Session session;
  session.waylandDisplay = "wayland-test";
  session.searchPath = tools.searchPath();
  const char* argv[] = {"fuzeki"};
  LinuxPlatform platform(1, argv, session);
  // The record goes in as CP932 and comes out as UTF-8: 81 A3 turns into ▲, and the final 80 into
  // EF BF BD, the UTF-8 form of U+FFFD.
  platform.DeliverRecord("\x8A\xFB\x90\xED\r\n   1 \x81\xA3\x82\x56\x98\x5A\x95\xE0(77)\r\n\x80");
  EXPECT_EQ(ReadFile(tools / "clipboard"), "棋戦\r\n   1 ▲７六歩(77)\r\n\xEF\xBF\xBD");
}

TEST(LinuxPlatformTest, DeliveryIsCheckedAgainstTheSession) {
  const char* argv[] = {"fuzeki"};
  LinuxPlatform platform(1, argv, Session{});
  try {
    platform.CheckCanDeliverRecord();
    ADD_FAILURE() << "no display, yet the check passed";
  } catch (const EClipboardError& error) {
    EXPECT_EQ(DeliveryFailureOf(error.Reason()), DeliveryFailure::kNoDisplay);
  }
}

TEST(LinuxPlatformTest, TheReasonIsOneLineOnStandardErrorInTheSessionsLanguage) {
  FailureReason position(FailureKind::kBadPositionText);
  position.line = 42;
  // Started with two pages: a second line points to the help.
  FailureReason pages(FailureKind::kNotOnePage);
  // For this kind of failure `code` carries the number of files, which the text repeats.
  pages.code = 2;
  const struct {
    MessageLanguage language;
    // Refers to `position` and `pages` above, which must outlive the table.
    const FailureReason& reason;
    std::string text;
  } cases[] = {
      {MessageLanguage::kJapanese, position,
       "fuzeki: 42 行目: 局面の文字列が空か、途中で切れています\n"},
      {MessageLanguage::kEnglish, position,
       "fuzeki: line 42: a position text is empty or cut short\n"},
      {MessageLanguage::kJapanese, pages,
       "fuzeki: ファイルは一度に一つだけ指定してください (指定されたファイルは 2 個です)\n"
       "fuzeki: 使い方は 'fuzeki --help' で確認できます\n"},
      {MessageLanguage::kEnglish, pages,
       "fuzeki: give one page at a time (2 files were given)\n"
       "fuzeki: 'fuzeki --help' shows how to use it\n"},
  };
  for (const auto& row : cases) {
    // A new pipe for each row, so no output of an earlier row is read again.
    const linux_platform::Pipe error = linux_platform::testing::OutputCollector();
    Session session;
    session.errorFd = error.write.get();
    session.language = row.language;
    const char* argv[] = {"fuzeki"};
    LinuxPlatform platform(1, argv, session);
    platform.ReportFailure(row.reason);
    // The write end is still open here, so the read must not wait for the end of the file.
    EXPECT_EQ(linux_platform::testing::ReadAvailable(error.read.get()), row.text);
  }
}

}  // namespace
}  // namespace fuzeki
