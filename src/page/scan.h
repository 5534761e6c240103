// The run's state and the scan of the page, line by line.
#pragma once

#include <string_view>
#include <utility>

#include "comments/comments.h"
#include "common/code_page.h"
#include "common/game_record.h"
#include "common/message_box.h"
#include "input/page_reader.h"
#include "positions/move_positions.h"

namespace fuzeki {

enum class Side { First, Second };

// Everything a run keeps from the first line of the page to the last.
class PageScan {
 public:
  // The comment question is asked through `boxes`; comments convert through
  // `converter`.
  PageScan(MessageBoxes& boxes, const CodePageConverter& converter, PageReader& input)
      : boxes_(boxes), converter_(converter), input_(input) {}

  // Reads the page to its end, passing every line to ScanLine.
  void ScanAll();

  // Decides what one line is and hands it on; other lines are ignored.
  void ScanLine(std::string_view line);
  void HandlePlayerLine(std::string_view line, Side side);

  const GameRecord& Record() const { return record_; }
  // The players and the number of moves of the record so far.
  GameSummary Summary() const;
  // Hands the record over; the scan is done with it.
  GameRecord TakeRecord() { return std::move(record_); }

 private:
  MessageBoxes& boxes_;
  const CodePageConverter& converter_;
  PageReader& input_;
  GameRecord record_;
  MovePositions positions_;  // every position text goes through it, in page order
  CommentState comments_;
};

}  // namespace fuzeki
