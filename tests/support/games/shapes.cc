/*
 * Builds synthetic pages of game records in memory, each shape with its own mix of move entries,
 * comments and other lines. GeneratePage drives the helpers: GameWriter supplies move and position
 * texts from random games, CommentText and OtherLine supply filler, and PageWriter appends the
 * result to the page. GameWriter has a random player of its own, so drawing filler does not change
 * which moves that player picks. Once its Next returns nothing, StartPosition has to be called
 * before it can go on.
 */
#include "support/games/shapes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "support/games/move_texts.h"
#include "support/games/page.h"
#include "support/games/play.h"
#include "support/random.h"

namespace fuzeki::bench {
namespace {

using testing::Random;

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kStartMarker = "\x8A\x4A\x8E\x6E\x94\xD5\x96\xCA";  // 開始盤面

// Double-byte text: hiragana and kanji, some with 0x5C as second byte
// (表 ソ 能), with escapes for line breaks, quotes and backslashes.
std::string CommentText(Random& random, std::size_t length) {
  static constexpr std::array<std::string_view, 10> kEscapes = {
      "\\n", "\\n", "\\n", "\\\"", "\\\\", "\\t", "\\'", "\\n\\n", "\x95\x5C", "\x83\x5C"};
  std::string text;
  // `length` is a lower bound: no piece is cut, and as the longest has four bytes, the text can
  // run over by up to three.
  while (text.size() < length) {
    // Of the twenty values, one gives an escape, five a letter and a space, six a hiragana and
    // eight a kanji.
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
      // Shift_JIS has no second byte 0x7F, so the upper part is moved up by one: 0x3E gives 0x7E,
      // and 0x3F gives 0x80. The range takes in 0x5C, so these characters can end in a backslash
      // byte too, but not in a quote.
      const std::size_t trail = random.Below(0xBC);
      text += static_cast<char>(trail < 0x3F ? 0x40 + trail : 0x41 + trail);
    }
  }
  return text;
}

struct Move {
  std::string text;
  std::string position;
};

// Random legal games one after the other, move by move, as the page writes
// them.
class GameWriter {
 public:
  explicit GameWriter(std::uint64_t seed, games::EmptySquares empty = games::EmptySquares::kNothing)
      : player_(seed, games::Handicap::kNone), position_(player_.board()), empty_(empty) {}

  // The start of a game, as the start-marker entry's position: the game
  // before it is over.
  std::string StartPosition() {
    player_.Restart();
    position_ = games::PagePosition(player_.board());
    return PositionText();
  }

  // The next move; nothing when the game is over (a new one must start).
  std::optional<Move> Next() {
    const std::optional<games::PlayedMove> move = player_.Next();
    if (!move) return std::nullopt;
    // position_ is a second record of the game beside the player's board, and has to take each
    // move before its text is written.
    position_.Apply(*move);
    return Move{games::MarkedText(*move), PositionText()};
  }

 private:
  std::string PositionText() {
    std::string text;
    // Under kMixed each text flips the flag, beginning with true, and the alternation runs on
    // across games. kZero keeps it true, kNothing false.
    zeros_ =
        empty_ == games::EmptySquares::kZero || (empty_ == games::EmptySquares::kMixed && !zeros_);
    position_.AppendText(text, zeros_, true);
    return text;
  }

