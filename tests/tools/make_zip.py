#!/usr/bin/env python3
"""Builds a zip archive for the extraction tests from a JSON description on standard input.

Each member: {"name", "data" (text), "mode" (Unix mode, optional), "declared_size" (optional:
rewritten in the central directory), "corrupt" (optional: one content byte flipped), "zip": a nested
member list written as a zip archive in place of data}.
"""
import io
import json
import struct
import sys
import zipfile


def build(members):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as archive:
        for member in members:
            info = zipfile.ZipInfo(member["name"], date_time=(2024, 1, 1, 0, 0, 0))
            if "mode" in member:
                info.external_attr = member["mode"] << 16
            data = build(member["zip"]) if "zip" in member else member.get("data", "").encode()
            archive.writestr(info, data)
    raw = bytearray(buffer.getvalue())
    for member in members:
        name = member["name"].encode()
        if "declared_size" in member:
            at = raw.find(b"PK\x01\x02" + bytes(0))
            while at >= 0:
                length = struct.unpack_from("<H", raw, at + 28)[0]
                if raw[at + 46:at + 46 + length] == name:
                    struct.pack_into("<I", raw, at + 24, member["declared_size"])
                at = raw.find(b"PK\x01\x02", at + 4)
        if member.get("corrupt"):
            data = member.get("data", "").encode()
            header = raw.find(b"PK\x03\x04" + bytes(0))
            while header >= 0:
                length, extra = struct.unpack_from("<HH", raw, header + 26)
                if raw[header + 30:header + 30 + length] == name:
                    start = header + 30 + length + extra
                    raw[start] ^= 0xFF
                    break
                header = raw.find(b"PK\x03\x04", header + 4)
    return bytes(raw)


sys.stdout.buffer.write(build(json.load(sys.stdin)))
