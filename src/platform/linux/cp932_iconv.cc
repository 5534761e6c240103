#include "platform/linux/cp932_iconv.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>

#include "common/cp932.h"

namespace fuzeki::linux_platform {
namespace {

constexpr const char* kCp932 = "CP932";
// UTF-16 in the byte order of char16_t on this machine.
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr const char* kUtf8 = "UTF-8";

class Iconv {
 public:
  Iconv(const char* to, const char* from) : handle_(iconv_open(to, from)) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
      // The converters are part of glibc; without them nothing can be shown.
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  ~Iconv() { iconv_close(handle_); }

  // Converts `input` completely into `Text` (std::string of bytes, or
  // std::u16string for UTF-16). Where iconv refuses the input (an invalid or
  // unmappable sequence, or an incomplete one at the end), `replacement` is
  // appended and the refused character is skipped: `refused(rest)` says how
  // many bytes it has.
  template <class Text>
  Text Convert(std::string_view input, std::size_t (*refused)(std::string_view rest),
               std::basic_string_view<typename Text::value_type> replacement) {
    using Unit = typename Text::value_type;
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // start from the initial state
    Text output;
    // At most three output bytes per input byte (a half-width katakana in
    // UTF-8); reserving that keeps a large record from being copied as it
    // grows. The scratch buffer stays small: it is flushed whenever full.
    output.reserve(input.size() * 3 / sizeof(Unit) + 16);
    Text buffer(std::min<std::size_t>(input.size() * 4 + 16, 64 * 1024) / sizeof(Unit), Unit{});
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    while (in_left > 0) {
      char* out = reinterpret_cast<char*>(buffer.data());
      std::size_t out_left = buffer.size() * sizeof(Unit);
      const std::size_t result = iconv(handle_, &in, &in_left, &out, &out_left);
      const int error = errno;
      output.append(buffer.data(), buffer.size() - out_left / sizeof(Unit));
      if (result != static_cast<std::size_t>(-1)) continue;
      if (error == E2BIG) {
        continue;  // the buffer was flushed above; go on with the rest
      }
      if (error == EILSEQ || error == EINVAL) {
        output.append(replacement);
        const std::size_t skip = std::min(refused(std::string_view(in, in_left)), in_left);
        in += skip;
        in_left -= skip;
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        continue;
      }
      throw std::runtime_error("iconv failed");
    }
    return output;
  }

 private:
  iconv_t handle_;
};

// A CP932 character iconv refuses: a lead byte with a byte after it that
// may follow a lead byte is one character, whatever the pair means, as the
// system converters of the code page take it; so its second byte (0x5C, say)
// never stands alone as a character of its own. Any other byte is one.
std::size_t RefusedCp932(std::string_view rest) {
  const auto second = rest.size() >= 2 ? static_cast<unsigned char>(rest[1]) : 0;
  const bool pair = IsLeadByte(static_cast<unsigned char>(rest[0])) &&
                    ((second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFC));
  return pair ? 2 : 1;
}

// A UTF-16 unit.
std::size_t RefusedUtf16(std::string_view) { return 2; }

// A byte: the one after a refused UTF-8 byte may start a character of its own.
std::size_t RefusedUtf8(std::string_view) { return 1; }

}  // namespace

std::u16string Cp932ToUtf16(std::string_view cp932) {
  thread_local Iconv converter(kUtf16, kCp932);
  return converter.Convert<std::u16string>(cp932, RefusedCp932, u"\uFFFD");
}

std::string Utf16ToCp932(std::u16string_view utf16) {
  // A surrogate pair is refused as a whole (CP932 has nothing outside the
  // basic plane); skipping one unit then refuses its second half as well, so
  // the pair gives "??" exactly as two separate conversions would.
  thread_local Iconv converter(kCp932, kUtf16);
  const std::string_view bytes(reinterpret_cast<const char*>(utf16.data()),
                               utf16.size() * sizeof(char16_t));
  return converter.Convert<std::string>(bytes, RefusedUtf16, "?");
}

std::string Cp932ToUtf8(std::string_view cp932) {
  thread_local Iconv converter(kUtf8, kCp932);
  return converter.Convert<std::string>(cp932, RefusedCp932, "\xEF\xBF\xBD");
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  thread_local Iconv converter(kUtf16, kUtf8);
  return converter.Convert<std::u16string>(utf8, RefusedUtf8, u"\uFFFD");
}

}  // namespace fuzeki::linux_platform
