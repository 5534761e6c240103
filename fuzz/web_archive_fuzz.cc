// The web archive reader on any bytes, after "bplist00" when they do not
// begin with it, as the whole file. It either finds no archive, or a page
// that lies inside the file, or fails with the web archive's reason; it
// never reads outside the bytes (the sanitizers see to that). A page found
// is what the saved-page reader hands out.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "common/errors.h"
#include "containers/saved_page.h"
#include "containers/web_archive/binary_plist.h"
#include "containers/web_archive/web_archive.h"
#include "fuzz_check.h"
#include "support/fake_platform.h"
#include "support/read_all.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::string file(fuzeki::fuzz::AsText(data, size));
  if (!file.starts_with(fuzeki::kBinaryPlistMagic)) file.insert(0, fuzeki::kBinaryPlistMagic);
  // Held in a buffer of exactly its size, so that a read past it is seen.
  const std::unique_ptr<char[]> held(new char[file.size()]);
  std::copy(file.begin(), file.end(), held.get());
  const std::string_view bytes(held.get(), file.size());

  std::optional<std::string> found;
  bool broken = false;
  try {
    if (const std::optional<fuzeki::WebArchivePage> page = fuzeki::FindWebArchivePage(bytes)) {
      FUZZ_CHECK(page->bytes.data() >= bytes.data());
      FUZZ_CHECK(page->bytes.data() + page->bytes.size() <= bytes.data() + bytes.size());
      found.emplace(page->bytes);
    }
  } catch (const fuzeki::Failure& failure) {
    FUZZ_CHECK(failure.Reason().kind == fuzeki::FailureKind::kBrokenWebArchive);
    broken = true;
  }

  fuzeki::testing::MemorySource source(file, 4093);
  try {
    fuzeki::SavedPage saved(source);
    FUZZ_CHECK(!broken);
    const std::string page = fuzeki::testing::ReadAll(saved.Page(), 4096);
    if (found) {
      FUZZ_CHECK(saved.Container() == fuzeki::PageContainer::kWebArchive);
      FUZZ_CHECK(page == *found);
    } else if (saved.Container() == fuzeki::PageContainer::kNone) {
      FUZZ_CHECK(page == file);
    }
  } catch (const fuzeki::Failure& failure) {
    FUZZ_CHECK(failure.Reason().kind == fuzeki::FailureKind::kBrokenWebArchive ||
               failure.Reason().kind == fuzeki::FailureKind::kBrokenSingleFile);
  }
  return 0;
}
