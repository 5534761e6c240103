#!/usr/bin/env python3
"""Writes examples/game.html, a saved game page in CP932, and examples/game.kif,
the record fuzeki makes from it when comments are wanted; and the same game
without its commentary, examples/game_no_comments.html with its record
examples/game_no_comments.kif (a page that asks nothing, for measuring a
whole run).

The game is played out on a small board simulator that checks every move
(the piece's movement, blocked lines, promotion, drops, leaving one's own king
in check), so the position lines of the page are those of a real game.

Run: python3 examples/make_game.py
"""

import pathlib

HERE = pathlib.Path(__file__).resolve().parent

SENTE, GOTE = 0, 1
MARK = {SENTE: "▲", GOTE: "△"}
DIGITS = "０１２３４５６７８９"
NUMERALS = "〇一二三四五六七八九"

# Piece kinds, also their codes in the position text; a promoted piece adds 8
# and the second player's pieces add 16.
PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK, KING = range(1, 9)
NAMES = {PAWN: "歩", LANCE: "香", KNIGHT: "桂", SILVER: "銀", GOLD: "金", BISHOP: "角",
         ROOK: "飛", KING: "玉"}
PROMOTED_NAMES = {PAWN: "と", LANCE: "成香", KNIGHT: "成桂", SILVER: "成銀", BISHOP: "馬",
                  ROOK: "龍"}
LETTERS = {"P": PAWN, "L": LANCE, "N": KNIGHT, "S": SILVER, "G": GOLD, "B": BISHOP, "R": ROOK}

GOLD_STEPS = [(0, -1), (-1, -1), (1, -1), (-1, 0), (1, 0), (0, 1)]
SILVER_STEPS = [(0, -1), (-1, -1), (1, -1), (-1, 1), (1, 1)]
KING_STEPS = [(df, dr) for df in (-1, 0, 1) for dr in (-1, 0, 1) if (df, dr) != (0, 0)]
DIAGONALS = [(-1, -1), (1, -1), (-1, 1), (1, 1)]
ORTHOGONALS = [(0, -1), (0, 1), (-1, 0), (1, 0)]


class Piece:
    def __init__(self, side, kind, promoted=False):
        self.side, self.kind, self.promoted = side, kind, promoted

    def code(self):
        return self.kind + (8 if self.promoted else 0) + (16 if self.side == GOTE else 0)

    def name(self):
        return PROMOTED_NAMES[self.kind] if self.promoted else NAMES[self.kind]


class IllegalMove(Exception):
    pass


