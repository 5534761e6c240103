// The run's state and the scan of the page, line by line.
#pragma once

#include <string_view>
#include <utility>

#include "comments/comments.h"
#include "common/game_record.h"
#include "input/page_reader.h"
#include "positions/move_positions.h"
#include "run/platform.h"

namespace fuzeki {

inline constexpr std::string_view kMoveEntryPrefix = " sasite[";
// "開始盤面"
inline constexpr std::string_view kStartMarker = "\x8A\x4A\x8E\x6E\x94\xD5\x96\xCA";
// "<B>先手：" and "先手："
inline constexpr std::string_view kSenteLineTest = "<B>\x90\xE6\x8E\xE8\x81\x46";
inline constexpr std::string_view kSenteKey = kSenteLineTest.substr(3);
// "<B>後手：" and "後手："
inline constexpr std::string_view kGoteLineTest = "<B>\x8C\xE3\x8E\xE8\x81\x46";
inline constexpr std::string_view kGoteKey = kGoteLineTest.substr(3);
inline constexpr std::string_view kPlayerTextEnd = "</B>";

enum class Side { First, Second };

// The bytes strictly between the line's first and second double quotes;
// empty when the line has fewer than two.
std::string_view QuotedText(std::string_view line);

// Everything a run keeps from the first line of the page to the last.
class PageScan {
 public:
  PageScan(Platform& platform, PageReader& input) : platform_(platform), input_(input) {}

  // Reads the page to its end, passing every line to ScanLine.
  void ScanAll();

  // Decides what one line is and hands it on; other lines are ignored.
  void ScanLine(std::string_view line);
  // Takes the move text from `line` and the position text from the next
  // line of the page, which is consumed here and never scanned.
  void HandleMoveEntry(std::string_view line);
  void HandlePlayerLine(std::string_view line, Side side);

  const GameRecord& Record() const { return record_; }
  // Hands the record over; the scan is done with it.
  GameRecord TakeRecord() { return std::move(record_); }

 private:
  Platform& platform_;
  PageReader& input_;
  GameRecord record_;
  MovePositions positions_;  // every position text goes through it, in page order
  CommentState comments_;
};

}  // namespace fuzeki
