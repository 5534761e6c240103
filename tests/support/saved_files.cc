/*
 * Wraps a page in the two kinds of container a browser may save it to: a MIME message and a binary
 * property list. SingleFileSave encodes the page for transfer and has MimeMessage put it beside a
 * small image part. WebArchive adds objects to a PlistWriter, whose adding methods return the
 * object's number for containers to refer to, and Build then lays them out in that order. An
 * object's number must therefore be known before a container refers to it; Reserve gives one out
 * ahead of its content.
 */
#include "support/saved_files.h"

#include <algorithm>

namespace fuzeki::testing {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// 0x1234 in two bytes gives 12 34. Higher bytes that don't fit are dropped without notice, and
// `width` must be at most 8, or the shift would exceed the value's 64 bits.
std::string BigEndian(std::uint64_t value, std::size_t width) {
  std::string bytes(width, '\0');
  for (std::size_t i = 0; i < width; ++i) {
    bytes[width - 1 - i] = static_cast<char>(value >> (8 * i) & 0xFF);
  }
  return bytes;
}

}  // namespace

std::string QuotedPrintable(std::string_view bytes, std::size_t width) {
  std::string out;
  std::size_t column = 0;
  // Pieces are never split, so "=3D" stays on one line. One column is kept for the "=" of the soft
  // break: with a width of 76, three characters still fit at column 72 but not at 73.
  const auto put = [&](std::string_view piece) {
    if (column + piece.size() > width - 1) {
      out += "=\r\n";
      column = 0;
    }
    out += piece;
    column += piece.size();
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // A lone LF becomes CR LF as well. A lone CR is no line end here and comes out as =0D.
    if (c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
      if (c == '\r') ++i;
      out += "\r\n";
      column = 0;
      continue;
    }
    // A space at the end of a line is written =20, because mail transport may strip trailing
    // blanks.
    const bool blankAtEnd = (c == ' ' || c == '\t') &&
                            (i + 1 == bytes.size() || bytes[i + 1] == '\r' || bytes[i + 1] == '\n');
    if (c == '=' || c < 0x20 || c >= 0x7F || blankAtEnd) {
      const char encoded[] = {'=', kHex[c >> 4], kHex[c & 0xF]};
      put(std::string_view(encoded, 3));
    } else {
      put(std::string_view(bytes.data() + i, 1));
    }
  }
  return out;
}

// Missing bytes of the last group count as zero, and n bytes give n + 1 characters before the
// padding: "A" becomes "QQ==". `width` must not be 0, or the line loop would never advance.
std::string Base64(std::string_view bytes, std::size_t width) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = 0;
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    for (std::size_t j = 0; j < 3; ++j) {
      group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    for (std::size_t j = 0; j < 4; ++j) {
      text += j <= n ? kAlphabet[group >> (18 - 6 * j) & 0x3F] : '=';
    }
  }
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += width) out += text.substr(i, width) + "\r\n";
  return out;
}

std::string MimeMessage(const std::vector<std::string>& head, std::string_view boundary,
                        const std::vector<MimePart>& parts) {
  std::string message;
  for (const std::string& line : head) message += line + "\r\n";
  message += "\r\nThis is a multi-part message in MIME format.\r\n\r\n";
  for (const MimePart& part : parts) {
    message += "--" + std::string(boundary) + "\r\n";
    for (const std::string& line : part.headers) message += line + "\r\n";
    message += "\r\n" + part.body;
    // A boundary must begin a line. An empty body needs nothing added, since the blank line after
    // the headers already ends in CR LF.
    if (!message.ends_with("\r\n")) message += "\r\n";
  }
  message += "--" + std::string(boundary) + "--\r\n";
  return message;
}

