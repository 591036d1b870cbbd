#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Parses an upload body from the device link with Python's own MIME parser, a
client that shares no code with ours, and checks the field, file name and bytes.

The controller's Content-Type separates the boundary with a comma
("multipart/form-data, boundary=B"). The script reports what the standard parser
makes of that form as it stands, then checks the body under the standard
"; boundary=B" form, where the body itself must parse exactly.

usage: check_multipart.py MULTIPART_DUMP
"""
import email.parser
import email.policy
import subprocess
import sys
import tempfile
from pathlib import Path


def parse(content_type: str, body: bytes):
    head = f"MIME-Version: 1.0\r\nContent-Type: {content_type}\r\n\r\n".encode("ascii")
    return email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)


def file_parts(message):
    if not message.is_multipart():
        return []
    return [part for part in message.iter_parts()
            if part.get_param("name", header="content-disposition") is not None]


def main() -> int:
    dump = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        body_path = Path(folder, "body.bin")
        frame_path = Path(folder, "frame.bin")
        content_type = subprocess.run([dump, str(body_path), str(frame_path)], check=True,
                                      capture_output=True, text=True).stdout.strip()
        body = body_path.read_bytes()
        frame = frame_path.read_bytes()

    print(f"Content-Type: {content_type}; body {len(body)} bytes")
    if len(body) != 1_920_182:
        print(f"FAIL: body is {len(body)} bytes, expected 1920182")
        return 1

    as_sent = parse(content_type, body)
    parts = file_parts(as_sent)
    if parts:
        print(f"comma form as sent: accepted, {len(parts)} part(s)")
    else:
        defects = [type(d).__name__ for d in as_sent.defects]
        print(f"comma form as sent: not read as multipart by email.parser "
              f"(boundary param {as_sent.get_boundary()!r}, content type "
              f"{as_sent.get_content_type()!r}, defects {defects})")

    standard = parse(content_type.replace(", boundary=", "; boundary=", 1), body)
    parts = file_parts(standard)
    if standard.defects:
        print(f"FAIL: defects in the body: {standard.defects}")
        return 1
    if len(parts) != 1:
        print(f"FAIL: {len(parts)} form parts, expected 1")
        return 1
    part = parts[0]
    name = part.get_param("name", header="content-disposition")
    filename = part.get_filename()
    data = part.get_payload(decode=True)
    if name != "uploadedfile" or filename != "arrayadr.bin" or data != frame:
        print(f"FAIL: field {name!r}, file {filename!r}, {len(data)} bytes, "
              f"bytes equal: {data == frame}")
        return 1
    print(f"standard form: field {name!r}, file {filename!r}, {len(data)} bytes, exact")
    return 0


if __name__ == "__main__":
    sys.exit(main())
