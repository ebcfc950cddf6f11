#!/usr/bin/env python3
"""Writes the BMP fixtures: hostile files under malformed/ (each named for what it breaks) and the
seed corpus of the BMP fuzz target (tiny valid files of every kind, plus a few hostile ones).
Run from anywhere; the files are committed, this script only documents and remakes them."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MALFORMED = os.path.join(HERE, "malformed")
CORPUS = os.path.join(HERE, "..", "..", "..", "fuzz", "corpus", "bmp")


def bmp(width, height, bits, pixels, compression=0, table=(), header_size=40, colours_used=None,
        masks=(), offset=None, planes=1, core=False):
    if core:
        header = struct.pack("<IHHHH", 12, width, height, planes, bits)
        table_bytes = b"".join(bytes((b, g, r)) for (r, g, b) in table)
    else:
        used = len(table) if colours_used is None else colours_used
        header = struct.pack("<IiiHHIIiiII", header_size, width, height, planes, bits, compression,
                             len(pixels), 2835, 2835, used, 0)
        inside = b"".join(struct.pack("<I", m) for m in masks)
        if header_size > 40:
            header += inside[: header_size - 40]
            header += b"\0" * (header_size - len(header))
            inside = b""
        header = header[:header_size] if header_size < 40 else header
        header += inside
        table_bytes = b"".join(bytes((b, g, r, 0)) for (r, g, b) in table)
    data_offset = 14 + len(header) + len(table_bytes) if offset is None else offset
    body = header + table_bytes + pixels
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, data_offset) + body


GREYS = [(i, i, i) for i in range(256)]
BW = [(0, 0, 0), (255, 255, 255)]
SIXTEEN = [(i * 16, 255 - i * 16, (i * 40) % 256) for i in range(16)]


def rows(row, count):
    return row * count


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def malformed():
    ok24 = bmp(2, 2, 24, rows(b"\x00\x00\xff\x00\xff\x00\x00\x00", 2))
    files = {
        "not-bmp.bmp": b"BA" + ok24[2:],
        "truncated-header.bmp": ok24[:30],
        "header-size-99.bmp": bmp(2, 2, 24, rows(b"\0" * 8, 2), header_size=99),
        "negative-width.bmp": bmp(-2, 2, 24, rows(b"\0" * 8, 2)),
        "huge-width.bmp": bmp(100000, 1, 24, b"\0" * 64),
        "huge-area.bmp": bmp(30000, 30000, 8, b"\0" * 64, table=GREYS),
        "bit-count-2.bmp": bmp(4, 1, 2, b"\0" * 4, table=BW * 2),
        "jpeg-compression.bmp": bmp(2, 2, 24, b"\xff\xd8\xff\xd9", compression=4),
        "rle8-with-24-bits.bmp": bmp(2, 2, 24, b"\0\1", compression=1),
        "rle8-top-down.bmp": bmp(4, -2, 8, b"\x04\x01\x00\x00\x04\x02\x00\x01", compression=1, table=GREYS),
        "palette-300-entries.bmp": bmp(2, 2, 8, rows(b"\0\0\0\0", 2), table=GREYS + GREYS[:44]),
        "offset-inside-header.bmp": bmp(2, 2, 24, rows(b"\0" * 8, 2), offset=20),
        "truncated-pixels.bmp": bmp(8, 8, 24, b"\x10" * (24 * 4)),
        "rle8-overrun.bmp": bmp(8, 2, 8, b"\x14\x07\x00\x00\x00\x01", compression=1, table=GREYS),
        "rle8-absolute-overrun.bmp": bmp(4, 1, 8, b"\x00\x06\x01\x02\x03\x04\x05\x06\x00\x01", compression=1,
                                         table=GREYS),
        "rle8-jump-outside.bmp": bmp(4, 4, 8, b"\x00\x02\x01\x09\x00\x01", compression=1, table=GREYS),
        "rle8-past-last-row.bmp": bmp(2, 1, 8, b"\x02\x05\x00\x00\x02\x06\x00\x01", compression=1, table=GREYS),
        "rle4-overrun.bmp": bmp(3, 1, 4, b"\x04\x12\x00\x01", compression=2, table=SIXTEEN),
        "rle8-truncated.bmp": bmp(4, 3, 8, b"\x04\x09\x00\x00\x02", compression=1, table=GREYS),
        # 1,080 and 120 bytes whose RLE data (an end-of-bitmap code) claims 16384 x 16384 pixels.
        "rle8-claims-16384-square.bmp": bmp(16384, 16384, 8, b"\x00\x01", compression=1, table=GREYS),
        "rle4-claims-16384-square.bmp": bmp(16384, 16384, 4, b"\x00\x01", compression=2, table=SIXTEEN),
    }
    for name, data in files.items():
        write(MALFORMED, name, data)
    return files


def valid():
    return {
        "1bit.bmp": bmp(9, 2, 1, b"\xaa\x80\0\0\x55\x00\0\0", table=BW),
        "1bit-core.bmp": bmp(9, 2, 1, b"\xaa\x80\0\0\x55\x00\0\0", table=BW, core=True),
        "4bit.bmp": bmp(5, 2, 4, b"\x01\x23\x40\0\xfe\xdc\xb0\0", table=SIXTEEN),
        "8bit.bmp": bmp(3, 2, 8, b"\x01\x02\x03\0\xfd\xfe\xff\0", table=GREYS),
        "8bit-top-down.bmp": bmp(3, -2, 8, b"\x01\x02\x03\0\xfd\xfe\xff\0", table=GREYS),
        "8bit-os2-v2.bmp": bmp(3, 2, 8, b"\x01\x02\x03\0\xfd\xfe\xff\0", table=GREYS, header_size=64),
        "16bit-565.bmp": bmp(2, 2, 16, rows(b"\x00\xf8\xe0\x07", 2), compression=3, masks=(0xF800, 0x07E0, 0x001F)),
        "24bit.bmp": bmp(3, 2, 24, rows(b"\x00\x00\xff\x00\xff\x00\xff\x00\x00\0\0\0", 2)),
        "32bit-v5.bmp": bmp(2, 1, 32, b"\x01\x02\x03\x80\x04\x05\x06\xff", compression=3, header_size=124,
                            masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
        "rle8.bmp": bmp(6, 3, 8, b"\x03\x10\x00\x03\x20\x21\x22\x00\x00\x00\x00\x02\x01\x01\x02\x30\x00\x01",
                        compression=1, table=GREYS),
        "rle4.bmp": bmp(5, 2, 4, b"\x05\x12\x00\x00\x00\x03\x34\x50\x00\x01", compression=2, table=SIXTEEN),
    }


if __name__ == "__main__":
    bad = malformed()
    for name, data in valid().items():
        write(CORPUS, name, data)
    for name in ("huge-width.bmp", "rle8-overrun.bmp", "rle8-jump-outside.bmp", "palette-300-entries.bmp",
                 "truncated-pixels.bmp", "rle4-overrun.bmp", "rle8-claims-16384-square.bmp"):
        write(CORPUS, name, bad[name])
