// The web layer against a host of JavaScript (test_host.js), in the browser:
// what crosses between C++ and the page, byte for byte.
#include "platform/web/web_platform.h"

#include <emscripten/emscripten.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/box_texts.h"
#include "common/errors.h"
#include "run/run_main.h"
#include "support/read_all.h"

namespace fuzeki {
namespace {

EM_JS(void, UseHostFromJson, (const char* json),
      { Module['useTestHost'](JSON.parse(UTF8ToString(json))); });
EM_JS(int, LogCount, (const char* list), { return Module['testLog'][UTF8ToString(list)].length; });
EM_JS(int, LogReads, (), { return Module['testLog'].reads; });
EM_JS(unsigned, LogFlags, (int index), { return Module['testLog'].boxes[index].flags; });
// Copies the text of entry `index` of `list` into `out` when it has room for
// it; returns its length in units.
EM_JS(int, LogText, (const char* list, int index, char16_t* out, int room), {
  var text = Module['testLog'][UTF8ToString(list)][index].text;
  if (text.length <= room) {
    for (var i = 0; i < text.length; ++i) HEAPU16[(out >> 1) + i] = text.charCodeAt(i);
  }
  return text.length;
});
EM_JS(int, LogRecordBytes, (int index, char* out, int room), {
  var bytes = Module['testLog'].records[index].bytes;
  if (bytes.length <= room) HEAPU8.set(bytes, out);
  return bytes.length;
});

// A JSON string whose characters are the bytes of `bytes` (U+0000 to U+00FF).
std::string Latin1Json(const std::string& bytes) {
  std::string json = "\"";
  for (const char c : bytes) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
    json += escaped;
  }
  return json + "\"";
}

struct Host {
  std::vector<std::string> names{"page.html"};  // UTF-8, written into JSON as they are
  std::vector<const std::string*> pages;        // null: cannot be read
  int answer = kIdYes;
  std::string deliveryProblem;  // empty: none
  std::string refusal;          // empty: the record is accepted
  std::vector<std::string> failing;

