#include "platform/linux/system/system_message.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/linux/test_support.h"

namespace fuzeki::linux_platform {
namespace {

// Japanese needs the locale generated and the C library's translations
// (Debian's locales and libc-l10n; scripts/test.sh sets both up).
bool HasJapaneseMessages() {
  const locale_t japanese = ::newlocale(LC_MESSAGES_MASK, "ja_JP.UTF-8", static_cast<locale_t>(0));
  if (japanese == static_cast<locale_t>(0)) {
    return false;
  }
  ::freelocale(japanese);
  return true;
}

TEST(SystemMessageTest, FollowsTheMessagesLocaleWhereTheSystemHasIt) {
  ASSERT_TRUE(HasJapaneseMessages())
      << "the ja_JP.UTF-8 locale is missing: bash scripts/test.sh generates it";
  const struct {
    const char* locale;
    int error;
    std::string message;
  } cases[] = {
      {"C", ENOENT, "No such file or directory"},
      {"C.UTF-8", EACCES, "Permission denied"},
      {"ja_JP.UTF-8", ENOENT, "そのようなファイルやディレクトリはありません"},
      {"ja_JP.UTF-8", EACCES, "許可がありません"},
      {"ja_JP.utf8", ENAMETOOLONG, "ファイル名が長すぎます"},
      // Not on the system: the English message, never question marks.
      {"ja_XX.UTF-8", ENOENT, "No such file or directory"},
      {"no-such-locale", EISDIR, "Is a directory"},
  };
  for (const auto& row : cases) {
    const testing::ScopedEnv locale("LC_ALL", row.locale);
    EXPECT_EQ(SystemMessage(row.error), row.message) << row.locale;
  }
}

TEST(SystemMessageTest, LeavesTheProgramsLocaleAlone) {
  const std::string before = ::setlocale(LC_ALL, nullptr);
  const testing::ScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  static_cast<void>(SystemMessage(ENOENT));
  EXPECT_EQ(::setlocale(LC_ALL, nullptr), before);
  // Messages of the program's own C locale stay in English.
  EXPECT_STREQ(std::strerror(ENOENT), "No such file or directory");
}

}  // namespace
}  // namespace fuzeki::linux_platform
