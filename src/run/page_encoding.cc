#include "run/page_encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace fuzeki {

namespace {

// The converter gets at most this many bytes at a time.
constexpr std::size_t kPieceBytes = 64 * 1024;

struct Sequence {
  std::size_t length;  // bytes of the sequence, or of the ill-formed part
  bool wellFormed;
};

// The UTF-8 sequence that starts at `at` (the well-formed byte sequences of
// the Unicode standard: no overlong forms, no surrogates, nothing above
// U+10FFFF). An ill-formed one reports the longest start of a sequence it
// has, at least one byte, so that a text with a broken character goes on
// right after it.
Sequence SequenceAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {1, true};
  std::size_t trailing;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return {1, false};
  }
  for (std::size_t n = 1; n <= trailing; ++n) {
    if (at + n >= text.size()) return {n, false};
    const auto byte = static_cast<unsigned char>(text[at + n]);
    if (byte < low || byte > high) return {n, false};
    low = 0x80;
    high = 0xBF;
  }
  return {trailing + 1, true};
}

// Where the first byte >= 0x80 is, or the text's size.
std::size_t FirstNonAscii(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & kHighBits) != 0) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Converts one well-formed piece and appends it.
void AppendWellFormed(std::string_view utf8, const CodePageConverter& converter,
                      std::string& cp932) {
  std::u16string units = converter.Utf8ToUtf16(utf8);
  // In place: variants to their CP932 forms, and every pair of surrogates
  // (a character above U+FFFF, none of which CP932 holds) to a single "?",
  // where converting its two units would give two.
  std::size_t out = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      units[out++] = u'?';
      ++i;
    } else {
      units[out++] = Cp932Form(units[i]);
    }
  }
  units.resize(out);
  cp932 += converter.FromUtf16(units);
}

}  // namespace

bool HasNonAscii(std::string_view line) { return FirstNonAscii(line) != line.size(); }

LineEvidence WeighLine(std::string_view line) {
  std::size_t i = FirstNonAscii(line);
  if (i == line.size()) return LineEvidence::None;
  bool longSequence = false;
  while (i < line.size()) {
    const Sequence sequence = SequenceAt(line, i);
    if (!sequence.wellFormed) return LineEvidence::Cp932;
    longSequence = longSequence || sequence.length >= 3;
    i += sequence.length;
  }
  return longSequence ? LineEvidence::Utf8 : LineEvidence::Either;
}

char16_t Cp932Form(char16_t unit) {
  switch (unit) {
    case u'\u00A2':  // CENT SIGN -> FULLWIDTH CENT SIGN (81 91)
      return u'\uFFE0';
    case u'\u00A3':  // POUND SIGN -> FULLWIDTH POUND SIGN (81 92)
      return u'\uFFE1';
    case u'\u00A5':  // YEN SIGN, the JIS Roman form of 5C -> 5C
      return u'\\';
    case u'\u00A6':  // BROKEN BAR -> FULLWIDTH BROKEN BAR (FA 55)
      return u'\uFFE4';
    case u'\u00AC':  // NOT SIGN -> FULLWIDTH NOT SIGN (81 CA)
      return u'\uFFE2';
    case u'\u2014':  // EM DASH -> HORIZONTAL BAR (81 5C)
      return u'\u2015';
    case u'\u2016':  // DOUBLE VERTICAL LINE -> PARALLEL TO (81 61)
      return u'\u2225';
    case u'\u203E':  // OVERLINE, the JIS Roman form of 7E -> 7E
      return u'~';
    case u'\u2212':  // MINUS SIGN -> FULLWIDTH HYPHEN-MINUS (81 7C)
      return u'\uFF0D';
    case u'\u301C':  // WAVE DASH -> FULLWIDTH TILDE (81 60)
      return u'\uFF5E';
    default:
      return unit;
  }
}

void AppendUtf8AsCp932(std::string_view utf8, const CodePageConverter& converter,
                       std::string& cp932) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    // The well-formed run from i, cut at a character boundary after at most
    // kPieceBytes, then the ill-formed part that ended it, if any.
    std::size_t end = i;
    std::size_t illFormed = 0;
    while (end < utf8.size() && end - i < kPieceBytes) {
      const Sequence sequence = SequenceAt(utf8, end);
      if (!sequence.wellFormed) {
        illFormed = sequence.length;
        break;
      }
      end += sequence.length;
    }
    if (end > i) AppendWellFormed(utf8.substr(i, end - i), converter, cp932);
    if (illFormed != 0) cp932 += '?';
    i = end + illFormed;
  }
}

}  // namespace fuzeki
