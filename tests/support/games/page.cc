/*
 * Writes whole game pages in CP932. WriteGamePage takes each move of a game through PagePosition,
 * which keeps the squares and hand slots, and has ScriptWriter append the move's text and the
 * resulting position to the page's bytes. The same pass collects the move texts and comment lines
 * in GamePage, so the page and what is expected of it come from the same values. Its choices come
 * from one generator in a fixed order, so an added or moved draw changes those after it.
 */
#include "support/games/page.h"

#include <algorithm>

namespace fuzeki::games {

PagePosition::PagePosition(const Board& start) {
  for (int square = 0; square < 81; ++square)
    cells_[square] = static_cast<std::int8_t>(start.At(square));
  // Pieces in hand at the start fill the slots from the front in order of kind; the rest stay 0,
  // which marks a free slot.
  for (const Side side : {kSente, kGote}) {
    auto slot = slots_[side].begin();
    for (int kind = kPawn; kind <= kRook; ++kind) {
      slot = std::fill_n(slot, start.InHand(side, kind), static_cast<std::int8_t>(kind));
    }
  }
}

// Expects a legal move described for this position: a dropped kind must be in the mover's slots.
// Slots are not kept sorted: from 1, 1, 3 a pawn drop leaves 0, 1, 3, and a silver captured next
// gives 4, 1, 3.
void PagePosition::Apply(const PlayedMove& played) {
  const Move& move = played.move;
  auto& slots = slots_[played.side];
  if (move.IsDrop()) {
    *std::find(slots.begin(), slots.end(), move.kind) = 0;
    cells_[move.to] = static_cast<std::int8_t>(played.piece);
    return;
  }
  if (played.captured != 0) {
    *std::find(slots.begin(), slots.end(), 0) = static_cast<std::int8_t>(KindOf(played.captured));
  }
  // `piece` is the code before the move, so a promotion is added here.
  cells_[move.to] = static_cast<std::int8_t>(played.piece + (move.promote ? kPromoted : 0));
  cells_[move.from] = 0;
}

void PagePosition::AppendText(std::string& out, bool zeros, bool plusBar) const {
  // Writes at most two digits: 14 gives "14|" and 10 gives "10|", while 0 gives "0|" or, without
  // `zeros`, just the bar. The field itself remains, so the count of fields does not depend on the
  // spelling.
  const auto field = [&out, zeros](int value) {
    if (value >= 10) out += static_cast<char>('0' + value / 10);
    if (value != 0 || zeros) out += static_cast<char>('0' + value % 10);
    out += '|';
  };
  out += '|';
  for (int rank = 1; rank <= 9; ++rank) {
    for (int file = 9; file >= 1; --file) {
      const int value = cells_[SquareAt(file, rank)];
      // The plus is a field of its own, so each promoted piece on the board makes the line one
      // field longer than 161.
      if (plusBar && value != 0 && IsPromoted(value)) out += "+|";
      field(value);
    }
  }
  for (const auto& slots : slots_) {
    for (const std::int8_t value : slots) field(value);
  }
}

void ScriptWriter::Line(std::string_view text) {
  out_ += text;
  out_ += newline_;
}

// The start takes number 0, which leaves 1 for the first move.
void ScriptWriter::Start(const PagePosition& position, bool zeros, bool plusBar) {
  static const std::string marker = Cp932("開始盤面");
  Entry(0, marker, position, zeros, plusBar);
}

// `position` must already include the move. `text` goes between the quotes without escaping.
void ScriptWriter::Entry(std::int64_t number, std::string_view text, const PagePosition& position,
                         bool zeros, bool plusBar) {
  const std::string n = std::to_string(number);
  out_.append(" sasite[").append(n).append("]=\"").append(text).append("\";").append(newline_);
  out_.append(" kyokumen[").append(n).append("]=\"");
  position.AppendText(out_, zeros, plusBar);
  out_.append("\";").append(newline_);
}

void ScriptWriter::Comment(std::int64_t number, std::string_view text) {
  out_.append(" comment[").append(std::to_string(number)).append("]=\"").append(text);
  out_.append("\";").append(newline_);
}

std::vector<std::string> CommentLines(std::string_view escaped) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(escaped[i]);
    // The second byte of such a character can be 0x5C, the backslash, as in 表 (0x95 0x5C). Taking
    // both bytes together keeps it from being read as an escape.
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {  // a double-byte character
      lines.back() += escaped.substr(i, 2);
      ++i;
    } else if (c == '\\' && i + 1 < escaped.size()) {
      // An escape other than \n and \t yields the character after the backslash; a lone backslash
      // at the very end is kept by the branch below.
      const char next = escaped[++i];
      if (next == 'n') {
        lines.emplace_back();
      } else {
        lines.back() += next == 't' ? '\t' : next;
      }
    } else {
      lines.back() += static_cast<char>(c);
    }
  }
  // Only one empty line is dropped: "a\n" gives one line, "a\n\n" gives "a" and an empty one, and
  // an empty text gives none.
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

