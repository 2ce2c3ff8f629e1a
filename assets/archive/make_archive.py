#!/usr/bin/env python3
"""Packs a folder into a password-protected zip archive (traditional PKWARE encryption,
which the engine's archive mount reads).

The password comes from the environment variable TINTFEUD_ARCHIVE_PASSWORD (the archive
password setting of the build, default "Pk3#vQ9!"); it never appears on a command line or
in the output. Entries are named by their path relative to the folder ("cel_12.png",
"media/click.mp3", "fonts/MF_Yayuan.otf"), in sorted order with a fixed time stamp.

usage: make_archive.py SOURCE_DIR OUT.zip
"""
import hashlib
import os
import struct
import sys
import zlib

DEFAULT_PASSWORD = "Pk3#vQ9!"
DOS_TIME = 0            # 00:00:00
DOS_DATE = (44 << 9) | (1 << 5) | 1  # 2024-01-01


def crc_table():
    table = []
    for n in range(256):
        c = n
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        table.append(c)
    return table


CRC_TABLE = crc_table()


class ZipCrypto:
    """The stream cipher of traditional PKWARE zip encryption."""

    def __init__(self, password):
        self.k0, self.k1, self.k2 = 0x12345678, 0x23456789, 0x34567890
        for b in password:
            self._update(b)

    def _update(self, b):
        t = CRC_TABLE
        self.k0 = t[(self.k0 ^ b) & 0xFF] ^ (self.k0 >> 8)
        self.k1 = ((self.k1 + (self.k0 & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        self.k2 = t[(self.k2 ^ (self.k1 >> 24)) & 0xFF] ^ (self.k2 >> 8)

    def encrypt(self, data):
        out = bytearray(len(data))
        t = CRC_TABLE
        k0, k1, k2 = self.k0, self.k1, self.k2
        for i, p in enumerate(data):
            temp = (k2 | 2) & 0xFFFF
            out[i] = p ^ (((temp * (temp ^ 1)) >> 8) & 0xFF)
            k0 = t[(k0 ^ p) & 0xFF] ^ (k0 >> 8)
            k1 = ((k1 + (k0 & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
            k2 = t[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8)
        self.k0, self.k1, self.k2 = k0, k1, k2
        return bytes(out)


def entries(root):
    found = []
    for base, dirs, files in os.walk(root):
        dirs.sort()
        for name in files:
            full = os.path.join(base, name)
            found.append((os.path.relpath(full, root).replace(os.sep, "/"), full))
    return sorted(found)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    root, out_path = sys.argv[1], sys.argv[2]
    password = os.environ.get("TINTFEUD_ARCHIVE_PASSWORD", DEFAULT_PASSWORD).encode("utf-8")
    if not password:
        sys.exit("make_archive: the archive password is empty")
    local, central = bytearray(), bytearray()
    count = 0
    for name, full in entries(root):
        with open(full, "rb") as f:
            data = f.read()
        crc = zlib.crc32(data) & 0xFFFFFFFF
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = packer.compress(data) + packer.flush()
        method = 8
        if len(packed) >= len(data):
            packed, method = data, 0
        cipher = ZipCrypto(password)
        # The header's filler comes from a keyed hash of the entry instead of a random
        # source, so an unchanged archive rebuilds to the same bytes.
        filler = hashlib.sha256(password + b"\0" + name.encode("utf-8") + b"\0" + data).digest()[:11]
        header = bytearray(filler) + bytes([crc >> 24])
        body = cipher.encrypt(bytes(header)) + cipher.encrypt(packed)
        raw_name = name.encode("utf-8")
        offset = len(local)
        local += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0x0001, method, DOS_TIME, DOS_DATE,
                             crc, len(body), len(data), len(raw_name), 0)
        local += raw_name + body
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, (3 << 8) | 20, 20, 0x0001, method,
                               DOS_TIME, DOS_DATE, crc, len(body), len(data), len(raw_name), 0, 0, 0, 0,
                               0o100644 << 16, offset)
        central += raw_name
        count += 1
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), len(local), 0)
    tmp = out_path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(local + central + end)
    os.replace(tmp, out_path)
    print("make_archive: %d entries, %d bytes" % (count, len(local) + len(central) + len(end)))


if __name__ == "__main__":
    main()