// A transfer encoding other than the two named leaves the page bytes as they are, but its name
// still goes into the header. An empty `charset` leaves that parameter out.
std::string SingleFileSave(std::string_view page, std::string_view transferEncoding,
                           std::string_view charset) {
  std::string body;
  if (transferEncoding == "quoted-printable") {
    body = QuotedPrintable(page);
  } else if (transferEncoding == "base64") {
    body = Base64(page);
  } else {
    body = page;
  }
  std::string type = "Content-Type: text/html";
  if (!charset.empty()) type += "; charset=\"" + std::string(charset) + "\"";
  const std::string boundary(kSingleFileBoundary);
  return MimeMessage(
      {"From: <Saved by Windows Internet Explorer 11>", "Subject: game",
       "Date: Sun, 3 Jan 2027 12:00:00 +0900", "MIME-Version: 1.0",
       "Content-Type: multipart/related;", "\ttype=\"text/html\";",
       "\tboundary=\"" + boundary + "\"", "X-MimeOLE: Produced By Microsoft MimeOLE"},
      boundary,
      {{{type, "Content-Transfer-Encoding: " + std::string(transferEncoding),
         "Content-Location: https://example.invalid/game.html"},
        body},
       {{"Content-Type: image/png", "Content-Transfer-Encoding: base64",
         "Content-Location: https://example.invalid/board.png"},
        Base64("\x89PNG\r\n\x1A\n")}});
}

// `referenceSize` must stay the same from the first container to Build, which records it once for
// the whole file.
std::string PlistWriter::Reference(std::size_t number) const {
  return BigEndian(number, referenceSize);
}

// Counts up to 14 share the marker byte; larger ones follow as an integer of 1, 2, 4 or 8 bytes.
// For kind 5, a count of 5 gives 55 and 300 gives 5F 11 01 2C.
std::string PlistWriter::Counted(unsigned kind, std::size_t count) const {
  if (count < 15) return std::string(1, static_cast<char>(kind << 4 | count));
  std::string marker(1, static_cast<char>(kind << 4 | 0xF));
  const unsigned power = count <= 0xFF ? 0 : count <= 0xFFFF ? 1 : count <= 0xFFFFFFFF ? 2 : 3;
  marker += static_cast<char>(0x10 | power);
  return marker + BigEndian(count, std::size_t{1} << power);
}

std::size_t PlistWriter::Ascii(std::string_view text) {
  objects_.push_back(Counted(0x5, text.size()) + std::string(text));
  return objects_.size() - 1;
}

// The count is in 16-bit units, not bytes, so a surrogate pair counts as two.
std::size_t PlistWriter::Utf16(std::u16string_view text) {
  std::string encoded = Counted(0x6, text.size());
  for (const char16_t unit : text) encoded += BigEndian(unit, 2);
  objects_.push_back(encoded);
  return objects_.size() - 1;
}

// A nonzero `sizeWidth` forces a longer size than needed: 3 bytes with width 4 start 4F 12 00 00
// 00 03. It must be 1, 2, 4 or 8 to agree with the marker.
std::size_t PlistWriter::Data(std::string_view bytes, std::size_t sizeWidth) {
  std::string encoded;
  if (sizeWidth == 0) {
    encoded = Counted(0x4, bytes.size());
  } else {
    const unsigned power = sizeWidth == 1 ? 0 : sizeWidth == 2 ? 1 : sizeWidth == 4 ? 2 : 3;
    encoded = std::string("\x4F", 1) + static_cast<char>(0x10 | power) +
              BigEndian(bytes.size(), sizeWidth);
  }
  objects_.push_back(encoded + std::string(bytes));
  return objects_.size() - 1;
}

std::size_t PlistWriter::Integer(std::int64_t value) {
  objects_.push_back(std::string("\x13", 1) + BigEndian(static_cast<std::uint64_t>(value), 8));
  return objects_.size() - 1;
}

std::size_t PlistWriter::Array(const std::vector<std::size_t>& items) {
  std::string encoded = Counted(0xA, items.size());
  for (const std::size_t item : items) encoded += Reference(item);
  objects_.push_back(encoded);
  return objects_.size() - 1;
}

