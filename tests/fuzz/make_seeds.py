#!/usr/bin/env python3
"""Writes seed inputs for the fuzz targets: small real SquashFS images, a RES container, clock
answers and debug daemon conversations."""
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

# What a debug daemon sends on one connection, after a first byte that picks the command of
# adb_messages_fuzz: 0 pull, 1 push, 2 shell on the plain client; 3 to 5 the same on the stock one,
# which ends sync streams with QUIT and waits for the daemon's CLSE. The client's stream ids start
# at 1; the daemon's here is 7.
os.makedirs(os.path.join(out, "adb"), exist_ok=True)
A_VERSION, A_VERSION_SKIP = 0x01000000, 0x01000001


def message(command, arg0, arg1, data=b"", checksum=True):
    word = struct.unpack("<I", command)[0]
    check = sum(data) & 0xFFFFFFFF if checksum else 0
    return struct.pack("<6I", word, arg0, arg1, len(data), check, word ^ 0xFFFFFFFF) + data


def cnxn(version=A_VERSION, max_payload=262144):
    banner = b"device::ro.product.name=swaio;ro.product.model=Zkswe_SSD21X_SPINOR;\0"
    return message(b"CNXN", version, max_payload, banner, version == A_VERSION)


def sync(id_, value, data=b""):
    return id_ + struct.pack("<I", value) + data


def stream(*parts, checksum=True):
    return b"".join(message(command, 7, 1, data, checksum) for command, data in parts)


okay, quit_and_close = (b"OKAY", b""), [(b"OKAY", b""), (b"CLSE", b"")]
content = bytes(range(256)) * 40
pulled = sync(b"DATA", len(content), content) + sync(b"DONE", 0)
seeds = {
    "pull": (0, cnxn(), [okay, okay, (b"WRTE", pulled)], True),
    # Sync answers split across writes at awkward places.
    "pull-split": (3, cnxn(), [okay, okay, (b"WRTE", pulled[:5]), (b"WRTE", pulled[5:4000]),
                              (b"WRTE", pulled[4000:])] + quit_and_close, True),
    "pull-fail": (3, cnxn(), [okay, okay, (b"WRTE", sync(b"FAIL", 14, b"No such file\n\0"))], True),
    "pull-nochecksum": (3, cnxn(A_VERSION_SKIP), [okay, okay, (b"WRTE", pulled)] + quit_and_close,
                        False),
    "push": (4, cnxn(), [okay, okay, (b"WRTE", sync(b"OKAY", 0))] + quit_and_close, True),
    # A small payload size: the push goes out in several writes, each acknowledged.
    "push-small": (1, cnxn(max_payload=1024), [okay] * 5 + [(b"WRTE", sync(b"OKAY", 0))], True),
    "shell": (2, cnxn(), [okay, (b"WRTE", b"Zkswe_SSD21X_SPINOR\n"), (b"CLSE", b"")], True),
    "shell-stock": (5, cnxn(A_VERSION_SKIP), [okay, (b"WRTE", b"swaio\n"), (b"CLSE", b"")], False),
    "auth": (0, message(b"AUTH", 1, 0, bytes(20)), [], True),
}
for name, (choice, hello, parts, checksum) in seeds.items():
    with open(os.path.join(out, "adb", name), "wb") as f:
        f.write(bytes([choice]) + hello + stream(*parts, checksum=checksum))
