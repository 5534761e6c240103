// Writes a game page to a file, for runs of the real program, and on request
// a description of what the page's record must say (JSON, UTF-8): the start
// (SFEN and the handicap's name), the players, and per move its USI text, its
// text on the page, whether it captures and its comment's lines.
//
//   fuzeki_make_page SHAPE SCALE FILE
//       a page of the benchmarks: SHAPE is a shape name (positions, mixed,
//       ...), SCALE the page's size in bytes or the count the shape counts
//   fuzeki_make_page random [--seed N] [--length N] [--handicap NAME] [--plain]
//                    [--forms FORM,...] [--empty zero|nothing|mixed] [--json OUT] FILE
//       a random legal game of at most N moves (fewer when it ends in mate),
//       from the even start or the handicap KIF names NAME (香落ち ...), its
//       move texts in the sites' forms (all of marks, same, names, words,
//       declined, drops, or those given) or in plain KIF
//   fuzeki_make_page page [--no-comments] [--json OUT] SOURCE FILE
//       the page a page source describes (UTF-8, written in CP932): its lines
//       as they are, except these:
//         @# TEXT            a note, not written
//         @newline LF        every line ends with LF (CR LF otherwise)
//         @start [HANDICAP]  the start-marker entry of the even or a handicap start
//         @move USI [TEXT]   a move, checked: its entry, with TEXT or its
//                            marked plain KIF text, and the position after it
//         @comment TEXT      the next move's comment line, TEXT as the page escapes it
//         @players SENTE|GOTE  the players' lines
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/cp932_iconv.h"
#include "support/games/move_texts.h"
#include "support/games/page.h"
#include "support/games/play.h"
#include "support/games/rules.h"
#include "support/games/shapes.h"

namespace fuzeki::games {
namespace {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a record of the page must say.
struct Description {
  Handicap handicap = Handicap::kNone;
  std::optional<std::pair<std::string, std::string>> players;  // CP932
  struct Entry {
    std::string usi;
    std::string text;  // CP932
    bool capture = false;
    std::vector<std::string> comment;  // CP932 lines
  };
  std::vector<Entry> moves;
};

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

void Write(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) throw std::runtime_error(path + ": cannot write");
}

std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error(path + ": cannot read");
  return {std::istreambuf_iterator<char>(file), {}};
}

Handicap HandicapArgument(std::string_view name) {
  const std::optional<Handicap> handicap = HandicapNamed(name);
  if (!handicap) throw UsageError("unknown handicap: " + std::string(name));
  return *handicap;
}

std::uint64_t Number(std::string_view text) {
  char* end = nullptr;
  const std::string copy(text);
  const unsigned long long value = std::strtoull(copy.c_str(), &end, 10);
  if (copy.empty() || *end != '\0') throw UsageError("not a number: " + copy);
  return value;
}

int RandomGame(const std::vector<std::string_view>& args) {
  std::uint64_t seed = 1;
  int length = 100;
  Handicap handicap = Handicap::kNone;
  GamePageOptions options;
  std::string json;
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const auto value = [&]() -> std::string_view {
      if (i + 1 >= args.size()) throw UsageError(std::string(arg) + " needs a value");
      return args[++i];
    };
    if (arg == "--seed") {
      seed = Number(value());
    } else if (arg == "--length") {
      length = static_cast<int>(Number(value()));
    } else if (arg == "--handicap") {
      handicap = HandicapArgument(value());
    } else if (arg == "--plain") {
      options.dialect = false;
    } else if (arg == "--forms") {
      options.forms = 0;
      std::stringstream list{std::string(value())};
      for (std::string name; std::getline(list, name, ',');) {
        unsigned form = 0;
        for (unsigned f = 1; f < kAllForms; f <<= 1) {
          if (FormName(static_cast<Form>(f)) == name) form = f;
        }
        if (form == 0 && !name.empty()) throw UsageError("unknown form: " + name);
        options.forms |= form;
      }
    } else if (arg == "--empty") {
      const std::string_view empty = value();
      if (empty == "zero") {
        options.empty = EmptySquares::kZero;
      } else if (empty == "nothing") {
        options.empty = EmptySquares::kNothing;
      } else if (empty == "mixed") {
        options.empty = EmptySquares::kMixed;
      } else {
        throw UsageError("--empty takes zero, nothing or mixed");
      }
    } else if (arg == "--json") {
      json = value();
    } else if (out.empty() && !arg.starts_with("--")) {
      out = arg;
    } else {
      throw UsageError("unexpected argument: " + std::string(arg));
    }
  }
  if (out.empty()) throw UsageError("no page file named");
  const Game game = PlayRandom(seed, length, handicap);
  const GamePage page = WriteGamePage(game, seed, options);
  Write(out, page.bytes);
  if (!json.empty()) {
    Description description{handicap, std::pair(page.sente, page.gote), {}};
    for (std::size_t i = 0; i < game.moves.size(); ++i) {
      const auto comment = page.comments.find(static_cast<int>(i) + 1);
      description.moves.push_back(
          {UsiText(game.moves[i].move), page.texts[i], game.moves[i].captured != 0,
           comment == page.comments.end() ? std::vector<std::string>{} : comment->second});
    }
    Write(json, DescriptionJson(description));
  }
  return 0;
}