namespace {

// Builds the escaped text and the expected lines side by side, so the lines do not depend on
// CommentLines.
PageComment RandomComment(testing::Random& random, int number) {
  static const std::array<std::string, 6> kPhrases = {Cp932("好手"),           Cp932("疑問手"),
                                                      Cp932("控室の検討では"), Cp932("形勢互角"),
                                                      Cp932("攻めの形を作る"), Cp932("受けに回る")};
  static const std::string kMoveNumber = Cp932("手目の");
  static const std::string kLineNumber = Cp932("行目。");
  // The same phrase twice: with backslashes before the quotes for the page's script, and without
  // them for the expected line.
  static const std::string kQuoted = Cp932("「\\\"勝負手\\\"」");
  static const std::string kUnquoted = Cp932("「\"勝負手\"」");
  PageComment comment;
  const std::size_t count = 1 + random.Below(3);
  for (std::size_t i = 0; i < count; ++i) {
    comment.lines.push_back(kPhrases[random.Below(kPhrases.size())] + std::to_string(number) +
                            kMoveNumber + std::to_string(i + 1) + kLineNumber);
    if (i > 0) comment.text += "\\n";
    comment.text += comment.lines.back();
  }
  if (random.Chance(30)) {
    comment.text += kQuoted;
    comment.lines.back() += kUnquoted;
  }
  // A closing break adds nothing to `lines`, since an empty last line does not count.
  if (random.Chance(70)) comment.text += "\\n";
  return comment;
}

}  // namespace

GamePage WriteGamePage(const Game& game, std::uint64_t seed, const GamePageOptions& options) {
  testing::Random random(seed ^ 0x5bd1e995);
  GamePage page;
  const bool marks = options.dialect && random.Chance(75);
  static const std::array<std::string, 4> kSente = {Cp932("朝比奈 蒼"), Cp932("久遠寺 灯"),
                                                    Cp932("東雲 湊"), Cp932("白鳥 凛")};
  static const std::array<std::string, 3> kGote = {Cp932("鷹司 晴"), Cp932("霧島 透"),
                                                   Cp932("宵宮 蓮")};
  page.sente = kSente[random.Below(kSente.size())] + Cp932(" 六段");
  page.gote = kGote[random.Below(kGote.size())] + Cp932(" 五段");

  std::string& out = page.bytes;
  ScriptWriter script(out, "\r\n");
  for (const char* line :
       {"<HTML>", "<HEAD>",
        "<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"}) {
    script.Line(line);
  }
  script.Line(Cp932("<TITLE>翠嶺杯争奪戦 棋譜中継</TITLE>"));
  for (const char* line : {"<SCRIPT type=\"text/javascript\">", "<!--", "var sasite = new Array();",
                           "var kyokumen = new Array();", "var comment = new Array();"}) {
    script.Line(line);
  }
  Board board(game.handicap);
  PagePosition position(board);
  auto zeros = [&options, line = 0]() mutable {
    ++line;
    return options.empty == EmptySquares::kZero ||
           (options.empty == EmptySquares::kMixed && line % 2 == 0);
  };
  script.Start(position, zeros());
  for (std::size_t i = 0; i < game.moves.size(); ++i) {
    const PlayedMove& move = game.moves[i];
    const int number = static_cast<int>(i) + 1;
    // The comment line goes out before the entry of the move with the same number.
    if (number <= 300 && random.Chance(15)) {
      PageComment comment = RandomComment(random, number);
      script.Comment(number, comment.text);
      page.comments[number] = std::move(comment.lines);
    }
    // Must come before the entry, which shows the position after the move.
    position.Apply(move);
    page.texts.push_back(options.dialect ? DialectText(move, random, marks, options.forms)
                                         : PlainText(move));
    script.Entry(number, page.texts.back(), position, zeros());
  }
  for (const char* line : {"//-->", "</SCRIPT>", "</HEAD>", "<BODY>", "<TABLE>"}) script.Line(line);
  script.Line(Cp932("<TR><TD><B>先手：") + page.sente + "</B></TD></TR>");
  script.Line(Cp932("<TR><TD><B>後手：") + page.gote + "</B></TD></TR>");
  for (const char* line : {"</TABLE>", "</BODY>", "</HTML>"}) script.Line(line);
  return page;
}

}  // namespace fuzeki::games
