#include "record/record_text.h"

#include <cstdio>

#include "common/cp932.h"

namespace fuzeki {

void AppendMoveLine(GameRecord& record, std::int32_t number, std::string_view moveText,
                    std::string_view originText) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%4d", static_cast<int>(number));
  std::string& lines = record.moveLines;
  lines.append(digits, static_cast<std::size_t>(length));
  lines.push_back(' ');
  lines.append(moveText);
  lines.append(originText);
  lines.append(kCrLf);
}

std::string AssembleRecord(const GameRecord& record) {
  std::string text;
  text.reserve(kTournamentLine.size() + record.senteLine.size() + record.goteLine.size() +
               kColumnHeader.size() + 4 * kCrLf.size() + record.moveLines.size());
  text.append(kTournamentLine).append(kCrLf);
  text.append(record.senteLine).append(kCrLf);
  text.append(record.goteLine).append(kCrLf);
  text.append(kColumnHeader).append(kCrLf);
  text.append(record.moveLines);
  return text;
}

}  // namespace fuzeki
