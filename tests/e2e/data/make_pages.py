#!/usr/bin/env python3
"""Writes the end-to-end test pages (CP932) and the records expected from them.

Run it from anywhere: `python3 tests/e2e/data/make_pages.py`. The pages are
small hand-written games; only their position lines are computed, by the tiny
board below. The expected records are written out by hand, line by line: the
move texts as plain KIF writes them, without the pages' side marks, and the
pawn the page puts from a hand without 打 written with it. A comment keeps the
marks it mentions moves with.
"""

import pathlib

HERE = pathlib.Path(__file__).resolve().parent

# Piece codes in position texts: the first player's pieces 1-8, the second
# player's 17-24 (only zero against non-zero matters to the reader).
PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK, KING = range(1, 9)
HORSE = 13
GOTE = 16


def initial_board():
    board = {}
    back = [LANCE, KNIGHT, SILVER, GOLD, KING, GOLD, SILVER, KNIGHT, LANCE]
    for i, piece in enumerate(back, start=1):
        board[(i, 9)] = piece
        board[(i, 1)] = piece + GOTE
    for f in range(1, 10):
        board[(f, 7)] = PAWN
        board[(f, 3)] = PAWN + GOTE
    board[(8, 8)] = BISHOP
    board[(2, 8)] = ROOK
    board[(2, 2)] = BISHOP + GOTE
    board[(8, 2)] = ROOK + GOTE
    return board


class Game:
    def __init__(self):
        self.board = initial_board()
        self.hands = [[0] * 40, [0] * 40]

    def text(self):
        fields = [self.board.get((f, r), 0) for r in range(1, 10) for f in range(9, 0, -1)]
        fields += self.hands[0] + self.hands[1]
        return "|" + "".join(f"{v}|" for v in fields)

    def move(self, frm, to, promote=0):
        piece = self.board.pop(frm)
        side = 1 if piece > GOTE else 0
        taken = self.board.get(to)
        if taken:
            kind = taken - GOTE if taken > GOTE else taken
            kind = {HORSE: BISHOP}.get(kind, kind)
            hand = self.hands[side]
            hand[hand.index(0)] = kind
        self.board[to] = piece + promote
        return self.text()

    def drop(self, side, kind, to):
        hand = self.hands[side]
        hand[hand.index(kind)] = 0
        self.board[to] = kind + (GOTE if side else 0)
        return self.text()


def entry(number, move, position):
    return f' sasite[{number}]="{move}";\n kyokumen[{number}]="{position}";\n'


def write(name, text, newline="\r\n"):
    (HERE / name).write_bytes(text.replace("\n", newline).encode("cp932"))


def with_comments_page():
    g = Game()
    start = g.text()
    return (
        "<HTML>\n<HEAD>\n"
        '<META http-equiv="Content-Type" content="text/html; charset=Shift_JIS">\n'
        "<TITLE>練習対局</TITLE>\n"
        '<SCRIPT language="JavaScript">\n'
        + entry(0, "開始盤面", start)
        + r' comment[1]="初手▲７六歩は角道を開ける。\n△３四歩と応じるのが代表的な出だし。";' + "\n"
        + entry(1, "▲７六歩", g.move((7, 7), (7, 6)))
        + r' comment[2]="飛車先を突く\t\"居飛車\"\\宣言\n";' + "\n"
        + entry(2, "△８四歩", g.move((8, 3), (8, 4)))
        + ' comment[3]="後で置き換えられる";\n'
        + r' comment[3]="置き換え後\n";' + "\n"
        + entry(3, "▲７七角", g.move((8, 8), (7, 7)))
        + entry(4, "△３四歩", g.move((3, 3), (3, 4)))
        + ' comment[4]="指した後のコメント";\n'
        + ' comment[5]="５手目";\n'
        + entry(5, "▲８八銀", g.move((7, 9), (8, 8)))
        + entry(6, "△７七角成", g.move((2, 2), (7, 7), promote=HORSE - BISHOP))
        + entry(7, "▲同　銀", g.move((8, 8), (7, 7)))
        + entry(8, "△５五角打", g.drop(1, BISHOP, (5, 5)))
        + "</SCRIPT>\n</HEAD>\n<BODY>\n"
        "<B>先手：練習 一郎</B><BR>\n"
        "<B>後手：試験 花子</B><BR>\n"
        "</BODY>\n</HTML>\n"
    )