class Board:
    def __init__(self):
        self.cells = {}
        self.hands = {SENTE: [0] * 40, GOTE: [0] * 40}
        back = [LANCE, KNIGHT, SILVER, GOLD, KING, GOLD, SILVER, KNIGHT, LANCE]
        for i, kind in enumerate(back, start=1):
            self.cells[(i, 9)] = Piece(SENTE, kind)
            self.cells[(10 - i, 1)] = Piece(GOTE, kind)
        for f in range(1, 10):
            self.cells[(f, 7)] = Piece(SENTE, PAWN)
            self.cells[(f, 3)] = Piece(GOTE, PAWN)
        self.cells[(8, 8)] = Piece(SENTE, BISHOP)
        self.cells[(2, 8)] = Piece(SENTE, ROOK)
        self.cells[(2, 2)] = Piece(GOTE, BISHOP)
        self.cells[(8, 2)] = Piece(GOTE, ROOK)

    def text(self):
        """The position text: a leading "|", then 161 fields each closed by "|":
        ranks 1 to 9, files 9 to 1, then the first and the second player's hand."""
        fields = []
        for rank in range(1, 10):
            for file in range(9, 0, -1):
                piece = self.cells.get((file, rank))
                fields.append(piece.code() if piece else 0)
        fields += self.hands[SENTE] + self.hands[GOTE]
        return "|" + "".join(f"{value}|" for value in fields)

    # Movement.

    def reaches(self, frm, to):
        """Whether the piece on `frm` attacks `to` (ignoring what stands there)."""
        piece = self.cells[frm]
        orient = 1 if piece.side == SENTE else -1
        df, dr = to[0] - frm[0], (to[1] - frm[1]) * orient  # dr < 0: towards the enemy

        def step(steps):
            return (df, dr) in steps

        def slide(directions):
            for sf, sr in directions:
                for n in range(1, 9):
                    if (df, dr) == (sf * n, sr * n):
                        return all((frm[0] + sf * k, frm[1] + sr * k * orient) not in self.cells
                                   for k in range(1, n))
            return False

        kind = piece.kind
        if piece.promoted and kind in (PAWN, LANCE, KNIGHT, SILVER):
            return step(GOLD_STEPS)
        if kind == PAWN:
            return (df, dr) == (0, -1)
        if kind == LANCE:
            return slide([(0, -1)])
        if kind == KNIGHT:
            return (df, dr) in [(-1, -2), (1, -2)]
        if kind == SILVER:
            return step(SILVER_STEPS)
        if kind == GOLD:
            return step(GOLD_STEPS)
        if kind == KING:
            return step(KING_STEPS)
        if kind == BISHOP:
            return slide(DIAGONALS) or (piece.promoted and step(ORTHOGONALS))
        if kind == ROOK:
            return slide(ORTHOGONALS) or (piece.promoted and step(DIAGONALS))
        raise AssertionError(kind)

    def in_check(self, side):
        king = next(sq for sq, p in self.cells.items() if p.side == side and p.kind == KING)
        return any(p.side != side and self.reaches(sq, king) for sq, p in self.cells.items())

    @staticmethod
    def in_zone(side, square):
        return square[1] <= 3 if side == SENTE else square[1] >= 7

    def move(self, side, frm, to, promote):
        piece = self.cells.get(frm)
        if piece is None or piece.side != side:
            raise IllegalMove(f"no piece of the side to move on {frm}")
        target = self.cells.get(to)
        if target is not None and target.side == side:
            raise IllegalMove(f"own piece on {to}")
        if not self.reaches(frm, to):
            raise IllegalMove(f"{piece.name()} cannot go from {frm} to {to}")
        if promote and (piece.promoted or piece.kind in (GOLD, KING)
                        or not (self.in_zone(side, frm) or self.in_zone(side, to))):
            raise IllegalMove("cannot promote")
        name = piece.name()
        del self.cells[frm]
        if target is not None:
            hand = self.hands[side]
            hand[hand.index(0)] = target.kind
        self.cells[to] = Piece(side, piece.kind, piece.promoted or promote)
        if self.in_check(side):
            raise IllegalMove("own king left in check")
        return name

    def drop(self, side, kind, to):
        hand = self.hands[side]
        if kind not in hand:
            raise IllegalMove(f"no {NAMES[kind]} in hand")
        if to in self.cells:
            raise IllegalMove(f"{to} is occupied")
        last = 1 if side == SENTE else 9
        if kind in (PAWN, LANCE) and to[1] == last or kind == KNIGHT and abs(to[1] - last) < 2:
            raise IllegalMove("the piece could never move")
        if kind == PAWN and any(p.side == side and p.kind == PAWN and not p.promoted and sq[0] == to[0]
                                for sq, p in self.cells.items()):
            raise IllegalMove("second pawn on the file")
        hand[hand.index(kind)] = 0
        self.cells[to] = Piece(side, kind)
        if self.in_check(side):
            raise IllegalMove("own king left in check")
        return NAMES[kind]


def square(text):
    return int(text[0]), int(text[1])


# The game: "77-76" moves a piece, "22-77+" promotes it, "B*44" drops one.
# A text after the move is the comment shown before it is played.
GAME = [
    ("77-76", "角換わりを目指す出だし。\\n両者の研究が試される一局となった。\\n"),
    ("83-84", None),
    ("27-26", None),
    ("84-85", None),
    ("88-77", "▲７七角と上がって８筋を受ける。\\n代表的な形で、後手が角を交換するかが焦点。"),
    ("33-34", None),
    ("79-88", None),
    ("22-77+", "後手から角を交換した。\\n一手損になるが、\\\"角換わり\\\"の将棋に落ち着いた。\\n"),
    ("88-77", None),
    ("31-22", None),
    ("39-38", None),
    ("71-72", None),
    ("47-46", None),
    ("22-33", None),
    ("38-47", "右銀を４七に上がり、攻めの形を作る。\\n"),
    ("63-64", None),
    ("59-68", None),
    ("72-63", None),
    ("69-78", None),
    ("51-42", None),
    ("26-25", None),
    ("61-52", None),
    ("37-36", None),
    ("42-31", None),
    ("29-37", "桂を跳ねて４五の地点を狙う。\\n\\t控室の検討でも本命視されていた手。\\n"),
    ("73-74", None),
    ("49-58", None),
    ("43-44", None),
    ("46-45", "開戦。\\n"),
    ("44-45", None),
    ("37-45", None),
    ("33-44", None),
    ("25-24", None),
    ("23-24", None),
    ("P*23", "継ぎ歩に続く垂らしの歩。\\n後手玉の懐を直接狙う。\\n"),
    ("44-45", None),
    ("23-22+", None),
    ("31-22", None),
    ("B*44", "角を打って王手。\\n"),
    ("N*33", "桂の合駒はやむを得ない。"),
    ("28-24", None),
    ("P*23", "ここで中継は終了。\\n以下の指し手は次回の解説で。\\n"),
]

