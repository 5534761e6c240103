// A page as a browser saves it: the page itself, a single-file save (MHTML)
// holding it, or a Safari web archive holding it. What kind of file it is
// is told by its first bytes alone, never by its name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "input/byte_source.h"
#include "input/page_encoding.h"

namespace fuzeki {

enum class PageContainer {
  kNone,        // the file is the page
  kSingleFile,  // a MIME multipart/related message (.mhtml, .mht)
  kWebArchive,  // a binary property list with a WebMainResource (.webarchive)
};

class SavedPage {
 public:
  // Looks at the start of `file` (which must outlive this) and opens the
  // page in it: a file that begins with "bplist00" is read whole, one whose
  // first lines are a MIME head is read through its root part, any other is
  // read as it is, from its first byte. Throws Failure kBrokenSingleFile or
  // kBrokenWebArchive for a container that holds no readable page, and what
  // `file` throws.
  explicit SavedPage(ByteSource& file);
  ~SavedPage();

  // The page's bytes. Closing it closes `file`.
  ByteSource& Page() { return *page_; }
  PageContainer Container() const { return container_; }
  // The encoding the container says the page is in, when it names one of
  // the two a page is read in; Undecided otherwise.
  PageEncoding EncodingHint() const { return hint_; }

 private:
  std::unique_ptr<ByteSource> page_;
  PageContainer container_ = PageContainer::kNone;
  PageEncoding hint_ = PageEncoding::Undecided;
};

// The encoding a charset name (MIME's, or a web archive's encoding name)
// stands for, in any letter case: Shift_JIS and its aliases, UTF-8.
PageEncoding EncodingOfCharset(std::string_view name);

}  // namespace fuzeki
