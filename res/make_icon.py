#!/usr/bin/env python3
"""Draws a pixel map of bitmaps/*.txt at other sizes: an icon file of several sizes, or a PNG
of one size, the white ground transparent. The icon's images are PNGs too, which every system
the module runs on reads (Vista and later, Wine): a tenth of a 4-bit image with its mask.
  make_icon.py ico MAP OUT.ico SIZE...
  make_icon.py png MAP OUT.png SIZE
Every size holds the picture scaled by whole source pixels (nearest neighbour) to 13/16 of
its side, centred: a 13-pixel map fills a 16-pixel icon as it fills its menu item."""
import pathlib
import struct
import sys
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from make_bitmaps import INDEX, PALETTE, read_map  # noqa: E402

GROUND = "."


def scaled(rows, size):
    """The map drawn into size x size: palette indices, None where the ground shows."""
    height, width = len(rows), len(rows[0])
    art = max(1, int(size * max(width, height) / 16 + 0.5))
    art = min(art, size)
    left, top = (size - art) // 2, (size - art) // 2
    side = max(width, height)
    grid = [[None] * size for _ in range(size)]
    for y in range(art):
        for x in range(art):
            sx, sy = x * side // art, y * side // art
            if sy < height and sx < width and rows[sy][sx] != GROUND:
                grid[top + y][left + x] = INDEX[rows[sy][sx]]
    return grid


def ico_bytes(rows, sizes):
    images = [png_bytes(rows, size) for size in sizes]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for size, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return header + entries + b"".join(images)


def png_bytes(rows, size):
    grid = scaled(rows, size)
    raw = bytearray()
    for row in grid:
        raw.append(0)  # filter: none
        for index in row:
            if index is None:
                raw += b"\0\0\0\0"
            else:
                raw += bytes(PALETTE[index][1]) + b"\xff"

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def main():
    kind, source, out = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    sizes = [int(size) for size in sys.argv[4:]]
    rows = read_map(source)
    if kind == "ico" and sizes:
        data = ico_bytes(rows, sizes)
    elif kind == "png" and len(sizes) == 1:
        data = png_bytes(rows, sizes[0])
    else:
        raise SystemExit(__doc__)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(data)


if __name__ == "__main__":
    main()
