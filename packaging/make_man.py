#!/usr/bin/env python3
"""Writes the manual page of the program from its own --help, so that the two
never say different things.

    make_man.py PROGRAM LANGUAGE OUTPUT

LANGUAGE is "en" or "ja": the program is run with its message locale set to
match (LC_ALL), and the page's standard headings follow it.

The help has a fixed layout, which is what this reads: the usage line, a
one-line summary, paragraphs, then sections: a heading line that ends with
":" followed by items, each a term and its text in two columns, the text
going on in lines indented further.
"""

import os
import re
import subprocess
import sys

HEADINGS = {
    "en": {"name": "NAME", "synopsis": "SYNOPSIS", "description": "DESCRIPTION",
           "manual": "User Commands", "locale": "C.UTF-8"},
    "ja": {"name": "名前", "synopsis": "書式", "description": "説明",
           "manual": "ユーザーコマンド", "locale": "ja_JP.UTF-8"},
}


def run(program, language, option):
    env = {k: v for k, v in os.environ.items()
           if k not in ("LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE")}
    env["LC_ALL"] = HEADINGS[language]["locale"]
    return subprocess.run([program, option], check=True, capture_output=True, env=env,
                          timeout=60).stdout.decode("utf-8")


def wide(char):
    return ord(char) > 0x2E7F


def breaks_after(char, following):
    """Whether a Japanese line may break between the two characters: between
    two wide ones, but never before closing or after opening punctuation."""
    return (wide(char) and wide(following) and char not in "「『（" and
            following not in "。、」』）")


def escape(text):
    """Plain text for roff: backslashes kept, hyphen-minus kept as such (so
    that options can be copied), no line taken for a request. Japanese text
    has no blanks to break lines at, so roff is told it may break after any
    of its characters."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    text = "".join(c + "\\:" if breaks_after(c, n) else c for c, n in zip(text, text[1:] + " "))
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def synopsis(usage):
    program, _, rest = usage.partition(" ")
    words = re.sub(r"[^\[\]\.\s]+", lambda m: "\\fI" + escape(m.group(0)) + "\\fR", rest)
    return f".B {escape(program)}\n{words}"


def term(text):
    """Options and numbers in bold, what stands for a value in italics."""
    parts = []
    for token in text.split(" "):
        core = token.rstrip(",")
        comma = token[len(core):]
        font = "B" if core.startswith("-") or core.isdigit() else "I"
        parts.append(f"\\f{font}{escape(core)}\\fR{comma}")
    return " ".join(parts)


def join(first, second):
    """Two lines of one paragraph: a blank between them, but none where
    Japanese text runs on from one to the next (it has no blanks between
    words)."""
    first, second = first.strip(), second.strip()
    if not first or not second:
        return first + second
    if first[-1] in "。、" or (wide(first[-1]) and wide(second[0])):
        return first + second
    return first + " " + second


def parse(help_text):
    """(usage, summary, [(heading or None, [paragraph or (term, text)])])."""
    lines = help_text.rstrip("\n").split("\n")
    usage = lines[0].split(": ", 1)[1].strip() if ": " in lines[0] else lines[0]
    summary = lines[1].strip()
    sections = [(None, [])]
    index = 2
    while index < len(lines):
        if not lines[index].strip():
            index += 1
            continue
        block = []
        while index < len(lines) and lines[index].strip():
            block.append(lines[index])
            index += 1
        if block[0].endswith(":") and not block[0].startswith(" "):
            items = []
            for line in block[1:]:
                if line.startswith("  ") and not line.startswith("   "):
                    name, _, text = line.strip().partition("  ")
                    items.append((name.strip(), text.strip()))
                elif items:
                    name, text = items[-1]
                    items[-1] = (name, join(text, line))
                else:
                    raise ValueError(f"text before the first item: {line!r}")
            sections.append((block[0][:-1], items))
        else:
            paragraph = ""
            for line in block:
                paragraph = join(paragraph, line)
            sections[-1][1].append(paragraph)
    return usage, summary, sections


def man_page(program, language):
    headings = HEADINGS[language]
    usage, summary, sections = parse(run(program, language, "--help"))
    version = run(program, language, "--version").strip()
    name = usage.split(" ", 1)[0]
    out = [f'.TH {name.upper()} 1 "" "{escape(version)}" "{headings["manual"]}"',
           # Ragged right: stretching the blanks of a line that also holds
           # Japanese text looks like a gap in it. No hyphenation: words
           # such as option names stay whole.
           ".ad l",
           ".nh",
           f".SH {headings['name']}",
           f"{escape(name)} \\- {escape(summary.rstrip('.。'))}",
           f".SH {headings['synopsis']}",
           synopsis(usage)]
    for heading, entries in sections:
        if heading is None:
            title = headings["description"]
        else:
            title = heading.upper() if language == "en" else heading
        out.append(f'.SH "{title}"')
        for entry in entries:
            if isinstance(entry, str):
                out += [".PP", escape(entry)]
            else:
                out += [".TP", term(entry[0]), escape(entry[1])]
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 4 or sys.argv[2] not in HEADINGS:
        sys.exit("usage: make_man.py PROGRAM en|ja OUTPUT")
    program, language, output = sys.argv[1:]
    page = man_page(program, language)
    with open(output, "w", encoding="utf-8") as out:
        out.write(page)


if __name__ == "__main__":
    main()
