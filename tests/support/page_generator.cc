/*
 * Plays out random games and writes them, with comments and filler lines, as the CP932 bytes of a
 * game page. GeneratePage picks a recipe by shape; WriteGame takes positions and moves from a
 * GameWriter, and PageWriter appends them to the page it refers to. The games draw on a random
 * generator of their own, apart from the one for comments, filler and game lengths. WriteGame
 * takes the entry number by reference, so numbering runs on from game to game, and the GameWriter
 * keeps its board between calls.
 */
#include "support/page_generator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "common/position.h"
#include "support/random.h"

namespace fuzeki::bench {
namespace {

using testing::Random;

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kStartMarker = "\x8A\x4A\x8E\x6E\x94\xD5\x96\xCA";  // 開始盤面
constexpr std::string_view kSenteMark = "\x81\xA3";                            // ▲
constexpr std::string_view kGoteMark = "\x81\xA2";                             // △
// 一 to 九
constexpr std::array<std::string_view, 9> kRankNames = {"\x88\xEA", "\x93\xF1", "\x8E\x4F",
                                                        "\x8E\x6C", "\x8C\xDC", "\x98\x5A",
                                                        "\x8E\xB5", "\x94\xAA", "\x8B\xE3"};
// 歩 香 桂 銀 金 角 飛 玉 by value 1-8, then と 杏 圭 全 (no promoted gold) 馬 龍
// for the promoted ones, value + 8.
constexpr std::array<std::string_view, 16> kPieceNames = {
    "",         "\x95\xE0", "\x8D\x81", "\x8C\x6A", "\x8B\xE2", "\x8B\xE0", "\x8A\x70", "\x94\xF2",
    "\x8B\xCA", "\x82\xC6", "\x88\xC7", "\x8C\x5C", "\x91\x53", "",         "\x94\x6E", "\x97\xB4"};
constexpr std::string_view kDrop = "\x91\xC5";     // 打
constexpr std::string_view kPromote = "\x90\xAC";  // 成

// CP932 has the full-width digits in a row from 0x824F for zero, so 7 gives 82 56. Above 9 the
// result would be no digit.
std::string FullWidthDigit(int digit) {  // １ to ９
  return {'\x82', static_cast<char>(0x4F + digit)};
}

// Double-byte text: hiragana and kanji, some with 0x5C as second byte
// (表 ソ 能), with escapes for line breaks, quotes and backslashes.
std::string CommentText(Random& random, std::size_t length) {
  // These are script escapes, a backslash and a letter, since a real line break would end the
  // entry's line too early.
  static constexpr std::array<std::string_view, 10> kEscapes = {
      "\\n", "\\n", "\\n", "\\\"", "\\\\", "\\t", "\\'", "\\n\\n", "\x95\x5C", "\x83\x5C"};
  std::string text;
  // Whole pieces of one to four bytes are added, so the text never ends inside a character and may
  // run up to three bytes past `length`: 9 of 10 bytes plus a double line break make 13.
  while (text.size() < length) {
    const std::size_t pick = random.Below(20);
    if (pick == 0) {
      text += kEscapes[random.Below(kEscapes.size())];
    } else if (pick < 6) {
      text += static_cast<char>('a' + random.Below(26));
      text += ' ';
    } else if (pick < 12) {
      text += '\x82';
      text += static_cast<char>(0x9F + random.Below(0x52));  // hiragana
    } else {
      text += static_cast<char>(0x89 + random.Below(0x0F));  // kanji
      // The second byte runs from 0x40 to 0xFC without 0x7F, which leaves 0xBC values: 0x3E
      // becomes 0x7E, 0x3F becomes 0x80. None is a quote or a line end, so a character can't close
      // the string.
      const std::size_t trail = random.Below(0xBC);
      text += static_cast<char>(trail < 0x3F ? 0x40 + trail : 0x41 + trail);
    }
  }
  return text;
}

// What the two lines of a move entry hold; `position` is the board after the move.
struct Move {
  std::string text;
  std::string position;
};

// A pseudo-game: pieces move to squares not held by their own side, capture,
// promote now and then and are dropped from the hand. Promoted pieces are
// written as "+|" and their value, the way the page marks them.
class GameWriter {
 public:
  explicit GameWriter(std::uint64_t seed) : random_(seed) { Reset(); }

  // From now on, the empty squares of one position text are written "0" and
  // those of the next one "", by turns; both read as empty.
  void SpellEmptySquaresByTurns() { spellByTurns_ = true; }