// The format wants all key references before the values: pairs (1,2) and (3,4) give D2 01 03 02 04
// with one-byte references.
std::size_t PlistWriter::Dictionary(
    const std::vector<std::pair<std::size_t, std::size_t>>& entries) {
  std::string encoded = Counted(0xD, entries.size());
  for (const auto& entry : entries) encoded += Reference(entry.first);
  for (const auto& entry : entries) encoded += Reference(entry.second);
  objects_.push_back(encoded);
  return objects_.size() - 1;
}

// The slot must be filled by Set before Build, or the object has no bytes and shares its offset
// with whatever follows.
std::size_t PlistWriter::Reserve() {
  objects_.emplace_back();
  return objects_.size() - 1;
}

// `encoded` is the complete object, marker included, and `number` must be one already given out.
void PlistWriter::Set(std::size_t number, std::string encoded) {
  objects_[number] = std::move(encoded);
}

// Offsets count from the start of the file, so the first object is at 8, after the header.
// `offsetSize` must be wide enough for the last object's offset. The trailer is 32 bytes and ends
// with the object count, the top object and the table's offset.
std::string PlistWriter::Build(std::size_t top) const {
  std::string file = "bplist00";
  std::string table;
  for (const std::string& object : objects_) {
    table += BigEndian(file.size(), offsetSize);
    file += object;
  }
  const std::size_t tableOffset = file.size();
  file += table;
  file += std::string(6, '\0');
  file += static_cast<char>(offsetSize);
  file += static_cast<char>(referenceSize);
  file += BigEndian(objects_.size(), 8);
  file += BigEndian(top, 8);
  file += BigEndian(tableOffset, 8);
  return file;
}

std::string WebArchive(std::string_view page, std::string_view encodingName, bool mainLast) {
  PlistWriter plist;
  // The top dictionary is the last object when the main resource comes
  // first, and the first when it comes last.
  const std::size_t top = mainLast ? plist.Reserve() : 0;
  std::size_t main = 0;
  // Objects are numbered when this runs, so the place of the call decides whether the page comes
  // before or after the image.
  const auto writeMain = [&] {
    std::vector<std::pair<std::size_t, std::size_t>> entries = {
        {plist.Ascii("WebResourceData"), plist.Data(page)},
        {plist.Ascii("WebResourceMIMEType"), plist.Ascii("text/html")},
        {plist.Ascii("WebResourceURL"), plist.Ascii("https://example.invalid/game.html")}};
    if (!encodingName.empty()) {
      entries.insert(entries.begin() + 1,
                     {plist.Ascii("WebResourceTextEncodingName"), plist.Ascii(encodingName)});
    }
    main = plist.Dictionary(entries);
  };
  if (!mainLast) writeMain();
  const std::size_t image = plist.Dictionary(
      {{plist.Ascii("WebResourceData"), plist.Data("\x89PNG\r\n\x1A\n")},
       {plist.Ascii("WebResourceMIMEType"), plist.Ascii("image/png")},
       {plist.Ascii("WebResourceURL"), plist.Ascii("https://example.invalid/board.png")}});
  const std::size_t subresources = plist.Array({image});
  if (mainLast) writeMain();
  const std::size_t mainKey = plist.Ascii("WebMainResource");
  const std::size_t subKey = plist.Ascii("WebSubresources");
  const std::size_t topNumber = mainLast ? top : plist.Reserve();
  const auto ref = [&](std::size_t n) { return BigEndian(n, plist.referenceSize); };
  // Encoded by hand, because Dictionary would append a new object instead of filling the reserved
  // one. With the main resource first, no encoding name and one-byte references, this is D2 0F 10
  // 06 0E.
  plist.Set(topNumber, "\xD2" + ref(mainKey) + ref(subKey) + ref(main) + ref(subresources));
  return plist.Build(topNumber);
}

}  // namespace fuzeki::testing
