#include "input/page_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/random.h"

namespace fuzeki {
namespace {

const std::string kUtf8Sente = "\xE5\x85\x88\xE6\x89\x8B";  // 先手

struct EvidenceCase {
  const char* name;
  std::string line;
  // The rows follow one order of decision. No byte above 7F gives None. Bytes that are not
  // well-formed UTF-8 give Cp932. Well-formed UTF-8 gives Utf8 if it is no CP932 text or reads as
  // Japanese, and Either if it is CP932 text too and does not read as Japanese.
  LineEvidence evidence;
};

class WeighLineTest : public ::testing::TestWithParam<EvidenceCase> {};

TEST_P(WeighLineTest, Weighs) {
  // Declared before `forms`, which is built from it, so it is destroyed after it.
  const testing::FakeConverter converter;
  Utf8LineConverter forms(converter);
  EXPECT_EQ(WeighLine(GetParam().line, forms), GetParam().evidence);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WeighLineTest,
    ::testing::Values(
        EvidenceCase{"Empty", "", LineEvidence::None},
        EvidenceCase{"Ascii", " sasite[1]=\"x\";\x1A\x7F", LineEvidence::None},
        EvidenceCase{"LongAsciiThenKana", std::string(40, 'a') + "\xE3\x81\x82",
                     LineEvidence::Utf8},
        EvidenceCase{"Utf8Kanji", "<B>\xE5\x85\x88\xE6\x89\x8B\xEF\xBC\x9A</B>",
                     LineEvidence::Utf8},
        EvidenceCase{"Utf8FourBytes", "\xF0\x9F\x98\x80", LineEvidence::Utf8},
        EvidenceCase{"Utf8TwoAndThreeBytes", "\xD0\xAB \xE3\x81\x82", LineEvidence::Utf8},
        // "ﾃｽ" in CP932, "ý" in UTF-8.
        EvidenceCase{"HalfWidthKatakanaPair", "<p>\xC3\xBD</p>", LineEvidence::Either},
        // "Ы" in UTF-8, "ﾐｫ" in CP932.
        EvidenceCase{"Cyrillic", "<TITLE>\xD0\xAB</TITLE>", LineEvidence::Either},
        // Not UTF-8: CP932 when it reads as Japanese there.
        EvidenceCase{"Cp932Kanji", "<B>\x90\xE6\x8E\xE8\x81\x46</B>", LineEvidence::Cp932},
        EvidenceCase{"Cp932Hiragana", "\x82\xA0\x82\xA2", LineEvidence::Cp932},
        // "縺あい" in CP932: its first three bytes are "あ" in UTF-8, the
        // fourth cannot follow them.
        EvidenceCase{"Cp932ValidUtf8ForAFewBytes", "\xE3\x81\x82\xA0\x82\xA2", LineEvidence::Cp932},
        // "窶や＝縺" in CP932: UTF-8 until its last byte, which cuts a
        // sequence short.
        EvidenceCase{"Cp932ValidUtf8UntilTheLastByte", "\xE2\x80\x82\xE2\x81\x81\xE3\x81",
                     LineEvidence::Cp932},
        // Not UTF-8, and no Japanese in CP932 either: held.
        EvidenceCase{"Latin1CopyrightSign", "<!-- \xA9 2024 -->", LineEvidence::Either},
        EvidenceCase{"Cp932OneKanji", "<p>\x95\xE0</p>", LineEvidence::Either},  // 歩
        EvidenceCase{"Cp932KanaApart", "\x82\xA0 \x82\xA0", LineEvidence::Either},
        // "縺あ": a kanji of JIS level 2 and a kana.
        EvidenceCase{"Cp932RareKanjiAndKana", "\xE3\x81\x82\xA0", LineEvidence::Either},
        // "ﾃｽﾄ": half-width katakana are Latin-1's capitals and signs too.
        EvidenceCase{"Cp932HalfWidthKatakana", "\xC3\xBD\xC4", LineEvidence::Either},
        // "あい" in CP932, then a byte that is no CP932 text.
        EvidenceCase{"Cp932KanaThenNoText", "\x82\xA0\x82\xA2\x80", LineEvidence::Either},
        // "あい" and a Latin-1 "©": in CP932 "縺ゃ＞ｩ", which would read as
        // Japanese, but the UTF-8 kana beside the broken byte say otherwise.
        EvidenceCase{"Utf8KanaAndLatin1Sign", "\xE3\x81\x82\xE3\x81\x84\xA9", LineEvidence::Either},
        // "珈琲 ©", in CP932 "迴育栖 ｩ": UTF-8 kanji of JIS level 2 count too.
        EvidenceCase{"Utf8RareKanjiAndLatin1Sign", "\xE7\x8F\x88\xE7\x90\xB2 \xA9",
                     LineEvidence::Either},
        // A broken sequence of any kind keeps the UTF-8 "先手" beside it from
        // settling the page.
        EvidenceCase{"OverlongSlash", "\xC0\xAF" + kUtf8Sente, LineEvidence::Either},
        EvidenceCase{"OverlongThreeBytes", "\xE0\x80\xAF" + kUtf8Sente, LineEvidence::Either},
        EvidenceCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBF" + kUtf8Sente, LineEvidence::Either},
        EvidenceCase{"Surrogate", "\xED\xA0\x80" + kUtf8Sente, LineEvidence::Either},
        EvidenceCase{"AboveUnicode", "\xF4\x90\x80\x80" + kUtf8Sente, LineEvidence::Either},
        EvidenceCase{"LeadByteF5", "\xF5\x80\x80\x80" + kUtf8Sente, LineEvidence::Either},
        EvidenceCase{"StrayContinuation", kUtf8Sente + "a\x80", LineEvidence::Either},
        EvidenceCase{"TruncatedAtTheEnd", kUtf8Sente + "\xE3\x81", LineEvidence::Either},
        // Valid in both readings: UTF-8 when it reads as Japanese there.
        // "先手" in UTF-8 is E5 85 88 E6 89 8B, in CP932 three kanji.
        EvidenceCase{"Utf8KanjiPairThatIsCp932Too", "<B>\xE5\x85\x88\xE6\x89\x8B</B>",
                     LineEvidence::Utf8},
        EvidenceCase{"Utf8KanaAndKanjiThatIsCp932Too", "\xE3\x82\xBD\xE8\xA1\xA8",
                     LineEvidence::Utf8},  // ソ表
        // One kanji ("歩", in CP932 a kanji and a half-width katakana).
        EvidenceCase{"Utf8LoneKanjiThatIsCp932Too", "<p>\xE6\xAD\xA9</p>", LineEvidence::Either},
        // CP932 "閾値", in UTF-8 an ideograph that is no common kanji and "l".
        EvidenceCase{"Cp932WordThatIsUtf8Too", "<TITLE>\xE8\x87\x92\x6C</TITLE>",
                     LineEvidence::Either},
        // CP932 "齊田", in UTF-8 a Yi syllable and "c".
        EvidenceCase{"Cp932NameThatIsUtf8Too", "\xEA\x8E\x93\x63", LineEvidence::Either},
        // CP932 "縺れ合", in UTF-8 "あ" and a Yi syllable: kana alone is no text.
        EvidenceCase{"Cp932WordWithUtf8Kana", "\xE3\x81\x82\xEA\x8D\x87", LineEvidence::Either}),
    [](const ::testing::TestParamInfo<EvidenceCase>& info) { return info.param.name; });

// Shared by the two yes-or-no tables below; `holds` is the answer expected from the function under
// test.
struct TextCase {
  const char* name;
  std::string text;
  bool holds;
};

// GoogleTest needs names that are unique within a suite and made of letters, digits and
// underscores, so a new row has to keep to that.
std::string TextCaseName(const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; }

class IsCp932TextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(IsCp932TextTest, Tells) { EXPECT_EQ(IsCp932Text(GetParam().text), GetParam().holds); }

// A byte from A1 to DF stands alone; a lead byte needs a trail in 40 to 7E or 80 to FC. The
// trail's range is not enough: 85 40 and EB 40 have a good trail but lie in rows that are refused.
// In "\x90\xE6\x90" the first pair passes and the last 90 has no trail, so the whole text fails.
INSTANTIATE_TEST_SUITE_P(
    Table, IsCp932TextTest,
    ::testing::Values(
        TextCase{"Empty", "", true}, TextCase{"Ascii", "a\x7F", true},
        TextCase{"HalfWidthKatakana", "\xA1\xDF", true},
        TextCase{"KanjiAndSymbols", "\x90\xE6\x81\x46\x87\x54", true},
        TextCase{"LevelTwoAndIbmRows", "\xE0\x40\xEA\xA4\xED\x40\xFC\x4B", true},
        TextCase{"LowestAndHighestTrails", "\x81\x40\x81\x7E\x81\x80\x81\xFC", true},
        TextCase{"LeadAtTheEnd", "\x90\xE6\x90", false},
        TextCase{"TrailBelow40", "\x90\x39", false}, TextCase{"Trail7F", "\x90\x7F", false},
        TextCase{"TrailFD", "\x90\xFD", false}, TextCase{"Byte80", "a\x80", false},
        TextCase{"ByteA0", "\xA0", false}, TextCase{"BytesFDToFF", "\xFD\xFE\xFF", false},
        TextCase{"EmptyRows", "\x85\x40", false}, TextCase{"RowEB", "\xEB\x40", false},
        TextCase{"RowEF", "\xEF\xBC\x9A", false}, TextCase{"UserRows", "\xF0\x9F\x98\x80", false}),
    TextCaseName);

class ReadsAsJapaneseTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadsAsJapaneseTest, Tells) {
  // Whether an ideograph counts as common depends on the code this converter gives for it, so the
  // answers for kanji hold for the fake's small set.
  const testing::FakeConverter converter;
  Utf8LineConverter forms(converter);
  EXPECT_EQ(ReadsAsJapanese(GetParam().text, forms), GetParam().holds);
}

// Each row that holds has two Japanese characters side by side, and no other row does. "x" before
// two hiragana does no harm, but a space between them does. In IllFormed the first kana is whole
// and the second is cut after two bytes, which leaves one.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadsAsJapaneseTest,
    ::testing::Values(TextCase{"Ascii", "ab", false},
                      TextCase{"Hiragana", "x\xE3\x81\x82\xE3\x81\x82", true},
                      TextCase{"KatakanaAndProlongedSound", "\xE3\x82\xBD\xE3\x83\xBC", true},
                      TextCase{"Punctuation", "\xE3\x80\x81\xE3\x80\x82", true},        // 、。
                      TextCase{"IterationMark", "\xE5\x85\x88\xE3\x80\x85", true},      // 先々
                      TextCase{"FullWidthForms", "\xEF\xBC\x97\xEF\xBC\x9A", true},     // ７：
                      TextCase{"HalfWidthKatakana", "\xEF\xBE\x83\xEF\xBD\xBD", true},  // ﾃｽ
                      TextCase{"CommonKanji", "\xE5\x85\x88\xE6\x89\x8B", true},        // 先手
                      TextCase{"KanaAndKanji", "\xE8\xA1\xA8\xE3\x82\xBD", true},       // 表ソ
                      TextCase{"OneKanji", "\xE6\xAD\xA9", false},                      // 歩
                      TextCase{"OneKana", "a\xE3\x81\x82", false},
                      TextCase{"KanaApart", "\xE3\x81\x82 \xE3\x81\x82", false},
                      // An ideograph the converter holds no level 1 code for (the fake
                      // converter knows only a few kanji, all of level 1).
                      TextCase{"KanjiAndRareIdeograph", "\xE5\x85\x88\xE8\x87\x92", false},
                      TextCase{"KanaAndYi", "\xE3\x81\x82\xEA\x8D\x87", false},
                      TextCase{"CyrillicAndKana", "\xD0\xAB\xE3\x81\x82", false},
                      TextCase{"IllFormed", "\xE3\x81\x82\xE3\x81", false}),
    TextCaseName);

