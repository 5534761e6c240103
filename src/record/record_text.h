// The KIF layout of the record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/game_record.h"
#include "common/position.h"

namespace fuzeki {

// "棋戦：翠嶺杯争奪戦"
inline constexpr std::string_view kTournamentLine =
    "\x8A\xFB\x90\xED\x81\x46\x90\x89\x97\xE4\x94\x74\x91\x88\x92\x44\x90\xED";
// "手数----指手---------消費時間--"
inline constexpr std::string_view kColumnHeader =
    "\x8E\xE8\x90\x94----\x8E\x77\x8E\xE8---------\x8F\xC1\x94\xEF\x8E\x9E\x8A\xD4--";

// "手合割：", followed by the handicap's name
inline constexpr std::string_view kHandicapKey = "\x8E\xE8\x8D\x87\x8A\x84\x81\x46";

// Appends `number` as "%4d", a blank, the page's move text in plain KIF
// (AppendPlainMoveText, told whether the piece came from a hand), the
// origin's text and CR LF to the record's move lines. A line with an origin
// counts as one of the record's moves.
void AppendMoveLine(GameRecord& record, std::int32_t number, std::string_view moveText,
                    const MoveOrigin& origin);

// Appends a move's comment under the move line just appended, ending it with
// CR LF when it does not end so itself. An empty comment adds nothing.
void AttachComment(std::string_view comment, GameRecord& record);

// The whole record: tournament line, the handicap line when the record
// names a handicap, player lines, column header (each ending with CR LF),
// then the move lines. It is built in the buffer of the
// record's move lines, by inserting the header before them: every byte of
// the move lines moves up once. Where that buffer has room for the header,
// which it mostly has after growing, they move within it; otherwise they are
// copied into a larger buffer and, for that moment, held twice.
std::string AssembleRecord(GameRecord&& record);

}  // namespace fuzeki
