#!/usr/bin/env python3
"""Writes the EXIF fixtures of tests/data/exif/ and their seeds in fuzz/corpus/exif/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "..", "fuzz", "corpus", "exif")


def be_short_maker_note():
    """A JPEG APP1 payload: "Exif", two zero bytes and a big-endian block whose maker note is typed
    SHORT (four numbers 0x0001 0x0002 0x0003 0x0102 at offset 76), with Make in IFD0 and
    ExposureTime beside the note in the Exif directory."""
    t = b"MM" + struct.pack(">HI", 42, 8)
    t += struct.pack(">H", 2)  # IFD0 at 8
    t += struct.pack(">HHI", 271, 2, 4) + b"Cam\0"
    t += struct.pack(">HHII", 34665, 4, 1, 38)
    t += struct.pack(">I", 0)
    t += struct.pack(">H", 2)  # the Exif directory at 38
    t += struct.pack(">HHII", 33434, 5, 1, 68)
    t += struct.pack(">HHII", 37500, 3, 4, 76)
    t += struct.pack(">I", 0)
    t += struct.pack(">II", 1, 250)  # ExposureTime at 68
    t += bytes([0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x01, 0x02])  # the maker note at 76
    assert len(t) == 84
    return b"Exif\0\0" + t


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    payload = be_short_maker_note()
    write(os.path.join(HERE, "big-endian-short-maker-note.exif"), payload)
    # The fuzz target's first byte 0 reads the rest as a JPEG APP1 payload.
    write(os.path.join(CORPUS, "jpeg-big-endian-short-maker-note"), b"\0" + payload)
