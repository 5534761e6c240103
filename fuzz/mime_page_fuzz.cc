// The single-file save reader on any bytes, and on any page the tests' own
// writer encodes. The last byte chooses how the file is handed out in chunks
// and, in its top bit, which of the two: the bytes as a whole file (the
// reader either gives a page no longer than the file, or fails with the
// single-file save's reason), or the bytes as a page in each transfer
// encoding (read back exactly).
#include <array>
#include <string>

#include "common/errors.h"
#include "containers/mime/mime_page.h"
#include "containers/saved_page.h"
#include "fuzz_check.h"
#include "support/fake_platform.h"
#include "support/read_all.h"
#include "support/saved_files.h"

namespace {

constexpr std::array<std::size_t, 8> kChunks = {1 << 20, 1, 2, 3, 7, 64, 4093, 65537};

// The page read out of `file`, or nullopt for a broken single-file save.
std::optional<std::string> Read(const std::string& file, std::size_t chunk) {
  fuzeki::testing::MemorySource source(file, chunk);
  try {
    fuzeki::SavedPage saved(source);
    std::string page = fuzeki::testing::ReadAll(saved.Page(), 4096);
    FUZZ_CHECK(saved.Container() != fuzeki::PageContainer::kNone || page == file);
    return page;
  } catch (const fuzeki::Failure& failure) {
    FUZZ_CHECK(failure.Reason().kind == fuzeki::FailureKind::kBrokenSingleFile ||
               failure.Reason().kind == fuzeki::FailureKind::kBrokenWebArchive);
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string bytes(fuzeki::fuzz::AsText(data, size));
  const unsigned choice = size == 0 ? 0 : data[size - 1];
  const std::size_t chunk = kChunks[choice & 7];
  if ((choice & 0x80) == 0) {
    // Nothing decoded is longer than the file it came from.
    if (const std::optional<std::string> page = Read(bytes, chunk)) {
      FUZZ_CHECK(page->size() <= bytes.size());
    }
    return 0;
  }
  // A page always begins after its part's head, so no page is taken for a
  // MIME head or a property list of its own: give it a first line.
  const std::string page = "<html>\n" + bytes;
  // The line end the writer ends the part with belongs to the delimiter.
  const auto withoutLastLineEnd = [](std::string text) {
    if (text.ends_with("\r\n")) text.resize(text.size() - 2);
    return text;
  };
  // Quoted-printable writes every line end as CR LF.
  std::string crLf;
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (page[i] == '\r' && i + 1 < page.size() && page[i + 1] == '\n') continue;
    crLf += page[i] == '\n' ? std::string("\r\n") : std::string(1, page[i]);
  }
  const bool delimiterInPage =
      page.find("\n--" + std::string(fuzeki::testing::kSingleFileBoundary)) != std::string::npos;
  FUZZ_CHECK(Read(fuzeki::testing::SingleFileSave(page, "base64"), chunk) == page);
  FUZZ_CHECK(Read(fuzeki::testing::SingleFileSave(page, "quoted-printable"), chunk) ==
             withoutLastLineEnd(crLf));
  if (!delimiterInPage) {
    FUZZ_CHECK(Read(fuzeki::testing::SingleFileSave(page, "8bit"), chunk) ==
               withoutLastLineEnd(page));
  }
  return 0;
}
