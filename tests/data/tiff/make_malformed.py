#!/usr/bin/env python3
"""Writes the hostile TIFF fixtures of tests/data/tiff/malformed/, each named for what it breaks."""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "malformed")


def ifd(entries, next_offset=0):
    """A little-endian directory: entries of (tag, type, count, value field)."""
    out = struct.pack("<H", len(entries))
    for tag, typ, count, value in sorted(entries):
        out += struct.pack("<HHII", tag, typ, count, value)
    return out + struct.pack("<I", next_offset)


def page(width, length, bits, compression, photometric, offset, count, extra=()):
    return [(256, 4, 1, width), (257, 4, 1, length), (258, 3, 1, bits), (259, 3, 1, compression),
            (262, 3, 1, photometric), (273, 4, 1, offset), (279, 4, 1, count), *extra]


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def lzw_bomb():
    """Codes that repeat ever longer strings of zeros, with a clear code whenever the table fills."""
    width, nxt = 9, 258
    bits = format(256, "09b") + format(0, "09b")
    while len(bits) < 8 * 3000:
        code = nxt  # the entry being made: previous string plus its first byte
        bits += format(code, "0%db" % width)
        nxt += 1
        if nxt in (511, 1023, 2047):
            width += 1
        if nxt >= 4094:
            bits += format(256, "0%db" % width)
            width, nxt = 9, 258
            bits += format(0, "09b")
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def main():
    os.makedirs(HERE, exist_ok=True)
    # Two directories that point at each other.
    first = 10
    d1 = ifd(page(2, 1, 8, 1, 1, 8, 2), first + 2 + 7 * 12 + 4)
    d2 = ifd(page(2, 1, 8, 1, 1, 8, 2), first)
    write("ifd-loop.tif", b"II*\0" + struct.pack("<I", first) + b"\x10\x20" + d1 + d2)
    # Strip byte counts far past the end of the file.
    body = b"\x00" * 16
    write("strip-counts-past-file.tif", b"II*\0" + struct.pack("<I", 8 + len(body)) + body +
          ifd(page(4, 4, 8, 1, 1, 8, 0x7FFFFFFF)))
    # Two bytes of Group 4 that claim a page of 65535 x 65535.
    write("g4-65535x65535.tif", b"II*\0" + struct.pack("<I", 10) + b"\x00\x00" +
          ifd(page(65535, 65535, 1, 4, 0, 8, 2)))
    # A small LZW strip that would expand far past the 64 x 64 page it claims.
    bomb = lzw_bomb()
    write("lzw-bomb.tif", b"II*\0" + struct.pack("<I", 8 + len(bomb) + len(bomb) % 2) + bomb + b"\0" * (len(bomb) % 2) +
          ifd(page(64, 64, 8, 5, 1, 8, len(bomb))))
    # Ten megabytes of zeros in a Deflate strip of a 64 x 64 page.
    z = zlib.compress(b"\0" * (10 << 20), 9)
    write("deflate-bomb.tif", b"II*\0" + struct.pack("<I", 8 + len(z) + len(z) % 2) + z + b"\0" * (len(z) % 2) +
          ifd(page(64, 64, 8, 8, 1, 8, len(z))))
    # A directory that claims 65,535 entries, and a chain of 4,000 empty directories.
    write("huge-entry-count.tif", b"II*\0" + struct.pack("<I", 8) + b"\xff\xff" + b"\x00" * 400)
    chain = b""
    n = 4000
    for i in range(n):
        nxt = 8 + 6 * (i + 1) if i + 1 < n else 0
        chain += struct.pack("<HI", 0, nxt)
    write("long-ifd-chain.tif", b"II*\0" + struct.pack("<I", 8) + chain)
    copy_fixtures()


def copy_fixtures():
    """Pages a copy into another file must refuse, or carry only in part."""
    # Old-style JPEG tables: offsets to tables of no stated size.
    write("old-jpeg-tables.tif", b"II*\0" + struct.pack("<I", 10) + b"\x00\x00" +
          ifd(page(2, 1, 8, 1, 1, 8, 2, extra=[(519, 4, 1, 8)])))
    # Fifty entries whose values are the same 400 bytes: together they claim far more than the file.
    body = b"\x00" * 400
    shared = [(65000 + i, 7, len(body), 8) for i in range(50)]
    write("values-claim-past-file.tif", b"II*\0" + struct.pack("<I", 8 + len(body)) + body +
          ifd(page(20, 20, 8, 1, 1, 8, 400, extra=shared)))
    # A SubIFDs pointer back at the page's own directory.
    write("subifd-loop.tif", b"II*\0" + struct.pack("<I", 10) + b"\x00\x00" +
          ifd(page(2, 1, 8, 1, 1, 8, 2, extra=[(330, 4, 1, 10)])))
    # Fifty SubIFDs that each start inside one run of 2,000 entries, whose last value bytes read as
    # a count of 2,000: a 24 KB file whose directories claim its entries fifty times over.
    m, n = 2000, 50
    array = 10 + 2 + 8 * 12 + 4
    region = array + 4 * n
    children = b"".join(struct.pack("<I", region + 12 * k + 10) for k in range(n))
    entries = b"".join(struct.pack("<HHI", 1000 + k, 1, 4) + b"\x00\x00" + struct.pack("<H", m) for k in range(m + n))
    write("subifds-share-entries.tif", b"II*\0" + struct.pack("<I", 10) + b"\x00\x00" +
          ifd(page(2, 1, 8, 1, 1, 8, 2, extra=[(330, 4, n, array)])) + children + entries)
    # Five pages whose strips are one and the same kilobyte.
    strip = b"\x11" * 1024
    n = 5
    size = 7 * 12 + 6
    first = 8 + len(strip)
    chain = b""
    for i in range(n):
        nxt = first + size * (i + 1) if i + 1 < n else 0
        chain += ifd(page(32, 32, 8, 1, 1, 8, len(strip)), nxt)
    write("pages-share-one-strip.tif", b"II*\0" + struct.pack("<I", first) + strip + chain)


if __name__ == "__main__":
    main()
