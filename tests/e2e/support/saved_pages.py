"""Pages saved the ways browsers save them, written by Python's own
libraries, independent of the program's readers: a single-file save (.mht)
in quoted-printable as Internet Explorer writes it, and a Safari web
archive written by plistlib in its binary format."""

import plistlib
import quopri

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
