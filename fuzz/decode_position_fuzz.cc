// MovePositions against the plain reading (DecodePosition, FindMoveOrigin)
// on the input's LF-separated texts, then on its first two again. Every
// third text, from the first on, is a start marker's, the others moves'.
// Each step gives the same origin (square or hand), or fails with the same failure, and
// leaves the same position before the next move; a failure changes nothing
// and leaves DecodePosition's target untouched. No square is the origin of
// a move that changes nothing.
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/position.h"
#include "fuzz_check.h"
#include "positions/decode_position.h"
#include "positions/find_move_origin.h"
#include "positions/move_positions.h"

namespace {

using fuzeki::Position;

// A position that no text decodes to by accident, to see what was written.
Position Marked() {
  Position position;
  position.cells.fill(-7);
  for (auto& hand : position.hands) hand.fill(-7);
  return position;
}

// The origin of a step, or the type of its failure.
using Outcome = std::pair<fuzeki::MoveOrigin, std::string>;

template <typename Step>
Outcome Try(Step step) {
  try {
    return {step(), ""};
  } catch (const fuzeki::Failure& failure) {
    return {{}, typeid(failure).name()};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view input = fuzeki::fuzz::AsText(data, size);
  std::vector<std::string_view> texts;
  for (std::size_t start = 0;;) {
    const std::size_t lf = input.find('\n', start);
    texts.push_back(input.substr(start, lf == std::string_view::npos ? lf : lf - start));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  texts.push_back(texts[0]);
  texts.push_back(texts.size() > 2 ? texts[1] : texts[0]);

  fuzeki::MovePositions positions;
  Position before;  // of the plain reading
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string_view text = texts[i];
    const bool start = i % 3 == 0;
    const Position kept = positions.Before();
    const Outcome expected = Try([&] {
      Position after = Marked();
      try {
        fuzeki::DecodePosition(text, after);
      } catch (const fuzeki::Failure&) {
        FUZZ_CHECK(after == Marked());
        throw;
      }
      const fuzeki::MoveOrigin origin =
          start ? fuzeki::MoveOrigin{} : fuzeki::FindMoveOrigin(before, after);
      FUZZ_CHECK(fuzeki::FindMoveOrigin(after, after) == fuzeki::MoveOrigin{});
      before = after;
      return origin;
    });
    const Outcome actual = Try([&]() -> fuzeki::MoveOrigin {
      if (!start) return positions.Next(text);
      positions.Start(text);
      return {};
    });
    FUZZ_CHECK(actual == expected);
    FUZZ_CHECK(positions.Before() == before);
    if (!actual.second.empty()) FUZZ_CHECK(positions.Before() == kept);
  }
  return 0;
}
