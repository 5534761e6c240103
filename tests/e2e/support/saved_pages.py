"""Pages saved the ways browsers save them, independent of the program's
readers: by Debian's chromium itself (save_pages.mjs: the DOM written back
in the page's encoding and in UTF-8, a single-file snapshot without
scripts), a single-file save (.mht) in quoted-printable as Internet Explorer
writes it, one written by Python's email package (which writes a Shift_JIS
page in ISO-2022-JP), and a Safari web archive written by Python's plistlib
in its binary format.

  python3 saved_pages.py OUT PAGE...
writes every form of each PAGE (NAME.html) into OUT; see write_saved_pages."""

import os
import plistlib
from email import policy
from email.mime.image import MIMEImage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
import quopri
import re
import shutil
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
# The browser's saves take it a few seconds a page at most.
TIMEOUT = 300

BOUNDARY = "----=_NextPart_000_0000_01DB5E2A.6C1F3A40"


def single_file_save(page, charset="shift_jis", url="https://example.invalid/game.html"):
    """`page` (bytes) as the root part of a multipart/related message, in
    quoted-printable with CR LF line ends, a picture part after it."""
    body = quopri.encodestring(page.replace(b"\r\n", b"\n")).replace(b"\n", b"\r\n")
    head = (
        "From: <Saved by Windows Internet Explorer 11>\r\n"
        "Subject: =?shift_jis?B?ivuViA==?=\r\n"
        "Date: Sun, 3 Jan 2027 21:00:00 +0900\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/related;\r\n"
        '\ttype="text/html";\r\n'
        f'\tboundary="{BOUNDARY}"\r\n'
        "X-MimeOLE: Produced By Microsoft MimeOLE V6.1.7601.17609\r\n"
        "\r\n"
        "This is a multi-part message in MIME format.\r\n"
        "\r\n"
        f"--{BOUNDARY}\r\n"
        f'Content-Type: text/html;\r\n\tcharset="{charset}"\r\n'
        "Content-Transfer-Encoding: quoted-printable\r\n"
        f"Content-Location: {url}\r\n"
        "\r\n"
    ).encode("ascii")
    picture = (
        f"\r\n--{BOUNDARY}\r\n"
        "Content-Type: image/png\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Location: https://example.invalid/board.png\r\n"
        "\r\n"
        "iVBORw0KGgo=\r\n"
        f"\r\n--{BOUNDARY}--\r\n"
    ).encode("ascii")
    return head + body + picture


def email_single_file_save(page, charset="shift_jis"):
    """`page` (bytes in `charset`) as the root part, named by the start
    parameter, of a multipart/related message that Python's email package
    writes: a Shift_JIS page in ISO-2022-JP (7bit), a UTF-8 one in base64."""
    message = MIMEMultipart("related")
    message["Subject"] = "game"
    picture = MIMEImage(b"\x89PNG\r\n\x1a\n", "png")
    picture["Content-ID"] = "<board@example.invalid>"
    message.attach(picture)
    root = MIMEText(page.decode("cp932" if charset.lower() == "shift_jis" else charset), "html",
                    charset)
    root["Content-ID"] = "<page@example.invalid>"
    message.attach(root)
    message.set_param("start", "<page@example.invalid>")
    return message.as_bytes(policy=policy.SMTP)


def web_archive(page, encoding="shift_jis", url="https://example.invalid/game.html"):
    """`page` (bytes) as the main resource of a Safari web archive."""
    main = {
        "WebResourceData": page,
        "WebResourceFrameName": "",
        "WebResourceMIMEType": "text/html",
        "WebResourceTextEncodingName": encoding,
        "WebResourceURL": url,
    }
    picture = {
        "WebResourceData": b"\x89PNG\r\n\x1a\n",
        "WebResourceMIMEType": "image/png",
        "WebResourceResponse": b"",
        "WebResourceURL": "https://example.invalid/board.png",
    }
    return plistlib.dumps(
        {"WebMainResource": main, "WebSubresources": [picture]}, fmt=plistlib.FMT_BINARY
    )


def declared_charset(page):
    """The charset a page declares in its meta, Shift_JIS when it names none
    (as save_pages.mjs reads it)."""
    found = re.search(rb"charset=[\"']?([A-Za-z0-9_-]+)", page, re.IGNORECASE)
    return found.group(1).decode("ascii") if found else "Shift_JIS"


def write_saved_pages(out, pages, with_browser=True):
    """Every saved form of each page of `pages` (paths of NAME.html) written
    into the folder `out`: {page: {form: path}}, the forms "dom", "dom_utf8"
    and "snapshot" from chromium (with `with_browser`), "mht", "email" and
    "webarchive" of the page's bytes as they are."""
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    saved = {}
    for page in pages:
        page = Path(page)
        name = re.sub(r"\.html?$", "", page.name, flags=re.IGNORECASE)
        data = page.read_bytes()
        charset = declared_charset(data)
        forms = {"mht": out / f"{name}.mht", "email": out / f"{name}.email.mhtml",
                 "webarchive": out / f"{name}.webarchive"}
        forms["mht"].write_bytes(single_file_save(data, charset))
        forms["email"].write_bytes(email_single_file_save(data, charset))
        forms["webarchive"].write_bytes(web_archive(data, charset))
        if with_browser:
            forms.update(dom=out / f"{name}.dom.html", dom_utf8=out / f"{name}.dom-utf8.html",
                         snapshot=out / f"{name}.snapshot.mhtml")
        saved[str(page)] = forms
    if with_browser:
        node = os.environ.get("FUZEKI_NODE") or shutil.which("node") or "node"
        subprocess.run([node, str(HERE / "save_pages.mjs"), str(out), *map(str, pages)],
                       check=True, timeout=TIMEOUT)
    return saved


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: saved_pages.py OUT PAGE...")
    write_saved_pages(sys.argv[1], sys.argv[2:])
