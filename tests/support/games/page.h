// Game pages as the sites save them, in CP932: script lines holding a move
// entry (`sasite[N]`) and the position after it (`kyokumen[N]`) per move, a
// comment line (`comment[N]`) now and then, and the players.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/games/move_texts.h"
#include "support/games/play.h"
#include "support/random.h"

namespace fuzeki::games {

// How a page spells an empty square or hand slot: "0" or nothing; or one
// spelling on one position line and the other on the next.
enum class EmptySquares { kZero, kNothing, kMixed };

// The position a page writes after each move: the squares with the codes of
// the rules model, and two lists of 40 hand slots (the first player's, then
// the second's) holding the kinds 1 to 7. A captured piece takes the first
// free slot of its captor's list; a drop frees the first slot of its kind.
class PagePosition {
 public:
  explicit PagePosition(const Board& start);
  void Apply(const PlayedMove& move);
  // "|" and 161 fields, each closed by "|": ranks 1 to 9, each from file 9
  // to file 1, then the hand slots. With `plusBar` a promoted piece's field
  // is preceded by "+|", as some pages mark them.
  void AppendText(std::string& out, bool zeros, bool plusBar = false) const;

 private:
  std::array<std::int8_t, 81> cells_{};
  std::array<std::array<std::int8_t, 40>, 2> slots_{};
};

// The script lines of a page, each ended by `newline`.
class ScriptWriter {
 public:
  ScriptWriter(std::string& out, std::string_view newline) : out_(out), newline_(newline) {}
  void Line(std::string_view text);
  // The start-marker entry (開始盤面) and its position.
  void Start(const PagePosition& position, bool zeros, bool plusBar = false);
  void Entry(std::int64_t number, std::string_view text, const PagePosition& position, bool zeros,
             bool plusBar = false);
  // `text` as the page escapes it (\n, \", \\ ...).
  void Comment(std::int64_t number, std::string_view text);

 private:
  std::string& out_;
  std::string_view newline_;
};

// A comment as a page writes it and the lines a record must show of it.
struct PageComment {
  std::string text;                // escaped, CP932
  std::vector<std::string> lines;  // unescaped, CP932
};

// The comment lines of a page text, unescaped as the page's script reads
// them: \n breaks a line, \t, \", \' and \\ stand for their characters; an
// empty last line is no line.
std::vector<std::string> CommentLines(std::string_view escaped);

struct GamePageOptions {
  bool dialect = true;  // the sites' forms, or plain KIF
  unsigned forms = kAllForms;
  EmptySquares empty = EmptySquares::kZero;
};

// A page of a whole game and what its record must say besides the moves.
struct GamePage {
  std::string bytes;  // CP932, CR LF
  std::string sente;  // the players, CP932
  std::string gote;
  std::vector<std::string> texts;                    // the move texts, CP932
  std::map<int, std::vector<std::string>> comments;  // by move number, the lines (CP932)
};

// The page of `game`: the players, the comments and, for a page in the
// sites' forms, whether it marks its moves, all chosen from `seed`. Some
// moves get a comment of one to three lines with the page's escapes; a
// comment goes only with moves 1 to 300.
GamePage WriteGamePage(const Game& game, std::uint64_t seed, const GamePageOptions& options);

}  // namespace fuzeki::games
