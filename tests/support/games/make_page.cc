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
//       the page a page source describes (see page_source.h), with its
//       comments or without
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/games/description.h"
#include "support/games/move_texts.h"
#include "support/games/page.h"
#include "support/games/page_source.h"
#include "support/games/play.h"
#include "support/games/rules.h"
#include "support/games/shapes.h"

namespace fuzeki::games {
namespace {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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
  if (!json.empty()) Write(json, DescriptionJson(DescribeGamePage(game, page)));
  return 0;
}

// The page a page source describes.
int PageOfSource(const std::vector<std::string_view>& args) {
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
  SourcePage page;
  try {
    page = WriteSourcePage(Read(files[0]), comments);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(files[0] + ": " + error.what());
  }
  Write(files[1], page.bytes);
  if (!json.empty()) Write(json, DescriptionJson(page.description));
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
      return fuzeki::games::PageOfSource({args.begin() + 1, args.end()});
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