// The page a page source describes (see the top of this file).
int SourcePage(const std::vector<std::string_view>& args) {
  bool comments = true;
  std::string json;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--no-comments") {
      comments = false;
    } else if (args[i] == "--json" && i + 1 < args.size()) {
      json = args[++i];
    } else if (args[i].starts_with("--")) {
      throw UsageError("unexpected argument: " + std::string(args[i]));
    } else {
      files.emplace_back(args[i]);
    }
  }
  if (files.size() != 2) throw UsageError("page takes a page source and a page file");
  std::vector<std::string> lines;
  {
    std::stringstream source(Read(files[0]));
    for (std::string line; std::getline(source, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  std::string newline = "\r\n";
  for (const std::string& line : lines) {
    if (line == "@newline LF") newline = "\n";
  }
  std::string out;
  ScriptWriter script(out, newline);
  Description description;
  std::optional<Board> board;
  std::optional<PagePosition> position;
  std::vector<Move> pseudoLegal;
  std::optional<PlayedMove> previous;
  std::vector<std::string> nextComment;
  const auto directive = [](const std::string& line, std::string_view name) {
    return line == name || line.starts_with(std::string(name) + " ");
  };
  const auto rest = [](const std::string& line, std::string_view name) {
    return line.size() > name.size() ? line.substr(name.size() + 1) : std::string();
  };
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const std::string where = files[0] + ":" + std::to_string(n + 1) + ": ";
    if (line.starts_with("@#") || line == "@newline LF") continue;
    if (directive(line, "@start")) {
      const std::string name = rest(line, "@start");
      description.handicap = name.empty() ? Handicap::kNone : HandicapArgument(name);
      board.emplace(description.handicap);
      position.emplace(*board);
      script.Start(*position, true);
    } else if (directive(line, "@move")) {
      if (!board) throw std::runtime_error(where + "a move before @start");
      const std::string args = rest(line, "@move");
      const std::string usi = args.substr(0, args.find(' '));
      const std::optional<Move> move = ParseUsi(usi);
      board->PseudoLegalMoves(pseudoLegal);
      if (!move || !board->IsLegalMove(*move)) {
        throw std::runtime_error(where + usi + " is not a legal move here");
      }
      const PlayedMove played =
          Describe(*board, *move, pseudoLegal, previous ? &*previous : nullptr);
      board->Play(*move);
      position->Apply(played);
      const std::string text = args.find(' ') == std::string::npos
                                   ? MarkedText(played)
                                   : Cp932(args.substr(args.find(' ') + 1));
      script.Entry(static_cast<std::int64_t>(description.moves.size()) + 1, text, *position, true);
      description.moves.push_back({usi, text, played.captured != 0, std::move(nextComment)});
      nextComment.clear();
      previous = played;
    } else if (directive(line, "@comment")) {
      if (!comments) continue;
      const std::string text = Cp932(rest(line, "@comment"));
      script.Comment(static_cast<std::int64_t>(description.moves.size()) + 1, text);
      nextComment = CommentLines(text);
    } else if (directive(line, "@players")) {
      const std::string players = rest(line, "@players");
      const std::size_t bar = players.find('|');
      if (bar == std::string::npos) throw std::runtime_error(where + "@players SENTE|GOTE");
      description.players.emplace(Cp932(players.substr(0, bar)), Cp932(players.substr(bar + 1)));
      script.Line(Cp932("<TR><TD><B>先手：") + description.players->first + "</B></TD></TR>");
      script.Line(Cp932("<TR><TD><B>後手：") + description.players->second + "</B></TD></TR>");
    } else if (line.starts_with("@")) {
      throw std::runtime_error(where + "unknown directive");
    } else {
      script.Line(Cp932(line));
    }
  }
  Write(files[1], out);
  if (!json.empty()) Write(json, DescriptionJson(description));
  return 0;
}

int ShapePage(std::string_view name, std::string_view scale, const std::string& out) {
  for (const bench::Shape shape : bench::kShapes) {
    if (bench::ShapeName(shape) != name) continue;
    Write(out, bench::GeneratePage(shape, Number(scale)).bytes);
    return 0;
  }
  throw UsageError("unknown shape: " + std::string(name));
}

}  // namespace
}  // namespace fuzeki::games

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  try {
    if (!args.empty() && args[0] == "random") {
      return fuzeki::games::RandomGame({args.begin() + 1, args.end()});
    }
    if (!args.empty() && args[0] == "page") {
      return fuzeki::games::SourcePage({args.begin() + 1, args.end()});
    }
    if (args.size() == 3) {
      return fuzeki::games::ShapePage(args[0], args[1], std::string(args[2]));
    }
    throw fuzeki::games::UsageError("a shape, random or page");
  } catch (const fuzeki::games::UsageError& error) {
    std::fprintf(stderr,
                 "%s: %s\nusage: %s SHAPE SCALE FILE\n"
                 "       %s random [--seed N] [--length N] [--handicap NAME] [--plain]\n"
                 "              [--forms FORM,...] [--empty zero|nothing|mixed] [--json OUT] FILE\n"
                 "       %s page [--no-comments] [--json OUT] SOURCE FILE\n",
                 argv[0], error.what(), argv[0], argv[0], argv[0]);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
}
