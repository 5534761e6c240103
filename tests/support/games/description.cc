/*
 * Builds the description of a generated game page and prints it as JSON. DescribeGamePage pairs a
 * game's moves with the texts and comments its page was given; DescriptionJson prints that or a
 * Description built elsewhere, as WriteSourcePage does. Page text stays in CP932 until it is
 * printed, when JsonCp932 turns it into UTF-8 before escaping.
 */
#include "support/games/description.h"

#include <cstdio>

#include "platform/linux/cp932_iconv.h"

namespace fuzeki::games {
namespace {

// Bytes from 0x80 up pass unchanged. The range test below is done unsigned, since a signed char
// would make them negative and have them escaped as control characters.
std::string Json(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonCp932(std::string_view cp932) { return Json(linux_platform::Cp932ToUtf8(cp932)); }

}  // namespace

Description DescribeGamePage(const Game& game, const GamePage& page) {
  Description description{game.handicap, std::pair(page.sente, page.gote), {}};
  // `texts` runs parallel to `moves` and needs an entry for each; `comments` is keyed by move
  // number, so index 0 looks up key 1.
  for (std::size_t i = 0; i < game.moves.size(); ++i) {
    const auto comment = page.comments.find(static_cast<int>(i) + 1);
    description.moves.push_back(
        {UsiText(game.moves[i].move), page.texts[i], game.moves[i].captured != 0,
         comment == page.comments.end() ? std::vector<std::string>{} : comment->second});
  }
  return description;
}

std::string DescriptionJson(const Description& description) {
  std::string out = "{\n  \"start\": " + Json(Board(description.handicap).Sfen()) +
                    ",\n  \"handicap\": " + Json(HandicapName(description.handicap));
  if (description.players) {
    out += ",\n  \"sente\": " + JsonCp932(description.players->first);
    out += ",\n  \"gote\": " + JsonCp932(description.players->second);
  }
  out += ",\n  \"moves\": [";
  for (std::size_t i = 0; i < description.moves.size(); ++i) {
    const Description::Entry& move = description.moves[i];
    out += i == 0 ? "\n" : ",\n";
    out += "    {\"usi\": " + Json(move.usi) + ", \"text\": " + JsonCp932(move.text) +
           ", \"capture\": " + (move.capture ? "true" : "false") + ", \"comment\": [";
    for (std::size_t j = 0; j < move.comment.size(); ++j) {
      out += (j == 0 ? "" : ", ") + JsonCp932(move.comment[j]);
    }
    out += "]}";
  }
  return out + "\n  ]\n}\n";
}

}  // namespace fuzeki::games
