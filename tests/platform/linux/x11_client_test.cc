/*
 * Covers the way to an X display in three steps: taking a display name apart, finding the cookie
 * for it in an authority file, and connecting. The first two are tables over plain functions, with
 * the authority file built in memory by Entry. The last one talks to a local socket, first with no
 * server behind it and then with one that refuses.
 */
#include "platform/linux/x11_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "fake_displays.h"

namespace fuzeki::linux_platform {
namespace {

using std::chrono_literals::operator""ms;

struct NameCase {
  const char* name;
  std::string display;
  std::optional<std::string> host;  // nothing: not a display name
  int number;
};

class ParseX11DisplayNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ParseX11DisplayNameTest, TakesHostAndNumber) {
  const NameCase& c = GetParam();
  const std::optional<X11DisplayName> parsed = ParseX11DisplayName(c.display);
  // An assertion, so that a mismatch stops here before the empty side is read below.
  ASSERT_EQ(parsed.has_value(), c.host.has_value());
  if (parsed) {
    EXPECT_EQ(parsed->host, *c.host);
    EXPECT_EQ(parsed->number, c.number);
  }
}

// The protocol before the slash and the screen after the dot are dropped: "tcp/example.org:2"
// gives example.org and 2, ":12.1" gives 12. "unix" stays as the host. The first field becomes
// part of the test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseX11DisplayNameTest,
    ::testing::Values(NameCase{"Local", ":0", "", 0}, NameCase{"WithScreen", ":12.1", "", 12},
                      NameCase{"Unix", "unix:3", "unix", 3},
                      NameCase{"Forwarded", "localhost:10.0", "localhost", 10},
                      NameCase{"WithProtocol", "tcp/example.org:2", "example.org", 2},
                      NameCase{"NoColon", "wayland-0", std::nullopt, 0},
                      NameCase{"NoNumber", "host:", std::nullopt, 0},
                      NameCase{"LettersInNumber", ":1x", std::nullopt, 0},
                      NameCase{"Negative", ":-1", std::nullopt, 0},
                      NameCase{"Empty", "", std::nullopt, 0}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// One entry of an authority file: the family, then four fields each with a
// big-endian length.
std::string Entry(std::uint16_t family, const std::string& address, const std::string& number,
                  const std::string& name, const std::string& data) {
  // The 18 characters of "MIT-MAGIC-COOKIE-1" are preceded by the bytes 0x00 0x12. Building the
  // string from a list of characters keeps the zero byte.
  const auto counted = [](const std::string& field) {
    return std::string{static_cast<char>(field.size() >> 8), static_cast<char>(field.size())} +
           field;
  };
  return std::string{static_cast<char>(family >> 8), static_cast<char>(family)} + counted(address) +
         counted(number) + counted(name) + counted(data);
}

TEST(FindCookieTest, TakesTheFirstEntryForThisDisplayAsTheXLibrariesDo) {
  const std::string cookie = "MIT-MAGIC-COOKIE-1";
  // The order carries the test: for "here" and 0 the entry with another method comes first and
  // must be passed over. The entry without a number matches any number, so it stands last, behind
  // "one" and "zero". The address with zero bytes needs its length given, or it would end at the
  // first of them.
  const std::string file =
      Entry(256, "other-host", "0", cookie, "other") + Entry(256, "here", "1", cookie, "one") +
      Entry(256, "here", "0", "XDM-AUTHORIZATION-1", "xdm") +
      Entry(256, "here", "0", cookie, "zero") +
      Entry(0, std::string("\x0A\x00\x00\x01", 4), "5", cookie, "ipv4") +
      Entry(65535, "", "7", cookie, "wild") + Entry(256, "here", "", cookie, "any-number");
  struct Case {
    std::uint16_t family;
    std::string address;
    int number;
    std::string cookie;
  };
  for (const Case& c :
       {Case{256, "here", 0, "zero"}, Case{256, "here", 1, "one"},
        Case{256, "other-host", 0, "other"}, Case{0, std::string("\x0A\x00\x00\x01", 4), 5, "ipv4"},
        Case{256, "elsewhere", 7, "wild"}, Case{256, "here", 9, "any-number"},
        Case{256, "elsewhere", 9, ""}}) {
    EXPECT_EQ(FindCookie(file, c.family, c.address, c.number), c.cookie)
        << c.address << ":" << c.number;
  }
  // The last entry now announces 10 bytes of data but has 7, and no entry before it matches.
  EXPECT_EQ(FindCookie(file.substr(0, file.size() - 3), 256, "nowhere", 3), "")
      << "a cut-short file ends the search";
  EXPECT_EQ(FindCookie("", 256, "here", 0), "");
}

TEST(X11ConnectionTest, ADisplayThatCannotBeReachedOrRefusesSaysWhy) {
  const int number = testing::UnusedDisplayNumber();
  // A function, so that each Open gets a fresh 2000 ms.
  const auto deadline = [] { return std::chrono::steady_clock::now() + 2000ms; };
  X11Connection nowhere;
  // Must run before the server below takes the same number. For number 42 the error would name
  // /tmp/.X11-unix/X42.
  EXPECT_FALSE(nowhere.Open(":" + std::to_string(number), "", deadline()));
  EXPECT_EQ(nowhere.error(),
            "/tmp/.X11-unix/X" + std::to_string(number) + ": connect: No such file or directory");

  testing::RefusingXServer server(
      number, "Authorization required, but no authorization protocol specified\n");
  X11Connection refused;
  // "unix:" with a screen leads to the same local socket as a bare colon. The server's own reason
  // is passed on, without its final newline.
  EXPECT_FALSE(refused.Open("unix:" + std::to_string(number) + ".0", "/nonexistent", deadline()));
  EXPECT_EQ(refused.error(), "Authorization required, but no authorization protocol specified");

  X11Connection malformed;
  EXPECT_FALSE(malformed.Open("wayland-0", "", deadline()));
  EXPECT_EQ(malformed.error(), "not a display name: 'wayland-0'");
}

}  // namespace
}  // namespace fuzeki::linux_platform