  // Must stay declared before position_, which the constructor builds from this player's board.
  games::RandomPlayer player_;
  games::PagePosition position_;
  games::EmptySquares empty_;
  bool zeros_ = false;
};

// Keeps only a reference, so the page has to outlive the writer. Texts go between the quotes as
// given and must already be escaped.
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
    // Collected as written in the page, escapes included and with nothing between one comment and
    // the next. Text that OtherLine takes from CommentText is not added.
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
  // No case contains a real line break, since CommentText writes only escaped ones;
  // Shape::OneLongLine depends on this.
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

// One game: a start-marker entry, then `moves` moves or fewer when it ends
// before, with a comment in front of a move now and then (`commentPercent`),
// `commentLength` bytes long.
void WriteGame(PageWriter& writer, GameWriter& game, Random& random, int moves,
               unsigned commentPercent, std::size_t commentLength, std::int64_t& number) {
  // The start entry has number 0 in each game, while `number` belongs to the caller and counts on
  // from game to game.
  writer.MoveEntry(0, kStartMarker, game.StartPosition());
  for (int i = 0; i < moves; ++i) {
    const std::optional<Move> move = game.Next();
    if (!move) return;
    // Raised only once there is a move, so a game that ends early leaves no gap.
    ++number;
    // At 0 percent nothing is drawn, and the Below call with a length of 0 is not reached. A
    // `commentLength` of 400 asks for texts of 200 to 599 bytes.
    if (commentPercent > 0 && random.Chance(commentPercent)) {
      writer.Comment(number, CommentText(random, commentLength / 2 + random.Below(commentLength)));
    }
    writer.MoveEntry(number, move->text, move->position);
  }
}

}  // namespace

std::string_view ShapeName(Shape shape) {
  switch (shape) {
    case Shape::Mixed:
      return "mixed";
    case Shape::PositionHeavy:
      return "positions";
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
    case Shape::MixedEmpty:
      return "mixed_empty";
  }
  return "?";
}

// What `scale` counts depends on the shape: comments for CommentLines, moves for Moves, "+|" pairs
// for PlusBarLine, and for the others the bytes to reach at least.
GeneratedPage GeneratePage(Shape shape, std::size_t scale) {
  GeneratedPage page;
  PageWriter writer(page);
  // The seeds here and below are fixed, so a shape and scale give the same page on each run.
  Random random(20240607);
  GameWriter game(
      7, shape == Shape::MixedEmpty ? games::EmptySquares::kMixed : games::EmptySquares::kNothing);
  std::int64_t number = 0;
  page.bytes.reserve(shape == Shape::PlusBarLine ? 2 * scale + 4096 : scale + (1 << 20));

  switch (shape) {
    case Shape::Mixed:
      writer.Players();
      // The size is looked at only between rounds, so the page can run over by a round: 30 lines
      // and a game of up to 279 moves with its comments.
      while (writer.Size() < scale) {
        for (int i = 0; i < 30; ++i) writer.Line(OtherLine(random));
        WriteGame(writer, game, random, 120 + static_cast<int>(random.Below(160)), 30, 400, number);
      }
      break;
    case Shape::PositionHeavy:
    case Shape::MixedEmpty:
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
      writer.MoveEntry(0, kStartMarker, game.StartPosition());
      while (writer.Size() < scale) {
        ++number;
        writer.Comment(number, CommentText(random, 1000 + random.Below(2000)));
        // `number` counts comments in this shape, and each tenth is followed by a move: the 20th
        // comment by move 2.
        if (number % 10 == 0) {
          std::optional<Move> move = game.Next();
          if (!move) {
            writer.MoveEntry(0, kStartMarker, game.StartPosition());
            // The start position has legal moves, so this second call returns one and `move` can
            // be dereferenced below.
            move = game.Next();
          }
          writer.MoveEntry(number / 10, move->text, move->position);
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
      const std::optional<Move> move = game.Next();
      std::string position = "|";
      for (std::size_t i = 0; i < scale; ++i) position += "+|";
      // The run takes the place of the real position's first character. With a scale of 2 the text
      // starts with "|+|+|" and the rest of the position follows.
      position += move->position.substr(1);
      writer.MoveEntry(1, move->text, position);
      break;
    }
    case Shape::CommentLines:
      writer.Players();
      for (std::size_t i = 1; i <= scale; ++i) {
        writer.Comment(static_cast<std::int64_t>(i), CommentText(random, 20 + random.Below(40)));
      }
      // The comments were numbered by i and left `number` at 0, so these moves are numbered from 1
      // again.
      WriteGame(writer, game, random, 3, 0, 0, number);
      break;
    case Shape::Moves:
      writer.Players();
      while (number < static_cast<std::int64_t>(scale)) {
        // The cap makes the total exactly `scale`: 400 gives games of 150, 150 and 100 moves if
        // none ends early, and what a short game lacks is made up by further rounds.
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