  void Use() const {
    const auto list = [](const std::vector<std::string>& items) {
      std::string json = "[";
      for (const std::string& item : items) json += (json.size() > 1 ? ",\"" : "\"") + item + "\"";
      return json + "]";
    };
    std::string pageList = "[";
    for (const std::string* page : pages) {
      pageList += (pageList.size() > 1 ? "," : "") + (page ? Latin1Json(*page) : "null");
    }
    pageList += "]";
    const auto optional = [](const std::string& text) {
      return text.empty() ? std::string("null") : "\"" + text + "\"";
    };
    const std::string json = "{\"names\":" + list(names) + ",\"pages\":" + pageList +
                             ",\"answer\":" + std::to_string(answer) +
                             ",\"deliveryProblem\":" + optional(deliveryProblem) +
                             ",\"refusal\":" + optional(refusal) + ",\"failing\":" + list(failing) +
                             "}";
    UseHostFromJson(json.c_str());
  }
};

std::u16string Logged(const char* list, int index) {
  std::u16string text(static_cast<std::size_t>(LogText(list, index, nullptr, 0)), u'\0');
  LogText(list, index, text.data(), static_cast<int>(text.size()));
  return text;
}

std::string LoggedRecordBytes(int index) {
  std::string bytes(static_cast<std::size_t>(LogRecordBytes(index, nullptr, 0)), '\0');
  LogRecordBytes(index, bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

TEST(WebPlatformTest, ArgumentsAreTheFileNames) {
  for (const std::vector<std::string>& names : std::vector<std::vector<std::string>>{
           {}, {"game.html"}, {"\xE5\xAF\xBE\xE5\xB1\x80 1.htm", "b.html"}}) {  // 対局
    Host host;
    host.names = names;
    host.Use();
    EXPECT_EQ(WebPlatform().Arguments(), names);
  }
}

TEST(WebPlatformTest, PageIsReadWholeWhateverTheBufferSize) {
  std::string page;
  for (int i = 0; i < 300000; ++i) page.push_back(static_cast<char>(i * 7 % 256));
  Host host;
  host.pages = {&page};
  host.Use();
  WebPlatform platform;
  for (const std::size_t chunk : {1u, 4096u, 65536u, 400000u}) {
    const std::unique_ptr<ByteSource> source = platform.OpenPage("page.html");
    EXPECT_EQ(testing::ReadAll(*source, chunk), page) << "chunk " << chunk;
    EXPECT_EQ(source->Read(page.data(), 10), 0u);  // still at the end
    source->Close();
    EXPECT_THROW(source->Read(page.data(), 10), EInOutError);
  }
}

TEST(WebPlatformTest, EmptyPageOpensAndEndsAtOnce) {
  const std::string empty;
  Host host;
  host.pages = {&empty};
  host.Use();
  std::string buffer(16, '\0');
  EXPECT_EQ(WebPlatform().OpenPage("page.html")->Read(buffer.data(), buffer.size()), 0u);
}

TEST(WebPlatformTest, UnreadableOrUnknownPageCannotBeOpened) {
  Host host;
  host.pages = {nullptr};
  host.Use();
  WebPlatform platform;
  EXPECT_THROW(platform.OpenPage("page.html"), EInOutError);
  EXPECT_THROW(platform.OpenPage("other.html"), EInOutError);
}

// The host is asked whether the record could be delivered; when not, the
// failure carries its reason, and the host is told it once, as a sentence.
TEST(WebPlatformTest, DeliveryCheckFailsWithTheHostsReason) {
  Host host;
  host.deliveryProblem = "\xE7\x90\x86\xE7\x94\xB1";  // 理由
  host.Use();
  WebPlatform platform;
  try {
    platform.CheckCanDeliverRecord();
    ADD_FAILURE() << "no failure";
  } catch (const EClipboardError& error) {
    EXPECT_EQ(error.Reason().kind, FailureKind::kNotDelivered);
    EXPECT_EQ(error.Reason().detail, "\xE7\x90\x86\xE7\x94\xB1");
    EXPECT_EQ(LogCount("reasons"), 0);
    platform.ReportFailure(error.Reason());
  }
  ASSERT_EQ(LogCount("reasons"), 1);
  EXPECT_EQ(Logged("reasons", 0), u"クリップボードに棋譜を書き込めませんでした: 理由");
}

TEST(WebPlatformTest, BoxesGoOverAsUtf16WithTheirFlags) {
  for (const int answer : {kIdYes, kIdNo}) {
    Host host;
    host.answer = answer;
    host.Use();
    WebPlatform platform;
    EXPECT_EQ(platform.ShowMessageBox(kFailureText, kMbOk | kMbIconWarning), kIdOk);
    EXPECT_EQ(platform.ShowMessageBox("\x83R\x83\x81\x83\x93\x83g?", kMbYesNo | kMbIconQuestion),
              answer);
    ASSERT_EQ(LogCount("boxes"), 2);
    EXPECT_EQ(Logged("boxes", 0),
              u"\u6B63\u3057\u304F\u51E6\u7406\u3055\u308C\u307E\u305B"
              u"\u3093\u3067\u3057\u305F.");
    EXPECT_EQ(LogFlags(0), 0x30u);
    EXPECT_EQ(Logged("boxes", 1), u"\u30B3\u30E1\u30F3\u30C8?");
    EXPECT_EQ(LogFlags(1), 0x24u);
  }
}

TEST(WebPlatformTest, RecordGoesOverAsUtf16AndAsItsBytes) {
  Host host;
  host.Use();
  // CR LF, a NUL byte and a character whose second byte is 0x5C.
  const std::string record("\x95\x5C\r\n*a\0b\r\n", 9);
  WebPlatform().DeliverRecord(record);
  ASSERT_EQ(LogCount("records"), 1);
  EXPECT_EQ(Logged("records", 0), std::u16string(u"\u8868\r\n*a\0b\r\n", 8));
  EXPECT_EQ(LoggedRecordBytes(0), record);
  EXPECT_EQ(LogCount("reasons"), 0);
}

TEST(WebPlatformTest, RefusedRecordFailsWithTheHostsReason) {
  Host host;
  host.refusal = "no clipboard";
  host.Use();
  try {
    WebPlatform().DeliverRecord("record");
    ADD_FAILURE() << "no failure";
  } catch (const EClipboardError& error) {
    EXPECT_EQ(error.Reason().kind, FailureKind::kNotDelivered);
    EXPECT_EQ(error.Reason().detail, "no clipboard");
  }
  EXPECT_EQ(LogCount("reasons"), 0);
}

// A host whose functions throw never throws into the run: its answers are
// those that end the run safely.
TEST(WebPlatformTest, FailingHostGivesSafeAnswers) {
  const std::string page = "x";
  Host host;
  host.pages = {&page};
  host.failing = {"pageSize", "showBox", "deliver", "deliveryProblem"};
  host.Use();
  WebPlatform platform;
  EXPECT_THROW(platform.OpenPage("page.html"), EInOutError);
  EXPECT_EQ(platform.ShowMessageBox("?", kMbYesNo | kMbIconQuestion), kIdNo);
  EXPECT_EQ(platform.ShowMessageBox(".", kMbOk | kMbIconInformation), kIdOk);
  EXPECT_THROW(platform.DeliverRecord("record"), EClipboardError);
  EXPECT_THROW(platform.CheckCanDeliverRecord(), EClipboardError);
  EXPECT_EQ(LogCount("records"), 0);
}

TEST(WebPlatformTest, ArgumentsFromAFailingHostAreNone) {
  Host host;
  host.failing = {"argumentCount"};
  host.Use();
  EXPECT_THAT(WebPlatform().Arguments(), ::testing::IsEmpty());
}

// A whole run on a page with comments, when the record could not be
// delivered: the failure box and the reason; the page is not read and
// nothing is asked.
TEST(WebPlatformTest, RunWithoutClipboardFailsBeforeTheQuestion) {
  const std::string page =
      " comment[1]=\"a\";\n"
      " sasite[0]=\"x\";\n"
      "\"+|0|\";\n";
  Host host;
  host.pages = {&page};
  host.deliveryProblem = "none here";
  host.Use();
  WebPlatform platform;
  EXPECT_EQ(RunMain(platform), 1);
  EXPECT_EQ(LogReads(), 0);
  ASSERT_EQ(LogCount("boxes"), 1);
  EXPECT_EQ(LogFlags(0), 0x30u);
  EXPECT_EQ(Logged("boxes", 0), platform.Converter().ToUtf16(kFailureText));
  EXPECT_EQ(LogCount("records"), 0);
  ASSERT_EQ(LogCount("reasons"), 1);
  EXPECT_EQ(Logged("reasons", 0), u"クリップボードに棋譜を書き込めませんでした: none here");
}

// A page that fails: the reason names the line, before the failure box.
TEST(WebPlatformTest, FailingPageToldWithItsLine) {
  const std::string page =
      "<html>\n"
      " sasite[1]=\"x\";\n"
      " kyokumen[1]=\"|||\";\n";
  Host host;
  host.pages = {&page};
  host.Use();
  WebPlatform platform;
  EXPECT_EQ(RunMain(platform), 1);
  ASSERT_EQ(LogCount("reasons"), 1);
  EXPECT_EQ(Logged("reasons", 0), u"3 行目: 局面の文字列が空か、途中で切れています");
  ASSERT_EQ(LogCount("boxes"), 1);
  EXPECT_EQ(Logged("boxes", 0), platform.Converter().ToUtf16(kFailureText));
  EXPECT_EQ(LogCount("records"), 0);
}

// A page the host cannot read (in the extension: a page the tab could not
// fetch) is a failed run with the host's words for why, never a record of
// what came before.
TEST(WebPlatformTest, PageThatCannotBeReadFailsWithTheHostsReason) {
  const std::string page = " sasite[0]=\"x\";\n";
  Host host;
  host.pages = {&page};
  host.failing = {"readPage"};
  host.Use();
  WebPlatform platform;
  EXPECT_EQ(RunMain(platform), 1);
  ASSERT_EQ(LogCount("reasons"), 1);
  EXPECT_EQ(Logged("reasons", 0), u"ページを読み込めません: readPage failed on purpose");
  ASSERT_EQ(LogCount("boxes"), 1);
  EXPECT_EQ(LogFlags(0), 0x30u);
  EXPECT_EQ(Logged("boxes", 0), platform.Converter().ToUtf16(kFailureText));
  EXPECT_EQ(LogCount("records"), 0);
}

}  // namespace
}  // namespace fuzeki