class ReadsAsJapaneseInCp932Test : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadsAsJapaneseInCp932Test, Tells) {
  EXPECT_EQ(ReadsAsJapaneseInCp932(GetParam().text), GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadsAsJapaneseInCp932Test,
    ::testing::Values(TextCase{"Ascii", "ab", false},
                      TextCase{"Hiragana", "x\x82\xA0\x82\xF1", true},                  // あん
                      TextCase{"KatakanaAndProlongedSound", "\x83\x5C\x81\x5B", true},  // ソー
                      TextCase{"FirstAndLastKatakana", "\x83\x96\x83\x40", true},       // ヶァ
                      TextCase{"Punctuation", "\x81\x41\x81\x42", true},                // 、。
                      TextCase{"SpaceAndBracket", "\x81\x40\x81\x75", true},            // 　「
                      TextCase{"IterationMark", "\x90\xE6\x81\x58", true},              // 先々
                      TextCase{"FullWidthDigitAndKanji", "\x82\x56\x98\x5A", true},     // ７六
                      TextCase{"LastCommonKanji", "\x98\x72\x88\x9F", true},            // 腕亜
                      TextCase{"OneKanji", "\x95\xE0", false},                          // 歩
                      TextCase{"KanaApart", "\x82\xA0 \x82\xA0", false},
                      TextCase{"LevelTwoKanji", "\xE3\x81\xE3\x81", false},        // 縺縺
                      TextCase{"AfterTheCommonKanji", "\x98\x9F\x90\xE6", false},  // 弌先
                      TextCase{"SignsThatAreNot", "\x81\xA3\x81\xA2", false},      // ▲△
                      TextCase{"HalfWidthKatakana", "\xC3\xBD\xC4\xB1", false},
                      TextCase{"KanaAroundHalfWidth", "\x82\xA0\xC3\x82\xA0", false},
                      TextCase{"GreekAndKana", "\x83\x9F\x82\xA0", false}),  // Αあ
    TextCaseName);

TEST(Cp932FormTest, KnownVariantsMapToTheCharacterCp932Holds) {
  // The first of each pair is the character a UTF-8 page may hold, the second the one that CP932
  // has a code for.
  const std::vector<std::pair<char16_t, char16_t>> variants = {
      {u'\u301C', u'\uFF5E'},  // WAVE DASH -> 〜 (81 60)
      {u'\u2212', u'\uFF0D'},  // MINUS SIGN -> － (81 7C)
      {u'\u2016', u'\u2225'},  // DOUBLE VERTICAL LINE -> ∥ (81 61)
      {u'\u2014', u'\u2015'},  // EM DASH -> ― (81 5C)
      {u'\u00A2', u'\uFFE0'},  // CENT SIGN -> ￠ (81 91)
      {u'\u00A3', u'\uFFE1'},  // POUND SIGN -> ￡ (81 92)
      {u'\u00AC', u'\uFFE2'},  // NOT SIGN -> ￢ (81 CA)
      {u'\u00A6', u'\uFFE4'},  // BROKEN BAR -> ￤ (FA 55)
      {u'\u00A5', u'\\'},      // YEN SIGN -> 5C
      {u'\u203E', u'~'},       // OVERLINE -> 7E
  };
  for (const auto& [variant, form] : variants) {
    // The cast prints the failing unit as a hexadecimal number; a char16_t cannot be streamed as
    // it is in C++20.
    EXPECT_EQ(Cp932Form(variant), form) << std::hex << static_cast<unsigned>(variant);
    // Applying the mapping twice must change nothing: U+301C gives U+FF5E, and U+FF5E gives
    // itself.
    EXPECT_EQ(Cp932Form(form), form) << "a CP932 form is no variant";
  }
  // Units that are no variants come back as they are, even without a CP932 code, as U+00E9:
  // putting "?" in their place is left to the conversion. D83D is half of a surrogate pair,
  // written as a number because a character literal cannot name a surrogate.
  for (const char16_t unit :
       {u'a', u'\\', u'~', u'\u3042', u'\uFF5E', u'\u00E9', char16_t{0xD83D}}) {
    EXPECT_EQ(Cp932Form(unit), unit);
  }
}

struct ConversionCase {
  const char* name;
  // May be ill-formed; broken bytes are part of what the conversion must handle.
  std::string utf8;
  std::string cp932;
};

class AppendUtf8AsCp932Test : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(AppendUtf8AsCp932Test, Converts) {
  const testing::FakeConverter converter;
  // Text already in the output has to survive, since the conversion appends and does not assign.
  std::string out = "kept";
  AppendUtf8AsCp932(GetParam().utf8, converter, out);
  EXPECT_EQ(out, "kept" + GetParam().cp932);
  // The 4 is the length of "kept". The conversion never makes text longer: a three-byte kanji
  // becomes two bytes, a two-byte letter at most two, and an emoji or a broken part a single "?".
  EXPECT_LE(out.size(), 4 + GetParam().utf8.size());
  // The line converter, the first time it sees the characters and again.
  Utf8LineConverter lines(converter);
  for (int time = 0; time < 2; ++time) {
    std::string line = "kept";
    lines.Append(GetParam().utf8, line);
    EXPECT_EQ(line, "kept" + GetParam().cp932) << time;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppendUtf8AsCp932Test,
    ::testing::Values(ConversionCase{"Empty", "", ""},
                      ConversionCase{"AsciiAndEscapesUnchanged", " comment[1]=\"a\\n\\\\\\\"\\t\";",
                                     " comment[1]=\"a\\n\\\\\\\"\\t\";"},
                      ConversionCase{"Kanji", "\xE5\x85\x88\xE6\x89\x8B\xEF\xBC\x9A",
                                     "\x90\xE6\x8E\xE8\x81\x46"},
                      ConversionCase{"SecondByte5C", "\xE8\xA1\xA8\\n", "\x95\x5C\\n"},
                      ConversionCase{"HalfWidthKatakanaAndCyrillic",
                                     "\xEF\xBE\x83\xEF\xBD\xBD\xD0\xAB", "\xC3\xBD\x84\x5C"},
                      ConversionCase{"WaveDash",
                                     "1\xE3\x80\x9C"
                                     "2",
                                     "1\x81\x60"
                                     "2"},
                      ConversionCase{"FullWidthTildeItself", "\xEF\xBD\x9E", "\x81\x60"},
                      ConversionCase{"MinusDoubleBarEmDash", "\xE2\x88\x92\xE2\x80\x96\xE2\x80\x94",
                                     "\x81\x7C\x81\x61\x81\x5C"},
                      ConversionCase{"CentPoundNotBrokenBar", "\xC2\xA2\xC2\xA3\xC2\xAC\xC2\xA6",
                                     "\x81\x91\x81\x92\x81\xCA\xFA\x55"},
                      // A yen sign stands for the backslash byte: "¥n" is a line break.
                      ConversionCase{"YenSignAndOverline", "a\xC2\xA5n\xE2\x80\xBE", "a\\n~"},
                      ConversionCase{"EmojiIsOneQuestionMark", "a\xF0\x9F\x98\x80z", "a?z"},
                      ConversionCase{"TwoEmoji", "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89", "??"},
                      ConversionCase{"NoCp932FormInTheBasicPlane", "\xC4\x80\xEA\xB0\x80", "??"},
                      ConversionCase{"ByteOrderMarkInsideIsNoCharacter", "a\xEF\xBB\xBF", "a?"},
                      ConversionCase{"StrayContinuationBytes",
                                     "a\x80\xBF"
                                     "b",
                                     "a??b"},
                      ConversionCase{"TruncatedSequenceIsOnePart", "\xE3\x81z\xE3\x81", "?z?"},
                      ConversionCase{"TruncatedFourBytes", "\xF0\x9F\x98z", "?z"},
                      ConversionCase{"OverlongIsByteByByte", "\xC0\xAF", "??"},
                      ConversionCase{"SurrogateIsByteByByte", "\xED\xA0\x80", "???"},
                      ConversionCase{"AboveUnicode", "\xF4\x90\x80\x80", "????"},
                      // CP932 bytes in a UTF-8 page: each broken part is one "?".
                      ConversionCase{"Cp932Text", "\x90\xE6\x8E\xE8\x81\x46", "???F"},
                      ConversionCase{"GoesOnAfterIllFormed", "\xFF\xE5\x85\x88", "?\x90\xE6"}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

// Records what the converter is handed.
class SpyConverter : public testing::FakeConverter {
 public:
  std::u16string Utf8ToUtf16(std::string_view utf8) const override {
    // Copied into a string, because the view is not known to be valid after the call.
    pieces.emplace_back(utf8);
    return FakeConverter::Utf8ToUtf16(utf8);
  }
  // Mutable because the overridden method is const and the test holds a const converter.
  mutable std::vector<std::string> pieces;
};

TEST(AppendUtf8AsCp932Test, ConverterSeesOnlyWellFormedPiecesOfBoundedSize) {
  // Pieces are cut at character boundaries: an emoji where the first piece
  // reaches its size is still one "?", and every kanji comes back whole.
  std::string utf8 = std::string(64 * 1024 - 2, 'a') + "\xF0\x9F\x98\x80";
  // The emoji takes bytes 65534 to 65537, so a cut at exactly 65536 would split it and give more
  // than one "?".
  std::string expected = std::string(64 * 1024 - 2, 'a') + "?";
  for (int i = 0; i < 70000; ++i) {
    // A round of 999 kanji and one emoji is 3001 bytes, which is no multiple of 3, so later cuts
    // do not keep meeting the kanji at the same byte.
    utf8 += i % 1000 == 999 ? "\xF0\x9F\x98\x80" : "\xE8\xA1\xA8";
    expected += i % 1000 == 999 ? "?" : "\x95\x5C";
  }
  // The stray byte must become "?" without reaching the converter, and the kanji after it must
  // still be converted.
  utf8 += "\x80\xE8\xA1\xA8";
  expected += "?\x95\x5C";
  const SpyConverter converter;
  std::string out;
  AppendUtf8AsCp932(utf8, converter, out);
  EXPECT_EQ(out, expected);
  // At least four pieces show that the text was really cut. With none recorded, the loop below
  // would check nothing, hence the assertion that stops the test.
  ASSERT_GT(converter.pieces.size(), 3u);
  Utf8LineConverter forms(converter);
  for (const std::string& piece : converter.pieces) {
    EXPECT_NE(WeighLine(piece, forms), LineEvidence::Cp932);
    // A character of four bytes that begins on the last byte within 64 KiB ends three bytes past
    // it, so the bound allows 3 more.
    EXPECT_LE(piece.size(), 64u * 1024 + 3);
  }
}

// Lines of text of every kind, broken sequences included, give what the
// plain conversion gives, through one line converter that keeps what it
// asked.
TEST(Utf8LineConverterTest, EqualsThePlainConversion) {
  // Broken fragments can also complete each other: "\xE3\x81" followed by "\x80" is a well-formed
  // sequence for U+3040, while before "a" it is one broken part.
  static const std::vector<std::string> pieces = {"a",
                                                  " sasite[",
                                                  "\\n",
                                                  "\xE8\xA1\xA8",
                                                  "\xE3\x80\x9C",
                                                  "\xC2\xA5",
                                                  "\xD0\xAB",
                                                  "\xEF\xBE\x83",
                                                  "\xF0\x9F\x98\x80",
                                                  "\xEA\xB0\x80",
                                                  "\x80",
                                                  "\xE3\x81",
                                                  "\xC0",
                                                  "\xED\xA0\x80",
                                                  "\xF4\x90",
                                                  "\xEF\xBB\xBF",
                                                  std::string(9, 'x'),
                                                  "\xE5\x85\x88"};
  const testing::FakeConverter converter;
  // Stays outside the loop so that what it kept from earlier lines is used for later ones; a new
  // one per line would test only first sights.
  Utf8LineConverter lines(converter);
  testing::Random random(12345);
  for (int line = 0; line < 2000; ++line) {
    std::string utf8;
    // Lines have 0 to 39 pieces, and each length comes up 50 times in the 2000 lines, the empty
    // line included.
    for (int piece = line % 40; piece > 0; --piece) utf8 += pieces[random.Below(pieces.size())];
    std::string plain;
    AppendUtf8AsCp932(utf8, converter, plain);
    std::string fast;
    lines.Append(utf8, fast);
    // Stops at the first difference and prints the input with its unprintable bytes escaped.
    ASSERT_EQ(fast, plain) << ::testing::PrintToString(utf8);
  }
}

TEST(HasNonAsciiTest, FindsAHighByteAnywhere) {
  EXPECT_FALSE(HasNonAscii(""));
  // 7F is the highest ASCII byte and must not count.
  EXPECT_FALSE(HasNonAscii(std::string(100, '\x7F')));
  // Moves the one high byte through each position, first and last included. As 20 is no multiple
  // of 8, a scan by eight-byte words would also have its remainder tested.
  for (std::size_t at = 0; at < 20; ++at) {
    std::string line(20, 'a');
    // 80 is the lowest byte that counts; where char is signed it is negative, so a plain
    // comparison with 7F would miss it.
    line[at] = '\x80';
    EXPECT_TRUE(HasNonAscii(line)) << at;
  }
}

}  // namespace
}  // namespace fuzeki
