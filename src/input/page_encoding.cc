#include "input/page_encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/cp932.h"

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

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Where the first byte >= 0x80 is, or the text's size.
std::size_t FirstNonAscii(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & kHighBits) != 0) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

// The code point of the well-formed sequence `sequence`.
char32_t CodePointOf(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  char32_t c = lead & (0x7F >> sequence.size());
  for (std::size_t n = 1; n < sequence.size(); ++n) {
    c = c << 6 | (static_cast<unsigned char>(sequence[n]) & 0x3F);
  }
  return c;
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

// The characters other than kanji that count as Japanese: kana, the CJK
// symbols and punctuation, the middle dot, the full-width forms.
constexpr bool IsKanaOrSign(char32_t c) {
  return (c >= 0x3000 && c <= 0x303F) ||  // CJK symbols and punctuation
         (c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E ||  // hiragana
         (c >= 0x30A1 && c <= 0x30FE) ||  // katakana, ・, ー, ヽ, ヾ
         (c >= 0xFF01 && c <= 0xFF9F);    // full-width forms, half-width katakana
}

constexpr bool IsIdeograph(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF);
}

// Whether some well-formed part of `line` holds two Japanese characters in
// a row, an ideograph of any kind counting as a kanji; the parts are what
// lies between the ill-formed sequences.
bool Utf8PartsLookJapanese(std::string_view line) {
  bool previous = false;
  for (std::size_t i = FirstNonAscii(line); i < line.size();) {
    const Sequence sequence = SequenceAt(line, i);
    bool current = false;
    if (sequence.wellFormed) {
      const char32_t c = CodePointOf(line.substr(i, sequence.length));
      current = IsKanaOrSign(c) || IsIdeograph(c);
    }
    if (previous && current) return true;
    previous = current;
    i += sequence.length;
  }
  return false;
}

struct Cp932Range {
  std::uint16_t first;
  std::uint16_t last;
};

// The two-byte CP932 characters that IsJapaneseCharacter takes, by the codes
// Windows decodes them from (the tests hold them against the system's own
// CP932 table).
constexpr std::array<Cp932Range, 24> kJapaneseCp932{{
    {0x8140, 0x8149},  // 　、。，．・：；？！
    {0x814D, 0x814D},  // ｀
    {0x814F, 0x814F},  // ＾
    {0x8151, 0x8156},  // ＿ヽヾゝゞ〃
    {0x8158, 0x815B},  // 々〆〇ー
    {0x815E, 0x8160},  // ／＼～
    {0x8162, 0x8162},  // ｜
    {0x8169, 0x817C},  // （）〔〕［］｛｝〈〉《》「」『』【】＋－
    {0x8181, 0x8181},  // ＝
    {0x8183, 0x8184},  // ＜＞
    {0x8190, 0x8190},  // ＄
    {0x8193, 0x8197},  // ％＃＆＊＠
    {0x81A7, 0x81A7},  // 〒
    {0x81AC, 0x81AC},  // 〓
    {0x824F, 0x8258},  // ０-９
    {0x8260, 0x8279},  // Ａ-Ｚ
    {0x8281, 0x829A},  // ａ-ｚ
    {0x829F, 0x82F1},  // ぁ-ん
    {0x8340, 0x837E},  // ァ-ミ
    {0x8380, 0x8396},  // ム-ヶ
    {0x8780, 0x8781},  // 〝〟
    {0x889F, 0x9872},  // the kanji of JIS level 1
    {0xEEFB, 0xEEFC},  // ＇＂ (NEC's selection of IBM's extension)
    {0xFA56, 0xFA57},  // ＇＂ (IBM's extension)
}};

}  // namespace

bool HasNonAscii(std::string_view line) { return FirstNonAscii(line) != line.size(); }

bool IsCp932Text(std::string_view line) {
  for (std::size_t i = FirstNonAscii(line); i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF)) continue;
    const bool filledRow = (byte >= 0x81 && byte <= 0x84) || (byte >= 0x87 && byte <= 0x9F) ||
                           (byte >= 0xE0 && byte <= 0xEA) || byte == 0xED || byte == 0xEE ||
                           (byte >= 0xFA && byte <= 0xFC);
    if (!filledRow || ++i == line.size()) return false;
    const auto trail = static_cast<unsigned char>(line[i]);
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return false;
  }
  return true;
}

bool IsJapaneseCharacter(char32_t c, Utf8LineConverter& forms) {
  if (IsKanaOrSign(c)) return true;
  if (c < 0x4E00 || c > 0x9FFF) return false;
  const std::uint16_t code = forms.Code(c);
  return code >= 0x889F && code <= 0x9872;  // JIS level 1
}

bool ReadsAsJapanese(std::string_view utf8, Utf8LineConverter& forms) {
  bool previous = false;
  for (std::size_t i = FirstNonAscii(utf8); i < utf8.size();) {
    const Sequence sequence = SequenceAt(utf8, i);
    if (!sequence.wellFormed) return false;
    const bool current = IsJapaneseCharacter(CodePointOf(utf8.substr(i, sequence.length)), forms);
    if (previous && current) return true;
    previous = current;
    i += sequence.length;
  }
  return false;
}

