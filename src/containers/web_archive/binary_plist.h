// A reader of binary property lists ("bplist00"): the header, the objects,
// the offset table and the trailer, as Apple documents the format. Only what
// a web archive needs is read: dictionaries, arrays, strings, data and
// integers. Every offset and size is checked against the buffer, so no
// input makes it read outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fuzeki {

inline constexpr std::string_view kBinaryPlistMagic = "bplist00";

class BinaryPlist {
 public:
  enum class Type { kOther, kInteger, kData, kAsciiString, kUtf16String, kArray, kDictionary };

  // An object's type and where its contents lie: for data and strings the
  // bytes (a UTF-16 string's count is in units), for arrays and
  // dictionaries the references, a dictionary's keys first.
  struct Object {
    Type type = Type::kOther;
    std::size_t count = 0;
    std::size_t contents = 0;  // offset of the contents in the buffer
  };

  // Reads the trailer and checks the offset table against `bytes`, which
  // must outlive the reader. Throws Failure kBrokenWebArchive when `bytes`
  // is no binary property list.
  explicit BinaryPlist(std::string_view bytes);

  // The top object's number.
  std::uint64_t Top() const { return top_; }
  // Object number `number`; throws as above when it lies outside the buffer.
  Object At(std::uint64_t number) const;
  // The object number of reference `index` of an array or a dictionary (for
  // a dictionary, its keys come first, then its values).
  std::uint64_t Reference(const Object& container, std::size_t index) const;
  // The bytes of data or of an ASCII string.
  std::string_view Bytes(const Object& object) const;
  // Whether the string object is `ascii`, whether held as ASCII or UTF-16.
  bool StringEquals(const Object& object, std::string_view ascii) const;
  // The string object's text when it is all ASCII.
  std::optional<std::string> AsciiText(const Object& object) const;
  // The value of `key` in `dictionary`, by its object number.
  std::optional<std::uint64_t> Find(const Object& dictionary, std::string_view key) const;

 private:
  // `size` bytes at `offset`, big-endian, as an unsigned number.
  std::uint64_t Number(std::size_t offset, std::size_t size) const;
  [[noreturn]] static void Broken(const char* what);

  std::string_view bytes_;
  std::size_t offsetSize_ = 0;
  std::size_t referenceSize_ = 0;
  std::uint64_t objectCount_ = 0;
  std::uint64_t top_ = 0;
  std::size_t offsetTable_ = 0;  // where the offset table begins; objects lie before it
};

}  // namespace fuzeki
