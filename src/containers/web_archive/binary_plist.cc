/*
 * Reads single objects out of a binary property list held in memory, without building a tree. The
 * constructor checks the trailer and the offset table; At then turns an object number into a type,
 * a count and a position, and checks that the contents of the types it knows end before the table.
 * Number does no range check itself and relies on these. A lookup in a dictionary gives an object
 * number, which goes back through At to reach the value.
 */
#include "containers/web_archive/binary_plist.h"

#include "common/errors.h"

namespace fuzeki {
namespace {

constexpr std::size_t kTrailerSize = 32;

}  // namespace

void BinaryPlist::Broken(const char* what) {
  throw Failure(FailureKind::kBrokenWebArchive, std::string("web archive: ") + what);
}

// Big-endian: the bytes 01 02 give 258. The caller must have checked the range, and `size` may be
// at most 8 for the value to fit.
std::uint64_t BinaryPlist::Number(std::size_t offset, std::size_t size) const {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value = value << 8 | static_cast<unsigned char>(bytes_[offset + i]);
  }
  return value;
}

BinaryPlist::BinaryPlist(std::string_view bytes) : bytes_(bytes) {
  if (!bytes.starts_with(kBinaryPlistMagic) ||
      bytes.size() < kBinaryPlistMagic.size() + kTrailerSize)
    Broken("too short");
  // The size check above keeps this subtraction from wrapping.
  const std::size_t trailer = bytes.size() - kTrailerSize;
  offsetSize_ = static_cast<unsigned char>(bytes[trailer + 6]);
  referenceSize_ = static_cast<unsigned char>(bytes[trailer + 7]);
  objectCount_ = Number(trailer + 8, 8);
  top_ = Number(trailer + 16, 8);
  const std::uint64_t tableOffset = Number(trailer + 24, 8);
  if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8)
    Broken("bad sizes in the trailer");
  if (objectCount_ == 0 || top_ >= objectCount_) Broken("no top object");
  // `tableOffset` is compared with `trailer` before it is subtracted, and the division avoids a
  // product that could overflow: 100 bytes of table with 2-byte offsets have room for 50 objects.
  if (tableOffset < kBinaryPlistMagic.size() || tableOffset > trailer ||
      objectCount_ > (trailer - tableOffset) / offsetSize_)
    Broken("the offset table lies outside the file");
  offsetTable_ = static_cast<std::size_t>(tableOffset);
}

BinaryPlist::Object BinaryPlist::At(std::uint64_t number) const {
  if (number >= objectCount_) Broken("a reference to no object");
  const std::uint64_t offset =
      Number(offsetTable_ + static_cast<std::size_t>(number) * offsetSize_, offsetSize_);
  // Objects lie before the table, so `position` is at most `offsetTable_` after the marker and the
  // subtractions below cannot wrap.
  if (offset < kBinaryPlistMagic.size() || offset >= offsetTable_)
    Broken("an object outside the file");
  std::size_t position = static_cast<std::size_t>(offset);
  const auto marker = static_cast<unsigned char>(bytes_[position++]);
  const unsigned kind = marker >> 4;
  std::uint64_t count = marker & 0x0F;

  Object object;
  std::size_t unit = 1;  // bytes per counted item
  switch (kind) {
    case 0x1:
      object.type = Type::kInteger;
      if (count > 3) Broken("an integer wider than 8 bytes");
      // The low four bits are a power of two: marker 0x12 means 4 bytes. One item of that width
      // then passes through the shared range check.
      unit = std::size_t{1} << count;
      count = 1;
      break;
    case 0x4:
      object.type = Type::kData;
      break;
    case 0x5:
      object.type = Type::kAsciiString;
      break;
    case 0x6:
      object.type = Type::kUtf16String;
      unit = 2;
      break;
    case 0xA:
      object.type = Type::kArray;
      unit = referenceSize_;
      break;
    case 0xD:
      object.type = Type::kDictionary;
      unit = referenceSize_;
      break;
    default:
      object.type = Type::kOther;
      // Returned before the range check, so the contents of such an object must not be read.
      object.contents = position;
      return object;
  }
  // A count of 15 in the marker: the count follows as an integer object.
  if (kind != 0x1 && count == 0x0F) {
    if (position >= offsetTable_) Broken("a size outside the file");
    const auto sizeMarker = static_cast<unsigned char>(bytes_[position++]);
    if (sizeMarker >> 4 != 0x1 || (sizeMarker & 0x0F) > 3) Broken("a size that is no integer");
    const std::size_t width = std::size_t{1} << (sizeMarker & 0x0F);
    if (width > offsetTable_ - position) Broken("a size outside the file");
    count = Number(position, width);
    position += width;
  }
  // Dictionaries hold two references an entry.
  const std::uint64_t items = kind == 0xD ? count * 2 : count;
  // This also refuses a count whose doubling above would have wrapped, before `items` is used.
  if (kind == 0xD && count > (offsetTable_ - position) / 2) Broken("contents outside the file");
  if (items > (offsetTable_ - position) / unit) Broken("contents outside the file");
  object.count = static_cast<std::size_t>(count);
  object.contents = position;
  // An integer's count is its width in bytes, so a reader knows how much to take.
  if (kind == 0x1) object.count = unit;
  return object;
}

std::uint64_t BinaryPlist::Reference(const Object& container, std::size_t index) const {
  return Number(container.contents + index * referenceSize_, referenceSize_);
}

// Fits only objects counted in bytes; a UTF-16 string counts units of two bytes, and containers
// count entries.
std::string_view BinaryPlist::Bytes(const Object& object) const {
  return bytes_.substr(object.contents, object.count);
}

bool BinaryPlist::StringEquals(const Object& object, std::string_view ascii) const {
  if (object.type == Type::kAsciiString) return Bytes(object) == ascii;
  // Both lengths are in characters here, so a UTF-16 string of another length is refused without
  // reading it.
  if (object.type != Type::kUtf16String || object.count != ascii.size()) return false;
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    if (Number(object.contents + 2 * i, 2) != static_cast<unsigned char>(ascii[i])) return false;
  }
  return true;
}

std::optional<std::string> BinaryPlist::AsciiText(const Object& object) const {
  std::string text;
  if (object.type == Type::kAsciiString) {
    text.assign(Bytes(object));
  } else if (object.type == Type::kUtf16String) {
    for (std::size_t i = 0; i < object.count; ++i) {
      const std::uint64_t unit = Number(object.contents + 2 * i, 2);
      if (unit >= 0x80) return std::nullopt;
      text.push_back(static_cast<char>(unit));
    }
  } else {
    return std::nullopt;
  }
  // The ASCII type in the marker does not prove that the bytes are ASCII, so they are checked too.
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  return text;
}

std::optional<std::uint64_t> BinaryPlist::Find(const Object& dictionary,
                                               std::string_view key) const {
  if (dictionary.type != Type::kDictionary) return std::nullopt;
  for (std::size_t i = 0; i < dictionary.count; ++i) {
    const std::uint64_t keyNumber = Reference(dictionary, i);
    // Keys are only compared, never followed.
    if (StringEquals(At(keyNumber), key)) return Reference(dictionary, dictionary.count + i);
  }
  return std::nullopt;
}

}  // namespace fuzeki