  std::string StartPosition() {
    Reset();
    return PositionText();
  }

  // The sign of a board value is its side, so multiplying by `side` makes the mover's own pieces
  // positive. Hands hold positive values for both sides.
  Move Next() {
    const int side = ply_++ % 2 == 0 ? 1 : -1;
    auto& hand = position_.hands[side > 0 ? 0 : 1];
    std::string text(side > 0 ? kSenteMark : kGoteMark);
    int slot = -1;
    // Finds the highest filled slot. Captures fill the lowest empty one, so the hand works as a
    // stack: the piece captured last is dropped first.
    for (int s = Position::kHandSlots - 1; s >= 0 && slot < 0; --s) {
      if (hand[s] != 0) slot = s;
    }
    // Kings don't count, because Pick refuses them.
    bool onBoard = false;
    for (int file = 1; file <= 9; ++file) {
      for (int rank = 1; rank <= 9; ++rank) {
        const std::int32_t v = position_.Cell(file, rank) * side;
        onBoard = onBoard || (v > 0 && v != 8);
      }
    }
    // This recursion ends after one step, as Reset gives the starting side its pieces back. No
    // start entry is written for such a restart.
    if (!onBoard && slot < 0) {  // nothing left to move: the next game starts
      Reset();
      return Next();
    }
    // A side with nothing but its king on the board must drop, or the search for a piece to move
    // would never end. Otherwise a drop comes about 15 times in a hundred.
    if (slot >= 0 && (!onBoard || random_.Chance(15))) {
      const auto [file, rank] = Pick([](std::int32_t v) { return v == 0; });
      const std::int32_t piece = hand[slot];
      hand[slot] = 0;
      position_.Cell(file, rank) = side * piece;
      text += FullWidthDigit(file) + std::string(kRankNames[rank - 1]) +
              std::string(kPieceNames[piece]) + std::string(kDrop);
    } else {
      const auto [fromFile, fromRank] = Pick([side](std::int32_t v) { return v * side > 0; });
      const auto [toFile, toRank] = Pick([side](std::int32_t v) { return v * side <= 0; });
      std::int32_t piece = position_.Cell(fromFile, fromRank) * side;
      const std::int32_t captured = position_.Cell(toFile, toRank) * -side;
      if (captured > 0) {
        for (auto& s : hand) {
          if (s == 0) {
            // A captured piece loses its promotion: 14 goes to the hand as 6.
            s = captured > 8 ? captured - 8 : captured;
            break;
          }
        }
      }
      position_.Cell(fromFile, fromRank) = 0;
      // The name is the one before promotion, so a promoting pawn is written 歩成 and becomes と from
      // its next move on.
      text += FullWidthDigit(toFile) + std::string(kRankNames[toRank - 1]) +
              std::string(kPieceNames[piece]);
      // Values 1 to 7 except 5 can promote, on any rank. So 13 never arises and its name can stay
      // empty.
      if (piece < 8 && piece != 5 && random_.Chance(2)) {
        piece += 8;
        text += kPromote;
      }
      position_.Cell(toFile, toRank) = side * piece;
    }
    return {text, PositionText()};
  }

 private:
  // The constructor calls this too, so Next works without StartPosition. The random generator
  // isn't reset, so a later game doesn't start the same draws again.
  void Reset() {
    position_ = Position{};
    ply_ = 0;
    static constexpr std::array<int, 9> kBackRank = {2, 3, 4, 5, 8, 5, 4, 3, 2};
    for (int file = 1; file <= 9; ++file) {
      position_.Cell(file, 1) = -kBackRank[file - 1];
      position_.Cell(file, 3) = -1;
      position_.Cell(file, 7) = 1;
      position_.Cell(file, 9) = kBackRank[file - 1];
    }
    position_.Cell(8, 2) = -7;
    position_.Cell(2, 2) = -6;
    position_.Cell(2, 8) = 7;
    position_.Cell(8, 8) = 6;
  }

  // Draws squares until one passes, so `accept` must hold for at least one square without a king;
  // otherwise this loops for ever.
  template <typename Accept>
  std::pair<int, int> Pick(Accept accept) {
    for (;;) {
      const int file = static_cast<int>(random_.Below(9)) + 1;
      const int rank = static_cast<int>(random_.Below(9)) + 1;
      const std::int32_t value = position_.Cell(file, rank);
      if (accept(value) && value != 8 && value != -8) {  // kings stay where they are
        return {file, rank};
      }
    }
  }

