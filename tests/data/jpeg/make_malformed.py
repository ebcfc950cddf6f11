#!/usr/bin/env python3
"""Writes the hostile JPEG fixtures of tests/data/jpeg/malformed/, each named for what it breaks:
progressive files whose scans pass over far more blocks than their data could code (end-of-band
runs cover 32,767 blocks in a few bits), data that is not scan data (padding after the end of the
image, comments between scans), and more scans than a decode takes; and a seed of many scans for
the JPEG fuzz targets. The files are committed; this script documents and remakes them.

    make_malformed.py            # the fixtures
    make_malformed.py --large D  # also the large files the fixtures stand for, into folder D, for
                                 # measuring with /usr/bin/time (not committed: up to 100 KB each)

Every file is a progressive JPEG of this script's own making: quantisation tables of ones, one DC
Huffman table whose single symbol (a difference of 0) has a code of `dc_bits` bits, one AC table
of the end-of-band runs EOB0 to EOB14 at 4 bits each, a DC scan with a code for every block, AC
scans that are nothing but end-of-band runs, and the end-of-image marker.
"""
import os
import struct
import sys

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "malformed")
CORPORA = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "fuzz", "corpus", name)
           for name in ("jpeg", "jpeg32")]


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


class BitWriter:
    """Entropy-coded bytes: most significant bit first, a zero byte stuffed after every FF, the
    last byte filled with ones."""

    def __init__(self):
        self.out, self.acc, self.count = bytearray(), 0, 0

    def put(self, value, width):
        for i in range(width - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc, self.count = 0, 0

    def bytes(self):
        if self.count:
            self.put((1 << (8 - self.count)) - 1, 8 - self.count)
        return bytes(self.out)


def eob_runs(blocks):
    """End-of-band runs over this many blocks: EOBr (code r in 4 bits) and r more bits give a run
    of 2^r to 2^(r+1) - 1 blocks."""
    w = BitWriter()
    while blocks > 0:
        run = min(blocks, 32767)
        r = run.bit_length() - 1
        w.put(r, 4)
        w.put(run - (1 << r), r)
        blocks -= run
    return w.bytes()


def dc_codes(blocks, dc_bits):
    """A DC difference of 0 for each block; every code is dc_bits zero bits."""
    return bytes((blocks * dc_bits + 7) // 8)


def blocks_of(side, factor, max_factor):
    return -(-(side * factor) // (8 * max_factor))


def progressive(width, height, ac_scans, colour=False, refine=False, dc_bits=1, dc_blocks=None,
                padding=0, comments=0):
    """A progressive file: a DC scan (interleaved for colour), then ac_scans AC scans over the
    band 1-63, each a component's end-of-band runs (for colour, the three components in turn).
    refine: the first AC scan sends the band's high bits (Al 1), the others refine it (Ah 1, Al 0),
    over and over. dc_blocks: how many blocks the DC scan codes (all by default; the decoder reads
    the rest as zero differences). padding: zero bytes after the end-of-image marker. comments:
    bytes of comment segments, spread over the gaps between the scans."""
    sampling = [(2, 2), (1, 1), (1, 1)] if colour else [(1, 1)]
    hmax, vmax = max(h for h, v in sampling), max(v for h, v in sampling)
    comp_blocks = [blocks_of(width, h, hmax) * blocks_of(height, v, vmax) for h, v in sampling]
    out = bytearray(b"\xFF\xD8")
    out += segment(0xDB, bytes([0]) + bytes([1] * 64))
    frame = struct.pack(">BHHB", 8, height, width, len(sampling))
    for i, (h, v) in enumerate(sampling):
        frame += bytes([i + 1, (h << 4) | v, 0])
    out += segment(0xC2, frame)
    dc_counts = [0] * 16
    dc_counts[dc_bits - 1] = 1
    ac_counts = [0] * 16
    ac_counts[3] = 15
    out += segment(0xC4, bytes([0x00] + dc_counts + [0]) + bytes([0x10] + ac_counts + [r << 4 for r in range(15)]))
    header = bytes([len(sampling)])
    for i in range(len(sampling)):
        header += bytes([i + 1, 0x00])
    out += segment(0xDA, header + bytes([0, 0, 0]))
    total = sum(comp_blocks)
    out += dc_codes(total if dc_blocks is None else dc_blocks, dc_bits)
    gaps = ac_scans
    for i in range(ac_scans):
        if comments:
            share = comments // gaps + (1 if i < comments % gaps else 0)
            while share > 0:
                part = min(share, 65533)
                out += segment(0xFE, bytes(part))
                share -= part
        c = i % len(sampling)
        approx = (0x01 if i < len(sampling) else 0x10) if refine else 0x00
        out += segment(0xDA, bytes([1, c + 1, 0x00, 1, 63, approx]))
        out += eob_runs(comp_blocks[c])
    out += b"\xFF\xD9" + bytes(padding)
    return bytes(out)


# The rule the decoders hold scans to, to find the bound: every scan passes once over each block
# it covers, a scan refining AC coefficients a sixteenth of a pass more for each coefficient of its
# band; the scans may do 2^20 passes, or 16 for each bit of their entropy-coded data if more.
def scan_data_bytes(data):
    """The entropy-coded bytes after each scan header, up to the next marker."""
    total, i = 0, 0
    while i + 3 < len(data):
        if data[i] == 0xFF and data[i + 1] == 0xDA:
            start = i + 2 + ((data[i + 2] << 8) | data[i + 3])
            end = start
            while end + 1 < len(data) and not (data[end] == 0xFF and data[end + 1] not in (0x00, 0xFF) and
                                               not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
            total += end - start
            i = end
        else:
            i += 1
    return total


def scan_work(ac_scans, width, height, colour=False, refine=False, **_):
    """The work of the scans in sixteenths of a pass over a block, as the decoders count it: the DC
    scan over every block, each AC scan over its component's blocks, a refinement a sixteenth more
    for each of the band's 63 coefficients."""
    sampling = [(2, 2), (1, 1), (1, 1)] if colour else [(1, 1)]
    hmax, vmax = max(h for h, v in sampling), max(v for h, v in sampling)
    comp_blocks = [blocks_of(width, h, hmax) * blocks_of(height, v, vmax) for h, v in sampling]
    work = sum(comp_blocks) * 16
    for i in range(ac_scans):
        blocks = comp_blocks[i % len(sampling)]
        work += blocks * 16 + (blocks * 63 if refine and i >= len(sampling) else 0)
    return work


def within_bound(ac_scans, **args):
    """Whether the file progressive(ac_scans=ac_scans, **args) makes is within the work bound: its
    scans may do 2^20 passes, or 16 for each bit of their entropy-coded data if more."""
    data = progressive(ac_scans=ac_scans, **args)
    return scan_work(ac_scans, **args) <= max((1 << 20) * 16, scan_data_bytes(data) * 8 * 16 * 16)


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(HERE, exist_ok=True)
    # 498 AC scans of end-of-band runs over 2048 x 2048 grey pixels: 32.7 million passes over a
    # block, about 0.2 s, for 16 KB.
    write(HERE, "eob-runs-in-498-scans.jpg", progressive(2048, 2048, 498))
    # The same as refinements of the band, which look at all 63 coefficients of every block: 1.4 s.
    write(HERE, "eob-refinements-in-498-scans.jpg", progressive(2048, 2048, 498, refine=True))
    # Colour at 4:2:0 (an interleaved DC scan, then the components in turn), 1024 x 1024.
    write(HERE, "eob-runs-in-colour-scans.jpg", progressive(1024, 1024, 498, colour=True))
    # DC codes for 8,192 of 65,536 blocks: data for a quarter of the image, when an image of more
    # than 2^20 pixels needs data for half of it. What follows the end of the image, or stands in
    # comments between the scans, is no scan data.
    write(HERE, "padding-after-eoi.jpg", progressive(2048, 2048, 5, dc_blocks=8192, padding=8192))
    write(HERE, "comments-between-scans.jpg", progressive(2048, 2048, 5, dc_blocks=8192, comments=8192))
    # One scan more than a decode takes, of a small image.
    write(HERE, "501-scans.jpg", progressive(16, 16, 500))
    # 2048 x 1024 grey pixels (32,768 blocks) with a 3-bit DC code: the most scans within the
    # bound, and one more.
    scans = 1
    while within_bound(scans, width=2048, height=1024, dc_bits=3):
        scans += 1
    write(HERE, "scan-work-at-the-bound.jpg", progressive(2048, 1024, scans - 1, dc_bits=3))
    write(HERE, "scan-work-past-the-bound.jpg", progressive(2048, 1024, scans, dc_bits=3))

    # 2048 x 1024 grey pixels (32,768 blocks) with nothing but a DC scan whose code is three bits:
    # for half the blocks (6,144 bytes), data for half the image at three bits a block; for 16 blocks
    # fewer (6,138 bytes), data for less than half of it.
    write(HERE, "dc-data-for-half-the-image.jpg", progressive(2048, 1024, 0, dc_bits=3, dc_blocks=16384))
    write(HERE, "dc-data-for-less-than-half.jpg", progressive(2048, 1024, 0, dc_bits=3, dc_blocks=16368))

    # A seed for the JPEG fuzz targets: colour scans of end-of-band runs, interleaved and not.
    for corpus in CORPORA:
        write(corpus, "many-scans.jpg", progressive(48, 32, 30, colour=True))

    if len(sys.argv) == 3 and sys.argv[1] == "--large":
        large = sys.argv[2]
        os.makedirs(large, exist_ok=True)
        # Files of up to 100 KB: 499 scans of 10000 x 10000 grey pixels whose first scan codes no
        # block, padded after the end of the image to pass for data of half the image; of 5800 x
        # 5800 with a code for every block; of 4096 x 4096 with no DC code (19.6 KB), with codes
        # for half of them, and the same as refinements; 4:2:0 colour of 4096 x 4096.
        unpadded = progressive(10000, 10000, 498, dc_blocks=0)
        write(large, "eob-runs-10000-padded.jpg",
              progressive(10000, 10000, 498, dc_blocks=0, padding=99 * 1024 - len(unpadded)))
        write(large, "eob-runs-5800.jpg", progressive(5800, 5800, 498))
        write(large, "eob-runs-4096-no-dc.jpg", progressive(4096, 4096, 498, dc_blocks=0))
        write(large, "eob-runs-4096.jpg", progressive(4096, 4096, 498, dc_blocks=262144 // 2))
        write(large, "eob-refinements-4096.jpg", progressive(4096, 4096, 498, refine=True, dc_blocks=262144 // 2))
        write(large, "eob-runs-colour-4096.jpg", progressive(4096, 4096, 498, colour=True, dc_blocks=393216 // 2))
        # The costliest files the bounds let through at about 100 KB, with as many AC scans as the
        # work bound allows: 5840 x 5840 grey pixels with a DC code of three bits for each block of
        # the half the image needs; the same in colour at 4:2:0, 7000 x 3264; 4096 x 4096 with a
        # code for every block and refinements. And what one bit a block let through before:
        # 10000 x 10000 grey pixels with a one-bit code for half the blocks, now refused.
        for name, args in (("bound-5840.jpg", dict(width=5840, height=5840, dc_bits=3, dc_blocks=730 * 730 // 2)),
                           ("bound-colour-7000x3264.jpg",
                            dict(width=7000, height=3264, colour=True, dc_bits=3,
                                 dc_blocks=(875 * 408 + 2 * 438 * 204) // 2)),
                           ("bound-refinements-4096.jpg", dict(width=4096, height=4096, refine=True, dc_bits=3)),
                           ("bound-10000.jpg", dict(width=10000, height=10000, dc_blocks=800000))):
            scans = 1
            while within_bound(scans + 1, **args):
                scans += 1
            write(large, name, progressive(ac_scans=scans, **args))


if __name__ == "__main__":
    main()
