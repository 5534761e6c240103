/*
 * Turns a page source into a page and the description of its record in one pass over the lines.
 * The @move directives play a game on a rules board and on a page position in step, and feed both
 * the bytes and the description, so @start has to come first. Lines that are not directives are
 * converted to CP932 and copied. A directive that cannot be followed ends the work with an
 * exception.
 */
#include "support/games/page_source.h"

#include <optional>
#include <vector>

#include "support/games/move_texts.h"
#include "support/games/page.h"

namespace fuzeki::games {
namespace {

// The views point into `text`, which must outlive them. Empty lines are kept, but a final line
// break does not add one.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The text after a directive's name and one blank; nothing when the line is
// not that directive.
std::optional<std::string_view> Directive(std::string_view line, std::string_view name) {
  if (!line.starts_with(name)) return std::nullopt;
  line.remove_prefix(name.size());
  if (line.empty()) return line;
  // A longer word is not a match: "@start" gives an empty text, "@start X" gives "X", and
  // "@starting" gives nothing and ends up as an unknown directive.
  if (line[0] != ' ') return std::nullopt;
  return line.substr(1);
}

}  // namespace

SourcePage WriteSourcePage(std::string_view source, bool comments) {
  const std::vector<std::string_view> lines = Lines(source);
  std::string_view newline = "\r\n";
  // Looked up ahead of the main pass because the writer takes its line end when it is made; the
  // directive thus holds for the whole page, wherever it stands.
  for (const std::string_view line : lines) {
    if (line == "@newline LF") newline = "\n";
  }
  SourcePage page;
  Description& description = page.description;
  ScriptWriter script(page.bytes, newline);
  std::optional<Board> board;
  std::optional<PagePosition> position;
  std::vector<Move> pseudoLegal;
  std::optional<PlayedMove> previous;
  std::vector<std::string> nextComment;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    const auto fail = [n](std::string_view what) {
      throw std::runtime_error("line " + std::to_string(n + 1) + ": " + std::string(what));
    };
    if (line.starts_with("@#") || line == "@newline LF") continue;
    if (const auto start = Directive(line, "@start")) {
      const std::optional<Handicap> handicap =
          start->empty() ? Handicap::kNone : HandicapNamed(*start);
      if (!handicap) fail("no handicap is named " + std::string(*start));
      description.handicap = *handicap;
      board.emplace(*handicap);
      position.emplace(*board);
      // The first move after a start has no move before it whose square it could share.
      previous.reset();
      script.Start(*position, true);
    } else if (const auto args = Directive(line, "@move")) {
      if (!board) fail("a move before @start");
      const std::string_view usi = args->substr(0, args->find(' '));
      const std::optional<Move> move = ParseUsi(usi);
      // Checked before anything is played or written, as the steps below rely on a legal move.
      if (!move || !board->IsLegalMove(*move)) fail(std::string(usi) + " is not a legal move here");
      board->PseudoLegalMoves(pseudoLegal);
      // Describes the move on the board as it stands before it, so this has to precede Play.
      const PlayedMove played =
          Describe(*board, *move, pseudoLegal, previous ? &*previous : nullptr);
      board->Play(*move);
      position->Apply(played);
      // The text is whatever follows the first blank after the move: "@move 7g7f" gets the marked
      // KIF text, "@move 7g7f ABC" gets "ABC".
      const std::string text = args->find(' ') == std::string_view::npos
                                   ? MarkedText(played)
                                   : Cp932(args->substr(args->find(' ') + 1));
      script.Entry(static_cast<std::int64_t>(description.moves.size()) + 1, text, *position, true);
      description.moves.push_back(
          {std::string(usi), text, played.captured != 0, std::move(nextComment)});
      // A moved-from vector has no guaranteed content; clearing it keeps this comment from
      // reaching the next move.
      nextComment.clear();
      previous = played;
    } else if (const auto comment = Directive(line, "@comment")) {
      // Skipped for both page and description, so the two still agree.
      if (!comments) continue;
      const std::string text = Cp932(*comment);
      // Carries the number the next @move will get, one more than the moves so far.
      script.Comment(static_cast<std::int64_t>(description.moves.size()) + 1, text);
      nextComment = CommentLines(text);
    } else if (const auto players = Directive(line, "@players")) {
      const std::size_t bar = players->find('|');
      if (bar == std::string_view::npos) fail("@players SENTE|GOTE");
      description.players.emplace(Cp932(players->substr(0, bar)), Cp932(players->substr(bar + 1)));
      script.Line(Cp932("<TR><TD><B>先手：") + description.players->first + "</B></TD></TR>");
      script.Line(Cp932("<TR><TD><B>後手：") + description.players->second + "</B></TD></TR>");
    } else if (line.starts_with("@")) {
      // Comes after the known directives, so a misspelled one is reported instead of being copied
      // into the page.
      fail("unknown directive " + std::string(line));
    } else {
      script.Line(Cp932(line));
    }
  }
  return page;
}

}  // namespace fuzeki::games