bool IsJapaneseCp932Character(std::uint16_t code) {
  return std::any_of(kJapaneseCp932.begin(), kJapaneseCp932.end(), [code](const Cp932Range& range) {
    return code >= range.first && code <= range.last;
  });
}

bool ReadsAsJapaneseInCp932(std::string_view cp932) {
  bool previous = false;
  for (std::size_t i = FirstNonAscii(cp932); i < cp932.size(); ++i) {
    const auto byte = static_cast<unsigned char>(cp932[i]);
    bool current = false;
    if (IsLeadByte(byte) && i + 1 < cp932.size()) {
      const auto trail = static_cast<unsigned char>(cp932[++i]);
      current = IsJapaneseCp932Character(static_cast<std::uint16_t>(byte << 8 | trail));
    }
    if (previous && current) return true;
    previous = current;
  }
  return false;
}

LineEvidence WeighLine(std::string_view line, Utf8LineConverter& forms) {
  std::size_t i = FirstNonAscii(line);
  if (i == line.size()) return LineEvidence::None;
  bool longSequence = false;
  while (i < line.size()) {
    const Sequence sequence = SequenceAt(line, i);
    if (!sequence.wellFormed) {
      return IsCp932Text(line) && ReadsAsJapaneseInCp932(line) && !Utf8PartsLookJapanese(line)
                 ? LineEvidence::Cp932
                 : LineEvidence::Either;
    }
    longSequence = longSequence || sequence.length >= 3;
    i += sequence.length;
  }
  if (!longSequence) return LineEvidence::Either;
  return !IsCp932Text(line) || ReadsAsJapanese(line, forms) ? LineEvidence::Utf8
                                                            : LineEvidence::Either;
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

std::uint16_t Utf8LineConverter::Ask(std::string_view sequence) const {
  std::string bytes;
  AppendUtf8AsCp932(sequence, converter_, bytes);
  const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() == 2) return static_cast<std::uint16_t>(byte(0) << 8 | byte(1));
  if (bytes.size() == 1) return byte(0);
  return '?';  // no CP932 character
}

std::uint16_t Utf8LineConverter::Code(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<std::uint16_t>(codePoint);
  std::uint16_t& form = Form(codePoint);
  if (form == 0) {
    char sequence[3];
    std::size_t length = 2;
    if (codePoint < 0x800) {
      sequence[0] = static_cast<char>(0xC0 | codePoint >> 6);
    } else {
      sequence[0] = static_cast<char>(0xE0 | codePoint >> 12);
      sequence[1] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
      length = 3;
    }
    sequence[length - 1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    form = Ask(std::string_view(sequence, length));
  }
  return form;
}

std::uint16_t& Utf8LineConverter::Form(std::size_t codePoint) {
  std::unique_ptr<std::uint16_t[]>& block = forms_[codePoint >> 8];
  if (!block) block = std::make_unique<std::uint16_t[]>(256);  // all 0
  return block[codePoint & 0xFF];
}

void Utf8LineConverter::Append(std::string_view utf8, std::string& cp932) {
  // CP932 never takes more bytes for a character than UTF-8, nor "?" for an
  // ill-formed part: the result fits in as many bytes as `utf8` has.
  const std::size_t start = cp932.size();
  cp932.resize(start + utf8.size());
  char* out = cp932.data() + start;
  const auto* const begin = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = begin + utf8.size();
  const unsigned char* p = begin;
  while (p < end) {
    if (*p < 0x80) {  // ASCII comes through as it is, a word at a time
      for (std::uint64_t word; end - p >= 8; p += 8, out += 8) {
        std::memcpy(&word, p, sizeof word);
        if ((word & kHighBits) != 0) break;
        std::memcpy(out, p, sizeof word);
      }
      while (p < end && *p < 0x80) *out++ = static_cast<char>(*p++);
      continue;
    }
    // Kana and kanji, then two-byte letters, are read here; the rest, and
    // whatever is ill-formed, by SequenceAt.
    std::size_t length = 0;
    std::size_t codePoint = 0;
    if (*p >= 0xE0 && *p <= 0xEF && end - p >= 3 && (p[2] & 0xC0) == 0x80 &&
        p[1] >= (*p == 0xE0 ? 0xA0 : 0x80) && p[1] <= (*p == 0xED ? 0x9F : 0xBF)) {
      length = 3;
      codePoint = (*p & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    } else if (*p >= 0xC2 && *p <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      length = 2;
      codePoint = (*p & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    } else {
      // Ill-formed, or above U+FFFF, where CP932 has nothing.
      *out++ = '?';
      p += SequenceAt(utf8, static_cast<std::size_t>(p - begin)).length;
      continue;
    }
    std::uint16_t& form = Form(codePoint);
    if (form == 0) form = Ask(utf8.substr(static_cast<std::size_t>(p - begin), length));
    if (form > 0xFF) *out++ = static_cast<char>(form >> 8);
    *out++ = static_cast<char>(form & 0xFF);
    p += length;
  }
  cp932.resize(static_cast<std::size_t>(out - cp932.data()));
}

}  // namespace fuzeki