WITH_COMMENTS_YES = """\
棋戦：翠嶺杯争奪戦
先手：練習 一郎
後手：試験 花子
手数----指手---------消費時間--
   1 ７六歩(77)
*初手▲７六歩は角道を開ける。
*△３四歩と応じるのが代表的な出だし。
   2 ８四歩(83)
*飛車先を突く\t"居飛車"\\宣言
   3 ７七角(88)
*置き換え後
   4 ３四歩(33)
   5 ８八銀(79)
*５手目
   6 ７七角成(22)
   7 同　銀(88)
   8 ５五角打
"""

WITH_COMMENTS_NO = """\
棋戦：翠嶺杯争奪戦
先手：練習 一郎
後手：試験 花子
手数----指手---------消費時間--
   1 ７六歩(77)
   2 ８四歩(83)
   3 ７七角(88)
   4 ３四歩(33)
   5 ８八銀(79)
   6 ７七角成(22)
   7 同　銀(88)
   8 ５五角打
"""


def without_comments_page():
    g = Game()
    start = g.text()
    moves = [
        ("▲２六歩", (2, 7), (2, 6)),
        ("△８四歩", (8, 3), (8, 4)),
        ("▲２五歩", (2, 6), (2, 5)),
        ("△８五歩", (8, 4), (8, 5)),
        ("▲７八金", (6, 9), (7, 8)),
        ("△３二金", (4, 1), (3, 2)),
        ("▲２四歩", (2, 5), (2, 4)),
        ("△同　歩", (2, 3), (2, 4)),
        ("▲同　飛", (2, 8), (2, 4)),
        ("△２三歩", None, (2, 3)),
        ("▲２八飛", (2, 4), (2, 8)),
    ]
    lines = "<html><body>\n<B>先手：片側 だけ</B>\n<pre>\n" + entry(0, "開始盤面", start)
    for number, (text, frm, to) in enumerate(moves, start=1):
        position = g.drop(1, PAWN, to) if frm is None else g.move(frm, to)
        lines += entry(number, text, position)
    return lines + "</pre>\n</body></html>\n"


WITHOUT_COMMENTS = """\
棋戦：翠嶺杯争奪戦
先手：片側 だけ

手数----指手---------消費時間--
   1 ２六歩(27)
   2 ８四歩(83)
   3 ２五歩(26)
   4 ８五歩(84)
   5 ７八金(69)
   6 ３二金(41)
   7 ２四歩(25)
   8 同　歩(23)
   9 同　飛(28)
  10 ２三歩打
  11 ２八飛(24)
"""

NO_MOVES_PAGE = """\
<HTML><BODY>
<B>先手：練習 一郎</B>
<B>後手：試験 花子</B>
 sasite[1]="▲７六歩"; 
 kyokumen[1]="|";
</BODY></HTML>
"""


def bad_comment_number_page():
    g = Game()
    return (
        entry(0, "開始盤面", g.text())
        + ' comment[1 ]="番号の後に空白";\n'
        + entry(1, "▲７六歩", g.move((7, 7), (7, 6)))
    )


def main():
    write("with_comments.html", with_comments_page())
    write("with_comments_yes.kif", WITH_COMMENTS_YES)
    write("with_comments_no.kif", WITH_COMMENTS_NO)
    write("without_comments.html", without_comments_page(), newline="\n")
    write("without_comments.kif", WITHOUT_COMMENTS)
    write("no_moves.html", NO_MOVES_PAGE)
    write("bad_comment_number.html", bad_comment_number_page())


if __name__ == "__main__":
    main()
