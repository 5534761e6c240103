/*
 * Follows object numbers from the top dictionary to the main resource and its data. The page's
 * bytes are a view into the archive, which must outlive the result.
 */
#include "containers/web_archive/web_archive.h"

#include "common/errors.h"
#include "containers/web_archive/binary_plist.h"

namespace fuzeki {

std::optional<WebArchivePage> FindWebArchivePage(std::string_view archive) {
  const BinaryPlist plist(archive);
  const BinaryPlist::Object top = plist.At(plist.Top());
  const std::optional<std::uint64_t> mainNumber = plist.Find(top, "WebMainResource");
  // The only exit without a page that does not throw; past it, a missing or mistyped part is a
  // failure.
  if (!mainNumber) return std::nullopt;
  // The one step down the archive takes: a main resource that is the top
  // dictionary again would be read as its own page.
  if (*mainNumber == plist.Top()) {
    throw Failure(FailureKind::kBrokenWebArchive, "web archive: the main resource holds itself");
  }
  const BinaryPlist::Object main = plist.At(*mainNumber);
  if (main.type != BinaryPlist::Type::kDictionary) {
    throw Failure(FailureKind::kBrokenWebArchive,
                  "web archive: the main resource is no dictionary");
  }
  const std::optional<std::uint64_t> dataNumber = plist.Find(main, "WebResourceData");
  // A missing key gives a default Object of type kOther, so one check rejects absent and mistyped
  // data alike.
  const BinaryPlist::Object data = dataNumber ? plist.At(*dataNumber) : BinaryPlist::Object{};
  if (data.type != BinaryPlist::Type::kData) {
    throw Failure(FailureKind::kBrokenWebArchive, "web archive: the main resource holds no data");
  }
  WebArchivePage page{plist.Bytes(data), {}};
  if (const std::optional<std::uint64_t> name = plist.Find(main, "WebResourceTextEncodingName")) {
    // A name that is not all ASCII ends up empty, like a missing one.
    page.encodingName = plist.AsciiText(plist.At(*name)).value_or("");
  }
  return page;
}

}  // namespace fuzeki
