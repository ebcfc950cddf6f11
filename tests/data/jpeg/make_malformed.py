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
import functools
import os
import struct
import sys

from arithmetic import ScanCoder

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
    total, i = 0, data.find(b"\xFF\xDA")
    while 0 <= i and i + 3 < len(data):
        start = i + 2 + ((data[i + 2] << 8) | data[i + 3])
        end = start
        while True:
            end = data.find(b"\xFF", end)
            if end < 0 or end + 1 >= len(data):
                end = len(data) - 1
                break
            if data[end + 1] not in (0x00, 0xFF) and not 0xD0 <= data[end + 1] <= 0xD7:
                break
            end += 1
        total += end - start
        i = data.find(b"\xFF\xDA", end)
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


SAMPLING = {False: [(1, 1)], True: [(2, 2), (1, 1), (1, 1)]}


def component_blocks(width, height, colour):
    sampling = SAMPLING[colour]
    hmax, vmax = max(h for h, v in sampling), max(v for h, v in sampling)
    return [blocks_of(width, h, hmax) * blocks_of(height, v, vmax) for h, v in sampling]


def dc_scan_blocks(width, height, colour):
    """The blocks a DC scan codes: each block of a grey image, whole MCUs of 16 x 16 pixels (six
    blocks) of an interleaved colour one."""
    return -(-width // 16) * -(-height // 16) * 6 if colour else component_blocks(width, height, False)[0]


def arithmetic(width, height, ac_scans, colour=False, sequential=False, point=0, refine=False, dc_again=0,
               padding=0):
    """An arithmetic-coded file (without a DAC segment: the default conditioning), its quantisation
    tables ones. Progressive: a DC scan of zero differences (interleaved for colour) whose data is
    followed by padding bytes, dc_again more such scans, then ac_scans AC scans over the band
    1-63, each a component's (for colour, the three in turn), that send +1 at position 63 of every
    block with the point transform Al = point; refine: the first AC scan of a component sends it
    with Al 1, the others correct it (Ah 1, Al 0). Sequential: ac_scans scans of a component each
    (the components in turn; a grey image takes one), each a DC difference of zero and +1 at
    position 63 in every block, the first padded.
    Every scan but the padded one takes a few bytes, whatever the blocks: the decoder decides
    them from the zero bits that follow its data."""
    sampling = SAMPLING[colour]
    blocks = component_blocks(width, height, colour)
    out = bytearray(b"\xFF\xD8")
    out += segment(0xDB, bytes([0]) + bytes([1] * 64))
    frame = struct.pack(">BHHB", 8, height, width, len(sampling))
    for i, (h, v) in enumerate(sampling):
        frame += bytes([i + 1, (h << 4) | v, 0])
    out += segment(0xC9 if sequential else 0xCA, frame)

    if sequential:
        for i in range(ac_scans):
            c = i % len(sampling)
            out += coded_scan("sequential", (c,), blocks[c], 0, padding if i == 0 else 0)
    else:
        for i in range(1 + dc_again):
            out += coded_scan("dc", tuple(range(len(sampling))), dc_scan_blocks(width, height, colour), 0,
                              padding if i == 0 else 0)
        for i in range(ac_scans):
            c = i % len(sampling)
            if refine and i >= len(sampling):
                out += coded_scan("refine", (c,), blocks[c], 0x10, 0)
            else:
                out += coded_scan("first", (c,), blocks[c], 1 if refine else point, 0)
    out += b"\xFF\xD9"
    return bytes(out)


@functools.lru_cache(maxsize=None)
def coded_scan(kind, components, blocks, approx, padding):
    """The header and data of an arithmetic-coded scan of these components over this many blocks:
    "dc", differences of zero; "first", +1 at position 63 sent over the band 1-63 (approx: Ah, Al);
    "refine", its correction; "sequential", both in one. The same scan is coded once."""
    band = {"dc": (0, 0), "first": (1, 63), "refine": (1, 63), "sequential": (0, 63)}[kind]
    header = bytes([len(components)])
    for c in components:
        header += bytes([c + 1, 0x00])
    return segment(0xDA, header + bytes([band[0], band[1], approx])) + decisions(kind, blocks).data(padding)


@functools.lru_cache(maxsize=None)
def decisions(kind, blocks):
    """The coder of a scan's decisions, made once for each kind and count of blocks."""
    coder = ScanCoder()
    for _ in range(blocks):
        if kind in ("dc", "sequential"):
            coder.dc_zero()
        if kind in ("first", "sequential"):
            coder.ac_first({63: 1}, 1, 63)
        if kind == "refine":
            coder.ac_refine({63}, 1, 63)
    return coder.coder


# What an arithmetic-coded scan costs as the decoders count it: a pass over each block it covers,
# as for any scan, and as it decodes, three quarters of a pass (12 sixteenths) for each decision
# its blocks took at the most. A DC difference of zero is one decision, a DC sent again is
# counted at 33; a first pass decides each position up to the last coefficient it sends, and the
# end of the band, and each coefficient it sends adds 3 + 2 x its bit length, or 33 with a point
# transform; a refinement decides each position up to the last nonzero coefficient, and the end.
DECISION = 12


def arithmetic_work(ac_scans, width, height, colour=False, sequential=False, point=0, refine=False, dc_again=0,
                    **_):
    blocks = component_blocks(width, height, colour)
    first_pass = 63 + (33 if point or refine else 5) + 1
    if sequential:
        work = 0
        for i in range(ac_scans):
            b = blocks[i % len(blocks)]
            work += b * 16 + DECISION * b * ((1 if i < len(blocks) else 33) + 69)
        return work
    work = (1 + dc_again) * sum(blocks) * 16
    work += DECISION * dc_scan_blocks(width, height, colour) * (1 + 33 * dc_again)
    for i in range(ac_scans):
        b = blocks[i % len(blocks)]
        work += b * 16 + DECISION * b * (first_pass if not refine or i < len(blocks) else 63 + 1)
    return work


def within_arithmetic_bound(ac_scans, **args):
    """Whether arithmetic(ac_scans=ac_scans, **args) reads whole: its work within 2^20 passes, or 16
    for each bit of its scans' data if more."""
    data = arithmetic(ac_scans=ac_scans, **args)
    return arithmetic_work(ac_scans=ac_scans, **args) <= max((1 << 20) * 16, scan_data_bytes(data) * 8 * 16 * 16)


def most_arithmetic_scans(**args):
    scans = 0
    while within_arithmetic_bound(scans + 1, **args):
        scans += 1
    return scans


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
    # DC codes for 8,192 of 65,536 blocks: data for an eighth of the image, when an image of more
    # than 2^20 pixels needs a bit for every block. What follows the end of the image, or stands in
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

    # 2048 x 1024 grey pixels (32,768 blocks) with nothing but a DC scan whose code is one bit, the
    # least Huffman coding takes: for every block (4,096 bytes), the data a whole image holds at
    # the least; for 16 blocks fewer (4,094 bytes), less than that.
    write(HERE, "dc-codes-for-every-block.jpg", progressive(2048, 1024, 0, dc_blocks=32768))
    write(HERE, "dc-codes-for-16-blocks-fewer.jpg", progressive(2048, 1024, 0, dc_blocks=32752))

    # Arithmetic-coded scans of 512 x 512 grey pixels (4,096 blocks), each a few bytes whatever it
    # decides: the most scans the work of their decisions admits, and one more. First passes that
    # send +1 at position 63 of every block, again and again; the same with a point transform;
    # refinements that correct it, again and again; sequential scans of each component of a
    # colour image in turn, again and again; DC scans sent again; and colour at 4:2:0.
    for name, args in (("arithmetic-first-passes", dict(width=512, height=512)),
                       ("arithmetic-point-transform", dict(width=512, height=512, point=1)),
                       ("arithmetic-corrections", dict(width=512, height=512, refine=True)),
                       ("arithmetic-sequential-scans", dict(width=512, height=512, colour=True, sequential=True)),
                       ("arithmetic-colour", dict(width=512, height=512, colour=True))):
        scans = most_arithmetic_scans(**args)
        write(HERE, name + "-at-the-bound.jpg", arithmetic(ac_scans=scans, **args))
        write(HERE, name + "-past-the-bound.jpg", arithmetic(ac_scans=scans + 1, **args))
    again = 0
    while within_arithmetic_bound(0, width=512, height=512, dc_again=again + 1):
        again += 1
    write(HERE, "arithmetic-dc-again-at-the-bound.jpg", arithmetic(512, 512, 0, dc_again=again))
    write(HERE, "arithmetic-dc-again-past-the-bound.jpg", arithmetic(512, 512, 0, dc_again=again + 1))
    # 1296 x 1296 grey pixels (26,244 blocks) with data for a bit a block (3,281 bytes after the DC
    # scan's code) and as many first passes over the band 1-63 as a count of one pass a block a
    # scan admits: 38, which decide 66 coefficients a block each (0.3 s before).
    padded = dict(width=1296, height=1296, padding=3281)
    scans = 1
    while scan_work(scans + 1, 1296, 1296) <= max((1 << 20) * 16, scan_data_bytes(arithmetic(ac_scans=scans + 1, **padded)) * 8 * 256):
        scans += 1
    write(HERE, "arithmetic-first-passes-again.jpg", arithmetic(ac_scans=scans, **padded))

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
        # The costliest files the bounds let through under 100 KB. Huffman coding, with as many AC
        # scans as the work bound allows: 7168 x 7168 grey pixels with a one-bit DC code for every
        # block (802,816), about the most a file of 100 KB may claim; the same in colour at 4:2:0,
        # 7872 x 4320; 4096 x 4096 with refinements. And what data for half the image let through
        # before: 10000 x 10000 grey pixels with a one-bit code for half the blocks, now refused.
        for name, args in (("bound-7168.jpg", dict(width=7168, height=7168)),
                           ("bound-colour-7872x4320.jpg", dict(width=7872, height=4320, colour=True)),
                           ("bound-refinements-4096.jpg", dict(width=4096, height=4096, refine=True, dc_bits=3)),
                           ("bound-10000.jpg", dict(width=10000, height=10000, dc_blocks=800000))):
            scans = 1
            while within_bound(scans + 1, **args):
                scans += 1
            write(large, name, progressive(ac_scans=scans, **args))
        # Arithmetic coding, the DC scan padded to make 99.5 KB: 1296 x 1296 grey pixels with as
        # many first passes over the band 1-63 as a count of one pass a block a scan admitted (2.5
        # to 3.3 s before), and with as many as their decisions admit; 7200 x 7200 grey pixels,
        # about as many as a file of 100 KB may claim, with one first pass, whose decisions run
        # past what the data pays for: the decode stops there.
        size = 99 * 1024 + 512
        for name, args, scans in (
                ("arithmetic-first-passes-again-1296.jpg", dict(width=1296, height=1296), None),
                ("arithmetic-first-passes-1296.jpg", dict(width=1296, height=1296), 0),
                ("arithmetic-first-pass-7200.jpg", dict(width=7200, height=7200), 1)):
            count = scans
            for _ in range(4):  # the padding and the count of scans settle in a few rounds
                args["padding"] = size - len(arithmetic(ac_scans=count or 1, **dict(args, padding=0)))
                if scans is None:
                    count = 1
                    while count < 499 and scan_work(count + 1, 1296, 1296) <= \
                            scan_data_bytes(arithmetic(ac_scans=count + 1, **args)) * 8 * 256:
                        count += 1
                elif scans == 0:
                    count = most_arithmetic_scans(**args)
            write(large, name, arithmetic(ac_scans=count, **args))


if __name__ == "__main__":
    main()