  // Squares go rank by rank, from file 9 to 1: k = 10 is file 8, rank 2. A promoted 9 is written
  // "+|9|" and -14 "+|-14|", so each promoted piece adds a bar. Empty hand slots stay empty even
  // when empty squares are written "0".
  std::string PositionText() {
    // Flipped before writing, so the first text after SpellEmptySquaresByTurns has the zeros.
    if (spellByTurns_) zeroForEmpty_ = !zeroForEmpty_;
    std::string text = "|";
    for (int k = 0; k < 81; ++k) {
      const std::int32_t value = position_.Cell(9 - k % 9, k / 9 + 1);
      if (value > 8 || value < -8) text += "+|";
      if (value != 0 || zeroForEmpty_) text += std::to_string(value);
      text += '|';
    }
    for (const auto& hand : position_.hands) {
      for (const std::int32_t value : hand) {
        if (value != 0) text += std::to_string(value);
        text += '|';
      }
    }
    return text;
  }

  Random random_;
  Position position_;
  int ply_ = 0;
  bool spellByTurns_ = false;
  bool zeroForEmpty_ = false;  // the last position text wrote its empty squares "0"
};

// Appends to a page it doesn't own, which must outlive it. Texts go in unescaped, so a bare quote
// or line break in one would break its entry.
class PageWriter {
 public:
  explicit PageWriter(GeneratedPage& page) : page_(page) {}

  void Line(std::string_view text) {
    page_.bytes += text;
    page_.bytes += kCrLf;
  }
  void MoveEntry(std::int64_t number, std::string_view move, std::string_view position) {
    const std::string n = std::to_string(number);
    page_.bytes.append(" sasite[").append(n).append("]=\"").append(move).append("\";\r\n");
    page_.bytes.append(" kyokumen[").append(n).append("]=\"").append(position).append("\";\r\n");
  }
  void Comment(std::int64_t number, std::string_view text) {
    page_.bytes.append(" comment[").append(std::to_string(number)).append("]=\"");
    page_.bytes.append(text).append("\";\r\n");
    // Texts are joined without a separator. Filler paragraphs also use CommentText but don't pass
    // through here, so they aren't collected.
    page_.commentTexts += text;
  }
  void Players() {
    Line("<html><head><title>\x8A\xFB\x95\x88</title></head><body>");
    Line("<B>\x90\xE6\x8E\xE8\x81\x46\x8E\x52\x93\x63\x81\x40\x91\xBE\x98\x59</B><BR>");
    Line("<B>\x8C\xE3\x8E\xE8\x81\x46\x8D\xB2\x93\xA1\x81\x40\x95\x5C\x8E\x9F</B><BR>");
  }
  std::size_t Size() const { return page_.bytes.size(); }