SENTE_PLAYER = "朝比奈 蒼"
GOTE_PLAYER = "久遠寺 灯"


def play(comments=True):
    """Plays GAME; returns the page's script lines and the expected move lines,
    with the commentary or without."""
    board = Board()
    script = [' sasite[0]="開始盤面";', f' kyokumen[0]="{board.text()}";']
    record = []
    previous_to = None
    for number, (move, comment) in enumerate(GAME, start=1):
        comment = comment if comments else None
        side = SENTE if number % 2 else GOTE
        if "*" in move:
            kind = LETTERS[move[0]]
            to = square(move[2:4])
            name = board.drop(side, kind, to) + "打"
            origin = ""
        else:
            frm, to = square(move[0:2]), square(move[3:5])
            promote = move.endswith("+")
            name = board.move(side, frm, to, promote) + ("成" if promote else "")
            origin = f"({frm[0]}{frm[1]})"
        where = "同　" if to == previous_to else DIGITS[to[0]] + NUMERALS[to[1]]
        previous_to = to
        text = MARK[side] + where + name
        if comment is not None:
            script.append(f' comment[{number}]="{comment}";')
        script.append(f' sasite[{number}]="{text}";')
        script.append(f' kyokumen[{number}]="{board.text()}";')
        # The record's move text is plain KIF: no side mark.
        record.append(f"{number:4d} {where}{name}{origin}")
        if comment is not None:
            record.append(unescape(comment))
    return script, record


def unescape(comment):
    """The comment as the record shows it: "*" lines."""
    lines = (comment.replace('\\"', '"').replace("\\t", "\t")
             .split("\\n"))
    if lines[-1] == "":
        lines.pop()
    return "\n".join("*" + line for line in lines)


def page(script):
    moves = len(GAME)
    return "\n".join([
        '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">',
        "<HTML>",
        "<HEAD>",
        '<META http-equiv="Content-Type" content="text/html; charset=Shift_JIS">',
        "<TITLE>第7期翠嶺杯争奪戦 本戦1回戦 棋譜中継</TITLE>",
        '<LINK rel="stylesheet" type="text/css" href="kifu.css">',
        '<SCRIPT type="text/javascript">',
        "<!--",
        "var sasite = new Array();",
        "var kyokumen = new Array();",
        "var comment = new Array();",
        *script,
        "var tesu = 0;",
        "function show(n) {",
        "  if (n < 0 || n >= sasite.length) return;",
        "  tesu = n;",
        '  document.getElementById("te").innerHTML = sasite[n];',
        '  document.getElementById("kaisetsu").innerHTML =',
        '    comment[n] ? comment[n].replace(/\\n/g, "<BR>") : "";',
        "}",
        "//-->",
        "</SCRIPT>",
        "</HEAD>",
        '<BODY onload="show(0)">',
        "<H2>第7期翠嶺杯争奪戦 本戦1回戦</H2>",
        "<TABLE border=\"0\" cellpadding=\"2\">",
        "<TR><TD>対局日</TD><TD>2024年5月18日（土）</TD></TR>",
        "<TR><TD>持ち時間</TD><TD>各3時間</TD></TR>",
        "<TR><TD><B>先手：" + SENTE_PLAYER + " 六段</B></TD></TR>",
        "<TR><TD><B>後手：" + GOTE_PLAYER + " 五段</B></TD></TR>",
        "</TABLE>",
        '<DIV id="ban"><IMG src="ban.gif" width="410" height="454" alt="盤面"></DIV>',
        '<P>指し手：<SPAN id="te"></SPAN></P>',
        '<FORM name="ctrl">',
        '<INPUT type="button" value="|&lt;" onclick="show(0)">',
        '<INPUT type="button" value="&lt;" onclick="show(tesu - 1)">',
        '<INPUT type="button" value="&gt;" onclick="show(tesu + 1)">',
        f'<INPUT type="button" value="&gt;|" onclick="show({moves})">',
        "</FORM>",
        '<P id="kaisetsu"></P>',
        f"<P>{moves}手目までの中継です。解説：翠嶺杯中継担当</P>",
        "</BODY>",
        "</HTML>",
        "",
    ])


def main():
    for name, comments in (("game", True), ("game_no_comments", False)):
        script, record = play(comments)
        html = page(script).replace("\n", "\r\n").encode("cp932")
        (HERE / f"{name}.html").write_bytes(html)
        kif = "\n".join([
            "棋戦：翠嶺杯争奪戦",
            f"先手：{SENTE_PLAYER} 六段",
            f"後手：{GOTE_PLAYER} 五段",
            "手数----指手---------消費時間--",
            *record,
            "",
        ])
        (HERE / f"{name}.kif").write_bytes(kif.replace("\n", "\r\n").encode("cp932"))


if __name__ == "__main__":
    main()
