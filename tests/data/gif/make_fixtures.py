#!/usr/bin/env python3
"""Writes the seed corpus of the GIF fuzz target: tiny valid files of every kind (1-, 4- and 8-bit
frames, interlaced, animations with disposal, transparency and a loop count) and a few hostile
ones, which also go to tests/data/gif/malformed for the hostile table. Run from anywhere; the files
are committed, this script only documents and remakes them."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "..", "fuzz", "corpus", "gif")
MALFORMED = os.path.join(HERE, "malformed")


def lzw(indices, code_size):
    """GIF LZW with a clear code first and codes as wide as a decoder reads them."""
    clear, end = 1 << code_size, (1 << code_size) + 1
    out, acc, bits = bytearray(), 0, 0

    def put(code, width):
        nonlocal acc, bits
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8

    table, nxt, width, first, decoder_next = {}, end + 1, code_size + 1, True, end + 1

    def emit(code):
        nonlocal first, decoder_next, width
        put(code, width)
        if first:
            first = False
        elif decoder_next < 4096:
            decoder_next += 1
            if decoder_next == 1 << width and width < 12:
                width += 1

    put(clear, width)
    prefix = None
    for c in indices:
        if prefix is None:
            prefix = (c,)
            continue
        if prefix + (c,) in table or len(prefix) == 0:
            prefix = prefix + (c,)
            continue
        table[prefix + (c,)] = nxt
        nxt += 1
        emit(table.get(prefix, prefix[0]) if len(prefix) > 1 else prefix[0])
        prefix = (c,)
        if nxt == 4096:
            put(clear, width)
            table, nxt, width, first, decoder_next = {}, end + 1, code_size + 1, True, end + 1
    if prefix is not None:
        emit(table[prefix] if len(prefix) > 1 else prefix[0])
    put(end, width)
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes((len(chunk),)) + chunk
    return bytes(out + b"\0")


def table(colours, size_field):
    colours = list(colours) + [(0, 0, 0)] * ((2 << size_field) - len(colours))
    return b"".join(bytes(c) for c in colours)


def screen(width, height, resolution, colours=None, size_field=0, background=0, version=b"GIF89a"):
    packed = (resolution << 4) | ((0x80 | size_field) if colours else 0)
    out = version + struct.pack("<HHBBB", width, height, packed, background, 0)
    return out + (table(colours, size_field) if colours else b"")


def control(disposal, transparent=False, index=0, delay=0):
    return b"\x21\xF9\x04" + struct.pack("<BHBB", (disposal << 2) | int(transparent), delay, index, 0)


def loop(count):
    return b"\x21\xFF\x0BNETSCAPE2.0\x03\x01" + struct.pack("<H", count) + b"\0"


def image(left, top, width, height, indices, code_size, colours=None, size_field=0, interlaced=False, data=None):
    packed = (0x80 | size_field if colours else 0) | (0x40 if interlaced else 0)
    out = b"\x2C" + struct.pack("<HHHHB", left, top, width, height, packed)
    if colours:
        out += table(colours, size_field)
    return out + bytes((code_size,)) + blocks(lzw(indices, code_size) if data is None else data)


def write(name, data, folder=CORPUS):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def hostile():
    """The hostile files of the GIF tests (tests/data/gif/malformed), seeds of the corpus too."""
    grey = [(i, i, i) for i in range(256)]
    # Two 1 x 1 frames whose box is 11500 x 11500: composing frame 2 would make a screen of 132
    # million pixels out of two.
    far = screen(1, 1, 7, grey, 7) + control(1) + image(0, 0, 1, 1, [0], 8)
    far += control(1) + image(11499, 11499, 1, 1, [255], 8) + b";"
    for folder in (MALFORMED, CORPUS):
        write("frames-far-apart.gif", far, folder)


def main():
    bw = [(0, 0, 0), (255, 255, 255)]
    sixteen = [(i * 16, 255 - i * 16, (i * 40) % 256) for i in range(16)]
    ramp = [(i, i, 255 - i) for i in range(256)]
    write("1bit.gif", screen(8, 4, 0, bw) + image(0, 0, 8, 4, [(x + y) % 2 for y in range(4) for x in range(8)], 2)
          + b";")
    write("4bit-interlaced.gif", screen(6, 10, 3, sixteen, 3)
          + image(0, 0, 6, 10, [(x * y) % 16 for y in range(10) for x in range(6)], 4, interlaced=True) + b";")
    write("8bit-noise.gif", screen(16, 16, 7, ramp, 7)
          + image(0, 0, 16, 16, [(x * 37 + y * 101) % 256 for y in range(16) for x in range(16)], 8) + b";")
    write("87a-local-table.gif", screen(5, 5, 7, version=b"GIF87a")
          + image(0, 0, 5, 5, [i % 4 for i in range(25)], 2, colours=bw + bw, size_field=1) + b";")
    anim = screen(12, 8, 7, ramp, 7, background=3) + loop(0) + b"\x21\xFE\x05hello\x00"
    anim += control(1, delay=10) + image(0, 0, 12, 8, [x for y in range(8) for x in range(12)], 8)
    anim += control(2, True, 0, 20) + image(2, 1, 4, 4, [0, 5, 5, 0] * 4, 8)
    anim += control(3, True, 7, 30) + image(6, 3, 5, 4, [7, 9] * 10, 8, colours=sixteen, size_field=3)
    anim += control(0) + image(0, 0, 3, 3, [1] * 9, 8)
    write("animation.gif", anim + b";")
    write("code-size-12.gif", screen(2, 2, 1, bw) + image(0, 0, 2, 2, [], 12, data=b"\0\0\0") + b";")
    write("first-code-300.gif", screen(2, 2, 7) + image(0, 0, 2, 2, [], 8, data=bytes((0x00, 0x59, 0x02, 0x04))) + b";")
    write("tall-one-byte.gif", screen(1, 1, 1, bw + bw, 1) + image(0, 0, 1, 65535, [], 2, data=b"\x0C") + b";")
    write("truncated.gif", anim[:len(anim) * 2 // 3])
    write("app-block-10.gif", screen(2, 2, 1, bw) + b"\x21\xFF\x0A" + b"A" * 10 + b"\0;")
    # The transparent index repeats a colour the frame shows, as ImageMagick writes it.
    write("transparent-colour-twice.gif", screen(4, 2, 1, [(0, 0, 0), (0, 0, 255), (0, 0, 0), (0, 0, 0)], 1)
          + control(1, True, 2) + image(0, 0, 4, 2, [0, 2, 0, 1, 2, 2, 0, 1], 2)
          + control(3, True, 2) + image(1, 0, 2, 1, [1, 2], 2) + image(3, 1, 1, 1, [0], 2) + b";")
    hostile()


if __name__ == "__main__":
    main()
