// The page inside a Safari web archive (.webarchive): a binary property list
// whose top dictionary's WebMainResource is a dictionary holding the page's
// bytes as WebResourceData and the name of their encoding, as the browser
// read them, as WebResourceTextEncodingName. The archive is held whole: its
// trailer, at the end, says where everything lies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fuzeki {

struct WebArchivePage {
  std::string_view bytes;    // within the archive
  std::string encodingName;  // empty when the archive names none
};

// The main resource of `archive`; nullopt when `archive` is a well-formed
// binary property list but no web archive (its top object is no dictionary
// with a WebMainResource). Throws Failure kBrokenWebArchive when it is no
// well-formed binary property list, when the main resource holds no data,
// or when a dictionary on the way holds itself.
std::optional<WebArchivePage> FindWebArchivePage(std::string_view archive);

}  // namespace fuzeki
