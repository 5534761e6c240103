/*
 * Checks how a message language is chosen from three locale settings, passed as plain arguments so
 * that the environment stays untouched.
 */
#include "platform/linux/system/session.h"

#include <gtest/gtest.h>

namespace fuzeki::linux_platform {
namespace {

TEST(MessageLanguageTest, FollowsTheFirstVariableThatIsSet) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    MessageLanguage expected;
  };
  const MessageLanguage en = MessageLanguage::kEnglish;
  const MessageLanguage ja = MessageLanguage::kJapanese;
  // Just the start of a value counts, and its case matters: "jam" gives Japanese, "JA_JP" English.
  // With nothing set the answer is English.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, en},
      {nullptr, nullptr, "ja_JP.UTF-8", ja},
      {nullptr, nullptr, "ja", ja},
      {nullptr, nullptr, "en_US.UTF-8", en},
      {nullptr, "ja_JP.eucJP", "en_US.UTF-8", ja},
      {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", en},  // LC_ALL overrides the others
      {"", "", "ja_JP.UTF-8", ja},              // empty counts as unset
      {"ja_JP.UTF-8", nullptr, "C", ja},
      {nullptr, nullptr, "jam", ja},
      {nullptr, nullptr, "JA_JP", en},
  };
  for (const Case& c : cases) {
    // A null pointer must not be streamed as text, so "-" stands for an unset variable.
    EXPECT_EQ(MessageLanguageOf(c.lcAll, c.lcMessages, c.lang), c.expected)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace fuzeki::linux_platform
