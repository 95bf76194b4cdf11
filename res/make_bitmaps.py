#!/usr/bin/env python3
"""Turns the text pixel maps in bitmaps/*.txt into 4-bit BMP files with the standard
16-colour palette. One character a pixel; the legend below names the palette entries."""
import pathlib
import struct
import sys

# Standard 16-colour palette, in palette order, with the character that stands for each.
PALETTE = [
    ("K", (0, 0, 0)),        # 0 black
    ("M", (128, 0, 0)),      # 1 maroon
    ("G", (0, 128, 0)),      # 2 dark green
    ("O", (128, 128, 0)),    # 3 olive
    ("N", (0, 0, 128)),      # 4 navy
    ("P", (128, 0, 128)),    # 5 purple
    ("T", (0, 128, 128)),    # 6 teal
    ("S", (192, 192, 192)),  # 7 silver
    ("D", (128, 128, 128)),  # 8 dark grey
    ("R", (255, 0, 0)),      # 9 red
    ("L", (0, 255, 0)),      # 10 lime
    ("Y", (255, 255, 0)),    # 11 yellow
    ("B", (0, 0, 255)),      # 12 blue
    ("F", (255, 0, 255)),    # 13 fuchsia
    ("C", (0, 255, 255)),    # 14 aqua
    (".", (255, 255, 255)),  # 15 white, the ground
]
INDEX = {char: i for i, (char, _) in enumerate(PALETTE)}


def read_map(path):
    rows = [line.rstrip("\n") for line in path.read_text().splitlines()
            if line.strip() and not line.startswith("#")]
    width = len(rows[0])
    for row in rows:
        if len(row) != width:
            raise SystemExit(f"{path}: rows differ in width")
        for char in row:
            if char not in INDEX:
                raise SystemExit(f"{path}: unknown colour {char!r}")
    return rows


def bmp_bytes(rows):
    width, height = len(rows[0]), len(rows)
    stride = ((width * 4 + 31) // 32) * 4
    pixels = bytearray()
    for row in reversed(rows):  # BMP rows are stored bottom-up
        line = bytearray(stride)
        for x, char in enumerate(row):
            nibble = INDEX[char]
            line[x // 2] |= nibble << 4 if x % 2 == 0 else nibble
        pixels += line
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for _, (r, g, b) in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + palette + bytes(pixels)


def main():
    source, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    for path in sorted(source.glob("*.txt")):
        (out / (path.stem + ".bmp")).write_bytes(bmp_bytes(read_map(path)))


if __name__ == "__main__":
    main()
