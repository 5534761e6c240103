// What a line of the page says about the page's encoding, and the conversion
// of a UTF-8 line to the CP932 the rest of the program reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/code_page.h"

namespace fuzeki {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The encodings a page is read in. A page is Undecided until one of its lines
// settles it.
enum class PageEncoding { Undecided, Cp932, Utf8 };

// Whether the line holds a byte >= 0x80.
bool HasNonAscii(std::string_view line);

// The unit CP932 holds for a unit that systems other than Windows write for
// the same character (WAVE DASH U+301C for 〜 U+FF5E, YEN SIGN U+00A5 for the
// backslash byte 5C, ...); every other unit unchanged. A short list of known
// variants, not a code page table.
char16_t Cp932Form(char16_t unit);

// Appends the UTF-8 text `utf8` to `cp932`, converted through `converter`
// (UTF-8 -> UTF-16 -> CP932) with the variants above mapped to their CP932
// forms. A character CP932 cannot hold (an emoji, a Hangul syllable) gives
// one "?" per code point; so does every ill-formed part of the text (the
// longest start of a sequence that cannot go on, or a single stray byte), so
// the converter only ever sees well-formed UTF-8. Never more bytes than
// `utf8` has are appended, and the converter is called on pieces of bounded
// size, so a long line is never held as UTF-16 as a whole.
void AppendUtf8AsCp932(std::string_view utf8, const CodePageConverter& converter,
                       std::string& cp932);

// The same conversion for the lines of one page, at the cost of a table
// look-up per character: what the converter makes of a character is asked
// once, through AppendUtf8AsCp932, and kept for the rest of the page. Its
// results equal AppendUtf8AsCp932's, since the converter turns every unit
// into CP932 on its own.
class Utf8LineConverter {
 public:
  explicit Utf8LineConverter(const CodePageConverter& converter) : converter_(converter) {}

  void Append(std::string_view utf8, std::string& cp932);

  // The CP932 code of `codePoint` (below U+10000, no surrogate) as Append
  // writes it: one byte below 0x100, two bytes above ('?' when CP932 has no
  // form for it).
  std::uint16_t Code(char32_t codePoint);

 private:
  // The CP932 code of the character at the start of `sequence`, asked.
  std::uint16_t Ask(std::string_view sequence) const;
  // Where the code of `codePoint` (below U+10000) is kept.
  std::uint16_t& Form(std::size_t codePoint);

  const CodePageConverter& converter_;
  // For every code point below U+10000, once asked, its CP932 code: a single
  // byte below 0x100, two bytes (the first a lead byte, >= 0x81) above; 0
  // before. In blocks of 256 code points, each made when first needed: a
  // Japanese page needs some ninety.
  std::array<std::unique_ptr<std::uint16_t[]>, 256> forms_;
};

// What one line tells about its page.
enum class LineEvidence {
  // ASCII only: the line reads the same in both encodings.
  None,
  // Not well-formed UTF-8, and CP932 text that reads as Japanese
  // (ReadsAsJapaneseInCp932), while no well-formed part of it reads as
  // Japanese in UTF-8, an ideograph of any kind counting as a kanji: kana in
  // UTF-8 read as CP932 can give kana and full-width signs ("あい", E3 81 82
  // E3 81 84, is "縺ゃ＞"), so a stray byte beside them proves nothing.
  Cp932,
  // Well-formed UTF-8 with a sequence of three or four bytes (every kana and
  // kanji has three) that is either no CP932 text at all (IsCp932Text) or
  // reads as Japanese in UTF-8 (ReadsAsJapanese). Most Japanese text in
  // UTF-8 is no CP932 text: a kana's last byte is a CP932 lead byte that the
  // next character does not complete.
  Utf8,
  // A line that settles nothing. Well-formed UTF-8 of two-byte sequences
  // only (in CP932 the same bytes are half-width katakana, "ﾃｽ" is C3 BD; in
  // UTF-8 Latin, Greek or Cyrillic letters, "Ы" is D0 AB), or CP932 text
  // whose UTF-8 reading is not Japanese (CP932 "閾値" is E8 87 92 6C, in
  // UTF-8 a rare ideograph and "l"). Or not well-formed UTF-8 but no
  // Japanese in CP932 either: a Latin-1 "©" (A9) in a UTF-8 page, which
  // CP932 reads as one half-width katakana; a single kanji or kana; a broken
  // byte beside UTF-8 kana.
  Either,
};

// Whether `line` is made of whole CP932 characters: ASCII, half-width
// katakana (A1-DF), and pairs of a lead byte of a row CP932 fills (81-84,
// 87-9F, E0-EA, ED-EE, FA-FC) and a trail byte (40-7E, 80-FC). Lead bytes of
// the rows left to users (F0-F9) or empty (85, 86, EB, EC, EF) and the bytes
// 80, A0 and FD-FF are no text.
bool IsCp932Text(std::string_view line);

// Whether the character `c` is Japanese in the sense of ReadsAsJapanese: a
// kana (with the prolonged sound mark and the iteration marks), one of the
// CJK symbols and punctuation (U+3000-303F: 、。「」々〆 and the ideographic
// space), the middle dot ・, a full-width form (U+FF01-FF9F), or a common
// kanji: one of JIS level 1 (CP932 889F-9872), as `forms` converts it.
bool IsJapaneseCharacter(char32_t c, Utf8LineConverter& forms);

// Whether the well-formed UTF-8 text `utf8` reads as Japanese: it holds two
// Japanese characters (IsJapaneseCharacter) in a row. CP932 text read as
// UTF-8 gives ideographs and kana one at a time between ASCII letters (the
// trail bytes 40-7E) or runs of characters of other scripts: none of
// Debian's SKK dictionary's 200,000 words in CP932 reads so.
bool ReadsAsJapanese(std::string_view utf8, Utf8LineConverter& forms);

// Whether the two-byte CP932 character `code` (lead byte << 8 | trail byte)
// is one that IsJapaneseCharacter takes, by the code CP932 gives it.
bool IsJapaneseCp932Character(std::uint16_t code);

// Whether the CP932 text `cp932` reads as Japanese: it holds two Japanese
// two-byte characters (IsJapaneseCp932Character) in a row. Half-width
// katakana do not count here: they are the single bytes A1-DF, which are
// Latin-1's signs and capitals too (©, °, À...).
bool ReadsAsJapaneseInCp932(std::string_view cp932);

// One pass over the line from its first byte >= 0x80, and a few more when
// it is not well-formed UTF-8. `forms` tells the common kanji.
LineEvidence WeighLine(std::string_view line, Utf8LineConverter& forms);

}  // namespace fuzeki
