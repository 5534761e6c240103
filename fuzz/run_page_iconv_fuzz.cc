// A page and the same page saved as UTF-8 give the same run, through the
// Linux conversions (iconv); and the page's bytes taken as UTF-8 convert the
// same through the line converter as through the plain conversion. The
// fuzzer's bytes are the page in CP932; its last byte also chooses the answer
// and the chunks (see RunAndCheck) and, in its fifth bit, whether the UTF-8
// page starts with a byte-order mark.
//
// The UTF-8 page is what iconv writes for the bytes, so it is compared with
// the CP932 page as the converter writes it back: a byte that is no CP932
// character becomes "?" on both sides, and a character CP932 codes twice
// takes the one code the converter prefers.
//
// The UTF-8 page must be read as UTF-8 exactly when it starts with the mark
// or one of its lines is UTF-8 evidence (WeighLine: a sequence of three or
// four bytes, in a line that is no CP932 text or reads as Japanese);
// otherwise it settles nothing and is read as CP932, with nothing to
// compare. Read as UTF-8, it gives the CP932 page's run, even one
// that fails half-way, for the same reason at the same line. The CP932 page is compared only when
// it is not read as UTF-8 itself, which bytes that happen to form long UTF-8 sequences can do.
// Nor is a page inside a file a browser saves it in (a single-file save, a
// web archive), on either side: converting such a file whole converts its
// structure too, which is no page saved as UTF-8.
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "containers/saved_page.h"
#include "fuzz_check.h"
#include "input/page_encoding.h"
#include "input/text_input.h"
#include "platform/linux/cp932_iconv.h"
#include "run_check.h"
#include "support/fake_platform.h"

namespace {

using fuzeki::linux_platform::IconvConverter;

struct Outcome {
  int code;
  std::string clipboard;
  int clipboardWrites;
  std::vector<fuzeki::testing::ShownBox> boxes;
  std::vector<fuzeki::FailureReason> failures;
  int utf8Conversions;
  bool SameRun(const Outcome& other) const {
    return code == other.code && clipboard == other.clipboard &&
           clipboardWrites == other.clipboardWrites && boxes == other.boxes &&
           failures == other.failures;
  }
};

Outcome Run(std::string_view page, unsigned choice) {
  static const IconvConverter converter;
  fuzeki::testing::FakePlatform platform(converter);
  const int code = fuzeki::fuzz::RunAndCheck(platform, page, choice);
  return {code,           platform.clipboard, platform.clipboardWrites,
          platform.boxes, platform.failures,  platform.utf8Conversions};
}

// Whether `utf8` holds a character of the CJK ideographs' block
// (U+4E00-U+9FFF), whose CP932 code the page's detection may ask for.
bool HasKanji(std::string_view utf8) {
  for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
    const bool continued = (byte(i + 1) & 0xC0) == 0x80 && (byte(i + 2) & 0xC0) == 0x80;
    if (continued && byte(i) >= 0xE4 && byte(i) <= 0xE9 &&
        (byte(i) > 0xE4 || byte(i + 1) >= 0xB8)) {
      return true;
    }
  }
  return false;
}

// Whether a reader must convert lines of the UTF-8 page `utf8`: it is read
// as UTF-8 and a line it reads holds a byte >= 0x80.
bool MustConvert(const std::string& utf8, bool byteOrderMark) {
  fuzeki::testing::MemorySource source(utf8);
  fuzeki::TextInput input(source);
  static const IconvConverter converter;
  fuzeki::Utf8LineConverter forms(converter);
  bool settles = false;
  bool nonAscii = false;
  for (bool first = true; !input.Ended(); first = false) {
    std::string_view line = input.ReadLine();
    if (first && byteOrderMark) line.remove_prefix(3);
    nonAscii = nonAscii || fuzeki::HasNonAscii(line);
    settles = settles || fuzeki::WeighLine(line, forms) == fuzeki::LineEvidence::Utf8;
  }
  return (byteOrderMark || settles) && nonAscii;
}

// Whether `file` is a page inside a file a browser saves it in, or a broken
// such file.
bool InAContainer(const std::string& file) {
  fuzeki::testing::MemorySource source(file);
  try {
    return fuzeki::SavedPage(source).Container() != fuzeki::PageContainer::kNone;
  } catch (const fuzeki::Failure&) {
    return true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view page = fuzeki::fuzz::AsText(data, size);
  const unsigned choice = size == 0 ? 0 : data[size - 1];
  const bool byteOrderMark = (choice & 0x10) != 0;
  const std::string cp932 = IconvConverter().FromUtf16(IconvConverter().ToUtf16(page));
  const std::string utf8 =
      (byteOrderMark ? "\xEF\xBB\xBF" : "") + fuzeki::linux_platform::Cp932ToUtf8(page);

  // The page's bytes as one UTF-8 line: the line converter gives what the
  // plain conversion gives.
  const IconvConverter converter;
  std::string plain;
  fuzeki::AppendUtf8AsCp932(page, converter, plain);
  std::string fast;
  fuzeki::Utf8LineConverter(converter).Append(page, fast);
  FUZZ_CHECK(fast == plain);
  if (InAContainer(cp932) || InAContainer(utf8)) return 0;

  const Outcome original = Run(cp932, choice);
  const Outcome saved = Run(utf8, choice);
  const bool converted = MustConvert(utf8, byteOrderMark);
  // A run that fails may stop before the line that settles the page. Weighing
  // a line that reads both ways asks the converter for its kanji's codes,
  // which counts as a conversion too.
  FUZZ_CHECK(saved.utf8Conversions == 0 || converted || HasKanji(utf8));
  if (saved.code == 0) FUZZ_CHECK(saved.utf8Conversions > 0 || !converted);
  if (converted && original.utf8Conversions == 0) FUZZ_CHECK(saved.SameRun(original));
  return 0;
}
