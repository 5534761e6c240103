/*
 * Spells moves as a game page shows them, in CP932. Text() holds the converted parts, which the
 * other functions join in the order mark, destination, piece name, telling words, ending.
 * PlainText gives the one KIF spelling and MarkedText puts the side's mark before it, while
 * DialectText draws from the caller's generator which of the enabled spellings to use.
 */
#include "support/games/move_texts.h"

#include <array>
#include <vector>

#include "platform/linux/cp932_iconv.h"

namespace fuzeki::games {
namespace {

// The pieces of a move text, converted once.
struct Texts {
  std::array<std::string, 10> files;  // by file, from 1
  std::array<std::string, 10> ranks;  // by rank, from 1
  // Empty at 0 and 13, which name no piece; a promoted kind stands 8 above its plain one, as 銀 at
  // 4 and 成銀 at 12.
  std::array<std::string, 16> names;  // KIF's, by code & 15
  // Second names under the same index; an empty entry means the piece has none.
  std::array<std::string, 16> otherNames;
  std::string same, mark[2], promote, decline, raw, drop;
  std::array<std::string, 4> standings;
  std::array<std::string, 4> motions;
};

// The table is built on the first call and shared afterwards, so the converter runs once per
// string.
const Texts& Text() {
  static const Texts texts = [] {
    Texts t;
    static constexpr std::string_view kFiles[] = {"１", "２", "３", "４", "５",
                                                  "６", "７", "８", "９"};
    static constexpr std::string_view kRanks[] = {"一", "二", "三", "四", "五",
                                                  "六", "七", "八", "九"};
    for (int i = 0; i < 9; ++i) {
      t.files[i + 1] = Cp932(kFiles[i]);
      t.ranks[i + 1] = Cp932(kRanks[i]);
    }
    static constexpr std::string_view kNames[] = {"",     "歩", "香", "桂", "銀",   "金",
                                                  "角",   "飛", "玉", "と", "成香", "成桂",
                                                  "成銀", "",   "馬", "龍"};
    for (int i = 0; i < 16; ++i) t.names[i] = Cp932(kNames[i]);
    t.otherNames[kKing] = Cp932("王");
    t.otherNames[kRook + kPromoted] = Cp932("竜");
    t.otherNames[kLance + kPromoted] = Cp932("杏");
    t.otherNames[kKnight + kPromoted] = Cp932("圭");
    t.otherNames[kSilver + kPromoted] = Cp932("全");
    t.same = Cp932("同");
    t.mark[kSente] = Cp932("▲");
    t.mark[kGote] = Cp932("△");
    t.promote = Cp932("成");
    t.decline = Cp932("不成");
    t.raw = Cp932("生");
    t.drop = Cp932("打");
    // Indexed by the numeric values of a move's `standing` and `motion`, so the order here must
    // match those enumerators; 0 adds no word.
    t.standings = {"", Cp932("右"), Cp932("左"), Cp932("直")};
    t.motions = {"", Cp932("上"), Cp932("引"), Cp932("寄")};
    return t;
  }();
  return texts;
}

const std::string& FullWidthBlank() {
  static const std::string blank = Cp932("　");
  return blank;
}

std::string Destination(const PlayedMove& move) {
  const Texts& t = Text();
  return move.sameSquare ? t.same + FullWidthBlank()
                         : t.files[FileOf(move.move.to)] + t.ranks[RankOf(move.move.to)];
}

}  // namespace

std::string Cp932(std::string_view utf8) {
  return linux_platform::Utf16ToCp932(linux_platform::Utf8ToUtf16(utf8));
}

// The name is that of the piece before the move, so a promoting silver reads 銀成, while an already
// promoted one reads 成銀. A declined promotion leaves no trace here.
std::string PlainText(const PlayedMove& move) {
  const Texts& t = Text();
  std::string text = Destination(move) + t.names[move.piece & 15];
  if (move.move.IsDrop()) {
    text += t.drop;
  } else if (move.move.promote) {
    text += t.promote;
  }
  return text;
}

std::string MarkedText(const PlayedMove& move) { return Text().mark[move.side] + PlainText(move); }

std::string_view FormName(Form form) {
  switch (form) {
    case kMarks:
      return "marks";
    case kSame:
      return "same";
    case kNames:
      return "names";
    case kWords:
      return "words";
    case kDeclined:
      return "declined";
    case kDrops:
      return "drops";
    case kAllForms:
      break;
  }
  return "";
}

// Each draw is made only when its form is enabled and applies to the move, so switching a form off
// also shifts the later draws from the same generator.
std::string DialectText(const PlayedMove& move, testing::Random& random, bool marks,
                        unsigned forms) {
  const Texts& t = Text();
  std::string text;
  if (marks && (forms & kMarks) && random.Chance(90)) text += t.mark[move.side];
  if (move.sameSquare && (forms & kSame)) {
    static const std::array<std::string, 3> kSames = {t.same + FullWidthBlank(), t.same,
                                                      t.same + " "};
    text += kSames[random.Below(3)];
  } else {
    text += Destination(move);
  }
  const std::string& other = t.otherNames[move.piece & 15];
  // The draw comes last in the condition, so pieces without a second name use up no random number.
  text +=
      (forms & kNames) && !other.empty() && random.Chance(50) ? other : t.names[move.piece & 15];
  if ((forms & kWords) && random.Chance(80)) {
    text += t.standings[static_cast<int>(move.standing)];
    text += t.motions[static_cast<int>(move.motion)];
  }
  if (move.move.IsDrop()) {
    // With kDrops off, 打 is written without a draw.
    if (!(forms & kDrops) || random.Chance(50)) text += t.drop;
  } else if (move.move.promote) {
    text += t.promote;
  } else if (move.declined && (forms & kDeclined)) {
    // The empty choice makes a declined promotion look like a move that could not promote, as it
    // does with kDeclined off.
    static const std::array<std::string, 3> kDeclines = {t.decline, t.raw, ""};
    text += kDeclines[random.Below(3)];
  }
  return text;
}

}  // namespace fuzeki::games
