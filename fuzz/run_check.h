// What every whole run must show, whatever the page: a run either fails
// with exactly the failure report and exit code 1, the clipboard never
// written, or succeeds with exit code 0, one clipboard write and the
// confirmation; the record then starts with the fixed header lines (a
// handicap line among them only when it names a handicap), ends with
// CR LF, and its move lines are numbered 1, 2, 3, ... with nothing but "*"
// comment lines between them. The question comes at most once, before any
// other box. A failed run is told exactly one reason, and it is one of the
// page's own faults.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "comments/comments.h"
#include "common/box_texts.h"
#include "fuzz_check.h"
#include "record/record_text.h"
#include "run/run_main.h"
#include "support/fake_platform.h"

namespace fuzeki::fuzz {

inline std::vector<std::string_view> SplitAtCrLf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t end; (end = text.find("\r\n")) != std::string_view::npos;) {
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  lines.push_back(text);  // what follows the last CR LF
  return lines;
}

inline void CheckRecord(std::string_view record, bool commentsChosen) {
  // "棋戦：..." / 先手：... / 後手：... / column header
  constexpr std::string_view kSenteKey = "\x90\xE6\x8E\xE8\x81\x46";
  constexpr std::string_view kGoteKey = "\x8C\xE3\x8E\xE8\x81\x46";
  FUZZ_CHECK(record.ends_with("\r\n"));
  std::vector<std::string_view> lines = SplitAtCrLf(record);
  FUZZ_CHECK(lines.size() >= 6);
  FUZZ_CHECK(lines[0] == kTournamentLine);
  // The handicap line, when there is one, names one of the ten handicaps.
  const bool handicap = lines[1].starts_with(kHandicapKey);
  if (handicap) {
    const std::string_view name = lines[1].substr(kHandicapKey.size());
    FUZZ_CHECK(name.ends_with("\x97\x8E\x82\xBF"));  // 落ち
    FUZZ_CHECK(name.size() >= 6 && name.size() <= 8);
    lines.erase(lines.begin() + 1);
    FUZZ_CHECK(lines.size() >= 6);
  }
  FUZZ_CHECK(lines[1].empty() || lines[1].starts_with(kSenteKey));
  FUZZ_CHECK(lines[2].empty() || lines[2].starts_with(kGoteKey));
  FUZZ_CHECK(lines[3] == kColumnHeader);
  FUZZ_CHECK(lines.back().empty());

  std::int64_t number = 0;
  for (std::size_t i = 4; i + 1 < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.starts_with('*')) {
      FUZZ_CHECK(commentsChosen);
      FUZZ_CHECK(number > 0);  // a comment follows its move line
      continue;
    }
    char expected[24];
    const int length =
        std::snprintf(expected, sizeof expected, "%4lld ", static_cast<long long>(++number));
    FUZZ_CHECK(line.starts_with(std::string_view(expected, static_cast<std::size_t>(length))));
  }
  FUZZ_CHECK(number > 0);
}

// Runs `page` on `platform` and checks the run. The lowest bit of `choice`
// answers the comment question and the three bits above it choose how the
// page is handed out in chunks, so line ends and Ctrl-Z bytes land on buffer
// boundaries too. Returns the exit code.
inline int RunAndCheck(testing::FakePlatform& platform, std::string_view page, unsigned choice) {
  static constexpr std::array<std::size_t, 8> kChunks = {1 << 20, 1, 2, 3, 7, 64, 4093, 65537};
  const bool yes = (choice & 1) != 0;
  platform.page.emplace(page);
  platform.chunk = kChunks[(choice >> 1) & 7];
  platform.answers = {yes ? kIdYes : kIdNo};

  const int exitCode = RunMain(platform);

  const testing::ShownBox question{std::string(kCommentQuestionText), kMbYesNo | kMbIconQuestion};
  const bool asked = !platform.boxes.empty() && platform.boxes.front() == question;
  const std::size_t expectedBoxes = asked ? 2 : 1;
  FUZZ_CHECK(platform.openedPaths.size() == 1);
  FUZZ_CHECK(platform.boxes.size() == expectedBoxes);

  if (exitCode == 1) {
    FUZZ_CHECK(platform.boxes.back() ==
               (testing::ShownBox{std::string(kFailureText), kMbOk | kMbIconWarning}));
    FUZZ_CHECK(platform.clipboardWrites == 0);
    FUZZ_CHECK(platform.clipboard == "sentinel");
    // One reason, and one the program has a name for: the page's own fault.
    FUZZ_CHECK(platform.failures.size() == 1);
    const FailureKind kind = platform.failures.front().kind;
    FUZZ_CHECK(kind == FailureKind::kNoMove || kind == FailureKind::kBadNumber ||
               kind == FailureKind::kBadPositionText || kind == FailureKind::kEmptyComment ||
               kind == FailureKind::kCp932AfterMark || kind == FailureKind::kBrokenSingleFile ||
               kind == FailureKind::kBrokenWebArchive || kind == FailureKind::kNoMoveInSingleFile);
    return exitCode;
  }
  FUZZ_CHECK(platform.failures.empty());
  FUZZ_CHECK(exitCode == 0);
  FUZZ_CHECK(platform.boxes.back() ==
             (testing::ShownBox{std::string(kRecordCopiedText), kMbOk | kMbIconInformation}));
  FUZZ_CHECK(platform.clipboardWrites == 1);
  FUZZ_CHECK(platform.pageClosed);
  CheckRecord(platform.clipboard, asked && yes);
  return exitCode;
}

}  // namespace fuzeki::fuzz
