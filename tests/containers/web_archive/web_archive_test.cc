/*
 * Checks how the page and its encoding name are found in a binary property list, and that other
 * input ends either as no web archive or as a web-archive failure. The tests build files with
 * PlistWriter, whose calls return object numbers for later dictionaries to refer to, so the parts
 * are made before the whole. Find folds the possible outcomes into one Found. Broken files are
 * made while building, or by overwriting bytes of the finished file, often in its 32-byte trailer.
 */
#include "containers/web_archive/web_archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "containers/web_archive/binary_plist.h"
#include "support/failure_kind.h"
#include "support/saved_files.h"

namespace fuzeki {
namespace {

using testing::FailureKindOf;
using testing::PlistWriter;

// Where the offset table of `file` begins, as its trailer says.
std::size_t TableOffset(const std::string& file) {
  std::size_t offset = 0;
  // The last 8 bytes hold the offset, highest byte first: ending in 01 2C they give 1 << 8 | 0x2C
  // = 300. Without the cast, a byte from 0x80 up could turn negative and set all the higher bits.
  for (std::size_t i = file.size() - 8; i < file.size(); ++i) {
    offset = offset << 8 | static_cast<unsigned char>(file[i]);
  }
  return offset;
}

const std::string kPage = "<B>\x90\xE6\x8E\xE8\x81\x46x</B>\r\n sasite[1]=\"a\";\n";

// What FindWebArchivePage makes of `archive`: the page and its encoding name,
// nullopt for no web archive, or the failure's kind.
struct Found {
  // A failure leaves FindWebArchivePage before the page is stored, so at most one of page and
  // failure is set.
  std::optional<std::string> page;
  std::string encodingName;
  std::optional<FailureKind> failure;
};

Found Find(const std::string& archive) {
  Found found;
  found.failure = FailureKindOf([&] {
    if (const std::optional<WebArchivePage> page = FindWebArchivePage(archive)) {
      // The page lies inside the archive.
      EXPECT_GE(page->bytes.data(), archive.data());
      EXPECT_LE(page->bytes.data() + page->bytes.size(), archive.data() + archive.size());
      // The page is a view into the archive. It is copied because callers pass temporaries that
      // are gone when they look at the result.
      found.page.emplace(page->bytes);
      found.encodingName = page->encodingName;
    }
  });
  return found;
}

TEST(WebArchiveTest, TheMainResourceFirstOrLast) {
  for (const bool mainLast : {false, true}) {
    const Found found = Find(testing::WebArchive(kPage, "shift_jis", mainLast));
    EXPECT_EQ(found.failure, std::nullopt);
    EXPECT_EQ(found.page, kPage) << mainLast;
    EXPECT_EQ(found.encodingName, "shift_jis");
  }
  const Found unnamed = Find(testing::WebArchive(kPage, ""));
  EXPECT_EQ(unnamed.page, kPage);
  EXPECT_EQ(unnamed.encodingName, "");
}

// A main resource of the data and encoding name given, keys in UTF-16 or
// ASCII; every width of references and offsets.
std::string Archive(PlistWriter& plist, std::size_t data, std::size_t encodingName,
                    bool utf16Keys = false) {
  const auto key = [&](std::u16string_view text) {
    return utf16Keys ? plist.Utf16(text) : plist.Ascii(std::string(text.begin(), text.end()));
  };
  const std::size_t main = plist.Dictionary(
      {{key(u"WebResourceTextEncodingName"), encodingName}, {key(u"WebResourceData"), data}});
  const std::size_t top = plist.Dictionary({{key(u"WebMainResource"), main}});
  return plist.Build(top);
}

TEST(WebArchiveTest, DataSizesAndWidths) {
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t sizeWidth;  // 0: in the marker
    std::size_t referenceSize;
    std::size_t offsetSize;
    bool utf16Keys;
  };
  // The marker's low four bits hold a size up to 14; 15 says that an integer with the size
  // follows. 200 would go wrong if its byte were read as signed, 300 needs two bytes and 70000
  // more than two. Those 70000 bytes also push the later objects past offset 65535, too far for
  // two-byte offsets.
  const std::vector<Case> cases = {
      {"size in the marker", 14, 0, 1, 1, false},
      {"one-byte size", 200, 1, 1, 2, false},
      {"one-byte size of a short text", 3, 1, 1, 1, false},
      {"two-byte size", 300, 2, 2, 2, true},
      {"four-byte size", 70000, 4, 4, 4, false},
      {"eight-byte size", 20, 8, 8, 8, true},
      {"empty", 0, 0, 2, 3, false},
  };
  for (const Case& c : cases) {
    std::string page(c.size, 'p');
    // Every seventh byte is above ASCII: i = 105 gives 0x80 + 5 = 0x85. The remainder is at most
    // 99, so the value stays within a byte.
    for (std::size_t i = 0; i < page.size(); i += 7) page[i] = static_cast<char>(0x80 + i % 100);
    PlistWriter plist;
    plist.referenceSize = c.referenceSize;
    plist.offsetSize = c.offsetSize;
    const std::size_t data = plist.Data(page, c.sizeWidth);
    const std::size_t name = c.utf16Keys ? plist.Utf16(u"UTF-8") : plist.Ascii("UTF-8");
    const Found found = Find(Archive(plist, data, name, c.utf16Keys));
    EXPECT_EQ(found.failure, std::nullopt) << c.name;
    EXPECT_EQ(found.page, page) << c.name;
    EXPECT_EQ(found.encodingName, "UTF-8") << c.name;
  }
}

TEST(WebArchiveTest, PropertyListsThatAreNoWebArchive) {
  PlistWriter array;
  array.Array({array.Ascii("WebMainResource")});
  PlistWriter other;
  // The key is one letter longer than the real one, so matching only its beginning would take this
  // for an archive.
  other.Dictionary({{other.Ascii("WebMainResources"), other.Integer(1)}});
  // Objects are numbered from 0 as they are made: the array comes after its string as 1, the
  // dictionary after its key and value as 2.
  for (const std::string& file : {array.Build(1), other.Build(2)}) {
    const Found found = Find(file);
    EXPECT_EQ(found.failure, std::nullopt);
    EXPECT_EQ(found.page, std::nullopt);
  }
}

// Broken archives: each fails with the web archive's reason, and reads
// nothing outside the file (the sanitizers' builds check that).
TEST(WebArchiveTest, BrokenArchivesFail) {
  const std::string good = testing::WebArchive(kPage);
  std::vector<std::pair<std::string, std::string>> broken;
  const auto add = [&](const char* name, const std::function<std::string()>& make) {
    broken.emplace_back(name, make());
  };
  add("no trailer", [&] { return std::string("bplist00"); });
  add("offset past the end", [&] {
    PlistWriter plist;
    const std::size_t data = plist.Data(kPage);
    std::string file = Archive(plist, data, plist.Ascii("x"));
    // The offset table's first entry (the data's) points past the file.
    file[TableOffset(file)] = '\x7F';
    return file;
  });
  add("offset into the offset table", [&] {
    PlistWriter plist;
    plist.offsetSize = 1;
    const std::size_t data = plist.Data(kPage);
    std::string file = Archive(plist, data, plist.Ascii("x"));
    // The data is object 0, so this entry is the table's first and now holds its own position. The
    // small page keeps that position below 256, to fit the one-byte entry.
    file[TableOffset(file)] = static_cast<char>(TableOffset(file));
    return file;
  });
  add("size beyond the file", [&] {
    PlistWriter plist;
    const std::size_t data = plist.Data(kPage, 4);
    plist.Encoded(data)[2] = '\x10';  // 2^28 bytes and more
    return Archive(plist, data, plist.Ascii("x"));
  });
  add("size that is no integer", [&] {
    PlistWriter plist;
    const std::size_t data = plist.Data(kPage, 1);
    // The size's marker becomes that of a one-character ASCII string.
    plist.Encoded(data)[1] = '\x51';
    return Archive(plist, data, plist.Ascii("x"));
  });
  add("reference to no object", [&] {
    PlistWriter plist;
    const std::size_t data = plist.Data(kPage);
    // The data is sound; only the encoding name refers to an object that does not exist.
    return Archive(plist, data, 999);
  });
  add("self-referencing dictionary", [&] {
    PlistWriter plist;
    const std::size_t top = plist.Reserve();
    const std::size_t key = plist.Ascii("WebMainResource");
    // 0xD1 is a dictionary of one entry: a key reference, then a value reference, one byte each,
    // which is why referenceSize must be 1. Reserve gives the number before the contents exist, so
    // the dictionary can refer to itself.
    plist.Set(top, "\xD1" + std::string(1, static_cast<char>(key)) + static_cast<char>(top));
    plist.referenceSize = 1;
    return plist.Build(top);
  });
  add("main resource holding itself as data", [&] {
    PlistWriter plist;
    plist.referenceSize = 1;
    const std::size_t main = plist.Reserve();
    const std::size_t key = plist.Ascii("WebResourceData");
    plist.Set(main, "\xD1" + std::string(1, static_cast<char>(key)) + static_cast<char>(main));
    const std::size_t top = plist.Dictionary({{plist.Ascii("WebMainResource"), main}});
    return plist.Build(top);
  });
  add("main resource without data", [&] {
    PlistWriter plist;
    const std::size_t main = plist.Dictionary({{plist.Ascii("WebResourceURL"), plist.Ascii("u")}});
    return plist.Build(plist.Dictionary({{plist.Ascii("WebMainResource"), main}}));
  });
  add("main resource that is no dictionary", [&] {
    PlistWriter plist;
    const std::size_t main = plist.Data(kPage);
    return plist.Build(plist.Dictionary({{plist.Ascii("WebMainResource"), main}}));
  });
  add("top object out of range", [&] {
    std::string file = good;
    // This is the low byte of the top object's number, so object 127 or a higher one is asked for.
    file[file.size() - 9] = '\x7F';
    return file;
  });
  add("reference width 0", [&] {
    std::string file = good;
    // Byte 7 of the trailer is the width of references.
    file[file.size() - 32 + 7] = '\0';
    return file;
  });
  add("offset table past the end", [&] {
    std::string file = good;
    // The fourth byte from the end counts in units of 2^24, so the table would begin at 127 *
    // 16777216 = 2130706432 or later.
    file[file.size() - 4] = '\x7F';
    return file;
  });
  add("object count beyond the table", [&] {
    std::string file = good;
    // The object count fills trailer bytes 8 to 15. This is byte 12, so the count becomes at least
    // 2^24 = 16777216.
    file[file.size() - 20] = '\x01';
    return file;
  });
  add("integer of sixteen bytes as a size", [&] {
    PlistWriter plist;
    const std::size_t data = plist.Data(kPage, 1);
    // 0x14 marks an integer of 2^4 = 16 bytes.
    plist.Encoded(data)[1] = '\x14';
    return Archive(plist, data, plist.Ascii("x"));
  });
  for (const auto& [name, file] : broken) {
    EXPECT_EQ(Find(file).failure, FailureKind::kBrokenWebArchive) << name;
  }
}

// Objects lie between the header and the offset table: an offset into the
// header, the table or the trailer, or past the file, is refused by the
// object's own reading, whatever bytes lie there.
TEST(BinaryPlistTest, ObjectsOutsideTheirAreaAreRefused) {
  PlistWriter plist;
  plist.offsetSize = 8;
  plist.Ascii("a");
  const std::string good = plist.Build(0);
  const std::size_t table = TableOffset(good);
  EXPECT_EQ(BinaryPlist(good).At(0).type, BinaryPlist::Type::kAsciiString);
  // In order: the header's first and last byte, the first byte after the objects, the trailer's
  // first byte, the end of the file, and an offset so large that only the eight-byte entries can
  // hold it.
  for (const std::uint64_t offset :
       {std::uint64_t{0}, std::uint64_t{7}, std::uint64_t{table}, std::uint64_t{good.size() - 32},
        std::uint64_t{good.size()}, std::uint64_t{1} << 62}) {
    std::string file = good;
    for (std::size_t i = 0; i < 8; ++i) {
      file[table + i] = static_cast<char>(offset >> (8 * (7 - i)) & 0xFF);
    }
    // The constructor stands outside FailureKindOf: it has to accept the file, and the refusal
    // must come from At.
    const BinaryPlist changed(file);
    EXPECT_EQ(FailureKindOf([&] { changed.At(0); }), FailureKind::kBrokenWebArchive) << offset;
  }
}

// Every cut of an archive, as a download that stopped: the reader fails or
// finds no archive, and never reads past the cut.
TEST(WebArchiveTest, TruncatedArchivesNeverGiveAPage) {
  const std::string good = testing::WebArchive(kPage);
  for (std::size_t size = 0; size < good.size(); ++size) {
    const std::string cut = good.substr(0, size);
    const Found found = Find(cut);
    EXPECT_NE(found.page, kPage) << size;
    // The check above alone would let a shortened page through; without a failure there must be no
    // page at all.
    if (!found.failure) {
      EXPECT_FALSE(found.page.has_value()) << size;
    }
  }
}

}  // namespace
}  // namespace fuzeki
