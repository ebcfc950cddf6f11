"""Arithmetic coding of JPEG scans, as ITU-T T.81 gives it (Annex D: the QM coder; Annexes F and G:
the decisions of DC differences and of AC coefficients and their contexts, with the default
conditioning of no DAC segment), as much of it as make_malformed.py writes: DC differences of
zero, first passes that send coefficients of +1 or -1, and refinement passes that correct
coefficients already sent."""

# The probability estimation state machine of T.81 Table D.2: Qe, Next_Index_LPS, Next_Index_MPS,
# Switch_MPS. The last entry, 113, is the fixed estimate of about one half that signs of AC
# coefficients and DC refinement bits are coded with.
QM_TABLE = (
    (0x5A1D, 1, 1, 1), (0x2586, 14, 2, 0), (0x1114, 16, 3, 0), (0x080B, 18, 4, 0),
    (0x03D8, 20, 5, 0), (0x01DA, 23, 6, 0), (0x00E5, 25, 7, 0), (0x006F, 28, 8, 0),
    (0x0036, 30, 9, 0), (0x001A, 33, 10, 0), (0x000D, 35, 11, 0), (0x0006, 9, 12, 0),
    (0x0003, 10, 13, 0), (0x0001, 12, 13, 0), (0x5A7F, 15, 15, 1), (0x3F25, 36, 16, 0),
    (0x2CF2, 38, 17, 0), (0x207C, 39, 18, 0), (0x17B9, 40, 19, 0), (0x1182, 42, 20, 0),
    (0x0CEF, 43, 21, 0), (0x09A1, 45, 22, 0), (0x072F, 46, 23, 0), (0x055C, 48, 24, 0),
    (0x0406, 49, 25, 0), (0x0303, 51, 26, 0), (0x0240, 52, 27, 0), (0x01B1, 54, 28, 0),
    (0x0144, 56, 29, 0), (0x00F5, 57, 30, 0), (0x00B7, 59, 31, 0), (0x008A, 60, 32, 0),
    (0x0068, 62, 33, 0), (0x004E, 63, 34, 0), (0x003B, 32, 35, 0), (0x002C, 33, 9, 0),
    (0x5AE1, 37, 37, 1), (0x484C, 64, 38, 0), (0x3A0D, 65, 39, 0), (0x2EF1, 67, 40, 0),
    (0x261F, 68, 41, 0), (0x1F33, 69, 42, 0), (0x19A8, 70, 43, 0), (0x1518, 72, 44, 0),
    (0x1177, 73, 45, 0), (0x0E74, 74, 46, 0), (0x0BFB, 75, 47, 0), (0x09F8, 77, 48, 0),
    (0x0861, 78, 49, 0), (0x0706, 79, 50, 0), (0x05CD, 48, 51, 0), (0x04DE, 50, 52, 0),
    (0x040F, 50, 53, 0), (0x0363, 51, 54, 0), (0x02D4, 52, 55, 0), (0x025C, 53, 56, 0),
    (0x01F8, 54, 57, 0), (0x01A4, 55, 58, 0), (0x0160, 56, 59, 0), (0x0125, 57, 60, 0),
    (0x00F6, 58, 61, 0), (0x00CB, 59, 62, 0), (0x00AB, 61, 63, 0), (0x008F, 61, 32, 0),
    (0x5B12, 65, 65, 1), (0x4D04, 80, 66, 0), (0x412C, 81, 67, 0), (0x37D8, 82, 68, 0),
    (0x2FE8, 83, 69, 0), (0x293C, 84, 70, 0), (0x2379, 86, 71, 0), (0x1EDF, 87, 72, 0),
    (0x1AA9, 87, 73, 0), (0x174E, 72, 74, 0), (0x1424, 72, 75, 0), (0x119C, 74, 76, 0),
    (0x0F6B, 74, 77, 0), (0x0D51, 75, 78, 0), (0x0BB6, 77, 79, 0), (0x0A40, 77, 48, 0),
    (0x5832, 80, 81, 1), (0x4D1C, 88, 82, 0), (0x438E, 89, 83, 0), (0x3BDD, 90, 84, 0),
    (0x34EE, 91, 85, 0), (0x2EAE, 92, 86, 0), (0x299A, 93, 87, 0), (0x2516, 86, 71, 0),
    (0x5570, 88, 89, 1), (0x4CA9, 95, 90, 0), (0x44D9, 96, 91, 0), (0x3E22, 97, 92, 0),
    (0x3824, 99, 93, 0), (0x32B4, 99, 94, 0), (0x2E17, 93, 86, 0), (0x56A8, 95, 96, 1),
    (0x4F46, 101, 97, 0), (0x47E5, 102, 98, 0), (0x41CF, 103, 99, 0), (0x3C3D, 104, 100, 0),
    (0x375E, 99, 93, 0), (0x5231, 105, 102, 0), (0x4C0F, 106, 103, 0), (0x4639, 107, 104, 0),
    (0x415E, 103, 99, 0), (0x5627, 105, 106, 1), (0x50E7, 108, 107, 0), (0x4B85, 109, 103, 0),
    (0x5597, 110, 109, 0), (0x504F, 111, 107, 0), (0x5A10, 110, 111, 1), (0x5522, 112, 109, 0),
    (0x59EB, 112, 111, 1), (0x5A1D, 113, 113, 0),
)
FIXED = 113


