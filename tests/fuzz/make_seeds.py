#!/usr/bin/env python3
"""Writes seed inputs for the fuzz targets: small real SquashFS images and a RES container."""
import hashlib
import os
import struct
import subprocess
import sys
import tempfile
import zlib

out = sys.argv[1]
os.makedirs(os.path.join(out, "squashfs"), exist_ok=True)
os.makedirs(os.path.join(out, "res"), exist_ok=True)
with tempfile.TemporaryDirectory() as scratch:
    tree = os.path.join(scratch, "tree")
    os.makedirs(os.path.join(tree, "etc"))
    os.makedirs(os.path.join(tree, "ui", "images"))
    with open(os.path.join(tree, "etc", "EasyUI.cfg"), "w") as f:
        f.write("startup=zkgui\n")
    with open(os.path.join(tree, "ui", "images", "a.png"), "wb") as f:
        f.write(bytes(range(256)) * 20)
    for name, options in [("gzip-noI", ["-noI"]), ("xz", ["-comp", "xz"]), ("lzo", ["-comp", "lzo"])]:
        image = os.path.join(out, "squashfs", name)
        subprocess.run(["mksquashfs", tree, image, "-noappend", "-quiet", "-no-progress",
                        "-no-xattrs", "-all-time", "0", "-mkfs-time", "0",
                        "-force-uid", "1000", "-force-gid", "1000"] + options,
                       check=True, stdout=subprocess.DEVNULL)

payload = open(os.path.join(out, "squashfs", "gzip-noI"), "rb").read()
state, words = 1, b""
for _ in range(128):
    state = (state * 214013 + 2531011) % 2**32
    words += struct.pack("<I", (state >> 16) & 32767)
head = (b"ZKSWEV1.0-180127" + bytes.fromhex("300130230310606c")
        + struct.pack("<II", 572, len(payload)) + payload[:16]
        + struct.pack("<I", 524) + bytes.fromhex("02060655aa0000") + words[:509])
container = head + struct.pack("<I", zlib.crc32(head)) + hashlib.md5(payload).digest() + payload[16:]
with open(os.path.join(out, "res", "container"), "wb") as f:
    f.write(container)

# Answers and typed text a clock or an owner may hand to discovery.
os.makedirs(os.path.join(out, "answers"), exist_ok=True)
for name, text in [
    ("page", b"<!DOCTYPE html><html><head><TITLE lang=en>\n Ulanzi  Clock</TITLE></head></html>"),
    ("status", b'{"target": "tc002", "mode": "live", "version": "1.4.0"}'),
    ("base", b'{"ip": "1", "mac": "2", "ssid": "3", "devSn": "4", "appVer": "5", "mcuVer": "6"}'),
    ("address", b" http://192.168.1.5:8080/#/settings "),
]:
    with open(os.path.join(out, "answers", name), "wb") as f:
        f.write(text)