 private:
  GeneratedPage& page_;
};

// Neither a move entry nor a comment line: markup and script of a page.
std::string OtherLine(Random& random) {
  switch (random.Below(4)) {
    case 0:
      return "<tr><td class=\"te\">" + std::to_string(random.Below(300)) +
             "</td><td>\x81\xA3\x82\x56\x98\x5A\x95\xE0</td><td>00:" +
             std::to_string(10 + random.Below(50)) + "</td></tr>";
    case 1:
      return "  var kifu_" + std::to_string(random.Below(1000)) +
             " = new Array(); // \x8A\xFB\x95\x88\x83\x66\x81\x5B\x83\x5E";
    case 2:
      return "<p>" + CommentText(random, 60 + random.Below(120)) + "</p>";
    default:
      return "<div style=\"margin:0 auto; width:640px\"><a href=\"kifu" +
             std::to_string(random.Below(100000)) + ".html\">\x8E\x9F\x82\xD6</a></div>";
  }
}

// One game: a start-marker entry, then `moves` moves, with a comment in front
// of a move now and then (`commentPercent`), `commentLength` bytes long.
void WriteGame(PageWriter& writer, GameWriter& game, Random& random, int moves,
               unsigned commentPercent, std::size_t commentLength, std::int64_t& number) {
  writer.MoveEntry(0, kStartMarker, game.StartPosition());
  for (int i = 0; i < moves; ++i) {
    const Move move = game.Next();
    ++number;
    // With `commentPercent` 0 the second half isn't reached, so a `commentLength` of 0 never gets
    // to Below, where it would divide by zero.
    if (commentPercent > 0 && random.Chance(commentPercent)) {
      // A `commentLength` of 400 asks for 200 to 599 bytes.
      writer.Comment(number, CommentText(random, commentLength / 2 + random.Below(commentLength)));
    }
    writer.MoveEntry(number, move.text, move.position);
  }
}

}  // namespace

// make_page.cc compares its first argument with these names, so renaming one changes its command
// line.
std::string_view ShapeName(Shape shape) {
  switch (shape) {
    case Shape::Mixed:
      return "mixed";
    case Shape::PositionHeavy:
      return "positions";
    case Shape::MixedEmpty:
      return "mixed_empty";
    case Shape::OtherLines:
      return "other_lines";
    case Shape::CommentHeavy:
      return "comments";
    case Shape::OneLongLine:
      return "one_long_line";
    case Shape::PlusBarLine:
      return "plus_bar_line";
    case Shape::CommentLines:
      return "comment_lines";
    case Shape::Moves:
      return "moves";
  }
  return "?";
}

GeneratedPage GeneratePage(Shape shape, std::size_t scale) {
  GeneratedPage page;
  PageWriter writer(page);
  // With fixed seeds, the same shape and scale give the same page again.
  Random random(20240607);
  GameWriter game(7);
  std::int64_t number = 0;
  page.bytes.reserve(shape == Shape::PlusBarLine ? 2 * scale + 4096 : scale + (1 << 20));

  switch (shape) {
    case Shape::Mixed:
      writer.Players();
      while (writer.Size() < scale) {
        for (int i = 0; i < 30; ++i) writer.Line(OtherLine(random));
        WriteGame(writer, game, random, 120 + static_cast<int>(random.Below(160)), 30, 400, number);
      }
      break;
    case Shape::PositionHeavy:
    case Shape::MixedEmpty:
      if (shape == Shape::MixedEmpty) game.SpellEmptySquaresByTurns();
      while (writer.Size() < scale) {
        WriteGame(writer, game, random, 120 + static_cast<int>(random.Below(160)), 0, 0, number);
      }
      break;
    case Shape::OtherLines:
      writer.Players();
      while (writer.Size() < scale) writer.Line(OtherLine(random));
      WriteGame(writer, game, random, 3, 0, 0, number);
      break;
    case Shape::CommentHeavy:
      writer.Players();
      while (writer.Size() < scale) {
        ++number;
        writer.Comment(number, CommentText(random, 1000 + random.Below(2000)));
        // Comments 10, 20 and 30 are followed by move entries 1, 2 and 3. This shape writes no
        // start entry.
        if (number % 10 == 0) {
          const Move move = game.Next();
          writer.MoveEntry(number / 10, move.text, move.position);
        }
      }
      break;
    case Shape::OneLongLine: {
      std::string line;
      while (line.size() < scale) line += OtherLine(random);
      writer.Line(line);
      WriteGame(writer, game, random, 3, 0, 0, number);
      break;
    }
    case Shape::PlusBarLine: {
      writer.Players();
      writer.MoveEntry(0, kStartMarker, game.StartPosition());
      const Move move = game.Next();
      std::string position = "|";
      for (std::size_t i = 0; i < scale; ++i) position += "+|";
      // The opening bar of the real text is dropped, as `position` has its own: a `scale` of 2
      // gives "|+|+|" and then the first field.
      position += move.position.substr(1);
      writer.MoveEntry(1, move.text, position);
      break;
    }
    case Shape::CommentLines:
      writer.Players();
      for (std::size_t i = 1; i <= scale; ++i) {
        // `number` isn't advanced here, so the game that follows has moves 1 to 3 whatever the
        // scale.
        writer.Comment(static_cast<std::int64_t>(i), CommentText(random, 20 + random.Below(40)));
      }
      WriteGame(writer, game, random, 3, 0, 0, number);
      break;
    case Shape::Moves:
      writer.Players();
      while (number < static_cast<std::int64_t>(scale)) {
        // The last game is cut short so that exactly `scale` moves are numbered: 400 gives games
        // of 150, 150 and 100. Start entries come on top.
        const int moves = static_cast<int>(
            std::min<std::int64_t>(150, static_cast<std::int64_t>(scale) - number));
        WriteGame(writer, game, random, moves, 0, 0, number);
      }
      break;
  }
  writer.Line("</body></html>");
  return page;
}

}  // namespace fuzeki::bench
