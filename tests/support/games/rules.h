// A small model of the rules of shogi, enough to play legal games: the
// board, the hands, the moves each side may make (promotion rules, no two
// unpromoted pawns on a file, no piece dropped where it could never move, no
// mate by a dropped pawn, no king left in check), mate and the ten handicap
// starts. Pieces carry the codes the game pages give them, so that a square
// is written as it is held.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzeki::games {

// The piece codes of a page: the kinds 1 to 8, 8 more when promoted, 16 more
// for the second player's pieces. 0 is an empty square.
enum Kind : int { kPawn = 1, kLance, kKnight, kSilver, kGold, kBishop, kRook, kKing };
constexpr int kPromoted = 8;
constexpr int kGoteCode = 16;

enum Side : int { kSente = 0, kGote = 1 };

constexpr int KindOf(int code) { return code & 7 ? code & 7 : 8; }  // 8 and 24 are kings
constexpr bool IsPromoted(int code) { return (code & 15) > 8; }
constexpr Side SideOf(int code) { return code > kGoteCode ? kGote : kSente; }

// A square by file and rank, both 1 to 9, as square index (file - 1) * 9 +
// rank - 1 (the order of the program's Position).
constexpr int SquareAt(int file, int rank) { return (file - 1) * 9 + rank - 1; }
constexpr int FileOf(int square) { return square / 9 + 1; }
constexpr int RankOf(int square) { return square % 9 + 1; }

struct Move {
  int from = -1;  // a square, or -1 for a piece put from the hand
  int to = 0;
  int kind = 0;  // the kind put from the hand (drops only)
  bool promote = false;

  bool IsDrop() const { return from < 0; }
  friend bool operator==(const Move&, const Move&) = default;
};

// The ten handicaps KIF names, in the order of its list. The second player
// (the stronger) leaves the pieces out and moves first.
enum class Handicap {
  kNone,
  kLance,
  kRightLance,
  kBishop,
  kRook,
  kRookLance,
  kTwoPieces,
  kFourPieces,
  kSixPieces,
  kEightPieces,
  kTenPieces,
};
constexpr std::array<Handicap, 10> kHandicaps = {
    Handicap::kLance,       Handicap::kRightLance, Handicap::kBishop,     Handicap::kRook,
    Handicap::kRookLance,   Handicap::kTwoPieces,  Handicap::kFourPieces, Handicap::kSixPieces,
    Handicap::kEightPieces, Handicap::kTenPieces};
// The handicap's KIF name in UTF-8 (香落ち ...); empty for the even start.
std::string_view HandicapName(Handicap handicap);
// The handicap of a KIF name, or of "even" / "平手".
std::optional<Handicap> HandicapNamed(std::string_view name);

class Board {
 public:
  // The even start, the first player to move; or a handicap start, where
  // the second player moves first.
  explicit Board(Handicap handicap = Handicap::kNone);

  // A position given in SFEN (board, side to move, hands); nothing when the
  // text is not one.
  static std::optional<Board> FromSfen(std::string_view sfen);

  int At(int square) const { return cells_[square]; }
  int InHand(Side side, int kind) const { return hands_[side][kind]; }
  Side ToMove() const { return toMove_; }

  // Every move the side to move may make, each once.
  std::vector<Move> LegalMoves() const;
  // The moves the pieces' movement and the placing rules allow (promotion,
  // two pawns on a file, dead pieces), king safety and the dropped pawn's
  // mate aside; `moves` is cleared first.
  void PseudoLegalMoves(std::vector<Move>& moves) const;
  // Whether a move of PseudoLegalMoves is legal.
  bool IsLegal(const Move& move) const;
  bool IsLegalMove(const Move& move) const;  // any move: also checks it is pseudo-legal
  bool HasLegalMove() const;
  bool InCheck(Side side) const;
  // Whether a piece of `by` attacks the square.
  bool Attacked(int square, Side by) const;

  // Plays a move; it is not checked. Returns the code of the captured piece
  // (0 for none).
  int Play(const Move& move);

  // The position in SFEN, with the move number given.
  std::string Sfen(int moveNumber = 1) const;

 private:
  // The moves of the piece `code` from `from` to `to`: promoted, unpromoted
  // or both, as the promotion rules allow.
  void Add(std::vector<Move>& moves, int from, int to, int code) const;
  bool GivesPawnDropMate(const Move& move) const;

  std::array<std::int8_t, 81> cells_{};
  std::array<std::array<std::int8_t, 9>, 2> hands_{};  // by side, by kind
  Side toMove_ = kSente;
};

// USI's move text: "7g7f", "8h2b+", "P*5e".
std::string UsiText(const Move& move);
std::optional<Move> ParseUsi(std::string_view text);

}  // namespace fuzeki::games