class Coder:
    """The QM coder: an interval [low, low + size) of a code value that stands at 2^-(16 + shifts)
    units; decisions narrow it, renormalisation doubles both. The code value is kept whole (a
    Python integer), so a carry needs no handling of its own."""

    def __init__(self):
        self.low, self.size, self.shifts = 0, 0x10000, 0

    def code(self, context, bit):
        """Codes bit in context, a list [state index, more probable symbol] that adapts."""
        qe, next_lps, next_mps, switch = QM_TABLE[context[0]]
        self.size -= qe
        if bit != context[1]:
            # The less probable symbol takes the upper sub-interval unless it is the larger one.
            if self.size >= qe:
                self.low += self.size
                self.size = qe
            if switch:
                context[1] ^= 1
            context[0] = next_lps
        else:
            if self.size >= 0x8000:
                return
            if self.size < qe:
                self.low += self.size
                self.size = qe
            context[0] = next_mps
        while self.size < 0x8000:
            self.size <<= 1
            self.low <<= 1
            self.shifts += 1

    def data(self, padding=0):
        """The scan's entropy-coded bytes, 0xFF followed by a stuffed zero: the shortest value in the
        interval, its trailing zero bytes left out, as the decoder reads zero bits past the end of a
        scan's data. With padding, the shortest value whose every continuation stays in the
        interval, then padding bytes of 0x55, which change no decision."""
        scale = 16 + self.shifts
        bits = 0
        while True:
            step = 1 << max(scale - bits, 0)
            value = -(-self.low // step) * step
            if value + (step if padding else 1) <= self.low + self.size:
                break
            bits += 1
        value >>= max(scale - bits, 0)
        length = (bits + 7) // 8
        out = (value << (8 * length - bits)).to_bytes(length, "big") if length else b""
        out = out + bytes([0x55] * padding) if padding else out.rstrip(b"\x00")
        stuffed = bytearray()
        for byte in out:
            stuffed.append(byte)
            if byte == 0xFF:
                stuffed.append(0)
        return bytes(stuffed)


class ScanCoder:
    """One scan's coder with its statistics: 64 DC and 256 AC contexts of one table each (a
    component's scan), and the fixed estimate."""

    def __init__(self):
        self.coder = Coder()
        self.dc = [[0, 0] for _ in range(64)]
        self.ac = [[0, 0] for _ in range(256)]
        self.fixed = [FIXED, 0]

    def dc_zero(self):
        """A DC difference of zero, after differences of zero (context 0)."""
        self.coder.code(self.dc[0], 0)

    def ac_first(self, block, start, end):
        """A first pass over the band start..end of a block, a dict of position (zigzag) to +1 or -1;
        the positions it lacks are zero."""
        last = max((k for k in block if start <= k <= end), default=start - 1)
        k = start
        while k <= last:
            context = 3 * (k - 1)
            self.coder.code(self.ac[context], 0)  # not the end of the band
            while block.get(k, 0) == 0:
                self.coder.code(self.ac[context + 1], 0)
                context += 3
                k += 1
            self.coder.code(self.ac[context + 1], 1)
            self.coder.code(self.fixed, 1 if block[k] < 0 else 0)
            self.coder.code(self.ac[context + 2], 0)  # a magnitude of 1
            k += 1
        if k <= end:
            self.coder.code(self.ac[3 * (k - 1)], 1)

    def ac_refine(self, sent, start, end):
        """A refinement pass over the band start..end of a block whose coefficients at the positions
        in sent were sent before: a correction bit of 0 for each, and no coefficient made nonzero."""
        last = max((k for k in sent if start <= k <= end), default=start - 1)
        k = start
        while k <= last:
            context = 3 * (k - 1)
            while k not in sent:
                self.coder.code(self.ac[context + 1], 0)
                context += 3
                k += 1
            self.coder.code(self.ac[context + 2], 0)
            k += 1
        if k <= end:
            self.coder.code(self.ac[3 * (k - 1)], 1)
