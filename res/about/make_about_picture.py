#!/usr/bin/env python3
"""Draws the About box picture: 266 x 288 pixels, stored with an 8-bit palette, RLE8. Pure
yellow is the see-through ground; everything else becomes the window's shape. The labels of
the box lie over the panel: product (111, 64), web site (170, 75), "HELP" (219, 160) and the
close mark "X" (246, 21). The picture's own words are drawn in the pixel font below."""
import struct
import sys

WIDTH, HEIGHT = 266, 288

# Colours (red, green, blue).
SEE_THROUGH = (255, 255, 0)
PANEL = (255, 255, 255)
PANEL_FRAME = (48, 52, 72)
BANNER = (204, 242, 250)
BANNER_OUTLINE = (128, 128, 128)
BANNER_SHINE = (236, 251, 254)
BANNER_TEXT = (16, 84, 108)
RULE = (200, 204, 216)
TEXT = (56, 60, 76)
FAINT_TEXT = (108, 116, 136)
FOLDER = (236, 196, 112)
FOLDER_EDGE = (156, 112, 40)
FOLDER_BACK = (214, 170, 84)
RIBBON = (186, 32, 48)
RIBBON_EDGE = (120, 16, 28)
BUTTON = (240, 244, 250)
BUTTON_EDGE = (150, 160, 184)
FOOTER = (226, 236, 248)
FOOTER_EDGE = (188, 204, 226)

# A proportional pixel font: capitals and digits seven rows high, descenders two rows below.
GLYPHS = {}


def glyph(character, *rows):
    GLYPHS[character] = rows


glyph('A',"..#..",".#.#.","#...#","#...#","#####","#...#","#...#")
glyph('B',"####.","#...#","#...#","####.","#...#","#...#","####.")
glyph('C',".###.","#...#","#....","#....","#....","#...#",".###.")
glyph('D',"###..","#..#.","#...#","#...#","#...#","#..#.","###..")
glyph('E',"#####","#....","#....","####.","#....","#....","#####")
glyph('F',"#####","#....","#....","####.","#....","#....","#....")
glyph('G',".###.","#...#","#....","#.###","#...#","#...#",".###.")
glyph('H',"#...#","#...#","#...#","#####","#...#","#...#","#...#")
glyph('I',"###",".#.",".#.",".#.",".#.",".#.","###")
glyph('J',"..###","...#.","...#.","...#.","...#.","#..#.",".##..")
glyph('K',"#...#","#..#.","#.#..","##...","#.#..","#..#.","#...#")
glyph('L',"#....","#....","#....","#....","#....","#....","#####")
glyph('M',"#...#","##.##","#.#.#","#.#.#","#...#","#...#","#...#")
glyph('N',"#...#","##..#","#.#.#","#..##","#...#","#...#","#...#")
glyph('O',".###.","#...#","#...#","#...#","#...#","#...#",".###.")
glyph('P',"####.","#...#","#...#","####.","#....","#....","#....")
glyph('R',"####.","#...#","#...#","####.","#.#..","#..#.","#...#")
glyph('S',".####","#....","#....",".###.","....#","....#","####.")
glyph('T',"#####","..#..","..#..","..#..","..#..","..#..","..#..")
glyph('U',"#...#","#...#","#...#","#...#","#...#","#...#",".###.")
glyph('V',"#...#","#...#","#...#","#...#",".#.#.",".#.#.","..#..")
glyph('W',"#...#","#...#","#...#","#.#.#","#.#.#","#.#.#",".#.#.")
glyph('Y',"#...#","#...#",".#.#.","..#..","..#..","..#..","..#..")
glyph('a',"....","....",".##.","...#",".###","#..#",".###")
glyph('b',"#...","#...","###.","#..#","#..#","#..#","###.")
glyph('c',"...","...",".##","#..","#..","#..",".##")
glyph('d',"...#","...#",".###","#..#","#..#","#..#",".###")
glyph('e',"....","....",".##.","#..#","####","#...",".###")
glyph('f',".##","#..","###","#..","#..","#..","#..")
glyph('g',"....","....",".###","#..#","#..#","#..#",".###","...#",".##.")
glyph('h',"#...","#...","###.","#..#","#..#","#..#","#..#")
glyph('i',"#",".","#","#","#","#","#")
glyph('j',".#","..",".#",".#",".#",".#",".#",".#","#.")
glyph('k',"#...","#...","#..#","#.#.","##..","#.#.","#..#")
glyph('l',"#","#","#","#","#","#","#")
glyph('m',".....",".....","####.","#.#.#","#.#.#","#.#.#","#.#.#")
glyph('n',"....","....","###.","#..#","#..#","#..#","#..#")
glyph('o',"....","....",".##.","#..#","#..#","#..#",".##.")
glyph('p',"....","....","###.","#..#","#..#","#..#","###.","#...","#...")
glyph('r',"...","...","#.#","##.","#..","#..","#..")
glyph('s',"....","....",".###","#...",".##.","...#","###.")
glyph('t',".#.",".#.","###",".#.",".#.",".#.","..#")
glyph('u',"....","....","#..#","#..#","#..#","#..#",".###")
glyph('v',".....",".....","#...#","#...#",".#.#.",".#.#.","..#..")
glyph('w',".....",".....","#...#","#...#","#.#.#","#.#.#",".#.#.")
glyph('x',"....","....","#..#","#..#",".##.","#..#","#..#")
glyph('y',"....","....","#..#","#..#","#..#","#..#",".###","...#",".##.")
glyph('z',"....","....","####","...#",".##.","#...","####")
glyph('0',".##.","#..#","#..#","#..#","#..#","#..#",".##.")
glyph('1',".#.","##.",".#.",".#.",".#.",".#.","###")
glyph('2',".##.","#..#","...#","..#.",".#..","#...","####")
glyph('3',".##.","#..#","...#","..#.","...#","#..#",".##.")
glyph('6',".##.","#...","#...","###.","#..#","#..#",".##.")
glyph('.',".",".",".",".",".",".","#")
glyph(',',".",".",".",".",".",".","#","#")
glyph(':',".",".",".","#",".",".","#")
glyph('-',"...","...","...","...","###","...","...")
glyph("'","#","#",".",".",".",".",".")
glyph('(',".#","#.","#.","#.","#.","#.",".#")
glyph(')',"#.",".#",".#",".#",".#",".#","#.")
glyph('\u00a9',"..###..",".#...#.","#.###.#","#.#...#","#.###.#",".#...#.","..###..")
glyph(' ',"..","..","..","..","..","..","..")


class Canvas:
    def __init__(self, width, height, ground):
        self.width, self.height = width, height
        self.pixels = [[ground] * width for _ in range(height)]

    def dot(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def fill(self, left, top, right, bottom, colour):
        """Fills columns left..right and rows top..bottom, both ends included."""
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                self.dot(x, y, colour)

    def frame(self, left, top, right, bottom, colour):
        self.fill(left, top, right, top, colour)
        self.fill(left, bottom, right, bottom, colour)
        self.fill(left, top, left, bottom, colour)
        self.fill(right, top, right, bottom, colour)

    def rounded(self, left, top, right, bottom, fill, edge):
        """A box whose corner pixels are cut, with a one-pixel edge."""
        self.fill(left + 1, top + 1, right - 1, bottom - 1, fill)
        self.fill(left + 2, top, right - 2, top, edge)
        self.fill(left + 2, bottom, right - 2, bottom, edge)
        self.fill(left, top + 2, left, bottom - 2, edge)
        self.fill(right, top + 2, right, bottom - 2, edge)
        for x, y in ((left + 1, top + 1), (right - 1, top + 1), (left + 1, bottom - 1), (right - 1, bottom - 1)):
            self.dot(x, y, edge)

    def text(self, left, top, words, colour, bold=False):
        """Writes words with the cap line at top; bold doubles every stroke one pixel to the
        right. Returns the width drawn."""
        x = left
        for character in words:
            rows = GLYPHS[character]
            width = len(rows[0])
            for dy, row in enumerate(rows):
                for dx, cell in enumerate(row):
                    if cell == "#":
                        self.dot(x + dx, top + dy, colour)
                        if bold:
                            self.dot(x + dx + 1, top + dy, colour)
            x += width + (2 if bold else 1)
        return x - left - (2 if bold else 1)


    def bmp(self):
        """An 8-bit palettized BMP, run-length encoded (BI_RLE8): the picture has few colours,
        and the module is loaded into every program that shows a context menu."""
        palette = [SEE_THROUGH]  # the see-through colour is an exact palette entry
        for row in self.pixels:
            for colour in row:
                if colour not in palette:
                    palette.append(colour)
        if len(palette) > 256:
            raise ValueError("more than 256 colours")
        index = {colour: i for i, colour in enumerate(palette)}
        rows = [[index[colour] for colour in row] for row in reversed(self.pixels)]  # bottom-up
        data = bytearray()
        for number, row in enumerate(rows):
            data += rle8_row(row)
            data += b"\x00\x01" if number == len(rows) - 1 else b"\x00\x00"  # end of bitmap / of line
        colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 8, BI_RLE8, len(data), 2835, 2835,
                           len(palette), 0)
        offset = 14 + len(info) + len(colours)
        return struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset) + info + colours + bytes(data)


def text_width(words, bold=False):
    gap = 2 if bold else 1
    return sum(len(GLYPHS[c][0]) + gap for c in words) - gap


BI_RLE8 = 1


def rle8_row(row):
    """One row of palette indices in RLE8: repeats as (count, index), other stretches of three
    or more pixels in absolute mode (0, count, indices, padded to a word)."""
    out = bytearray()
    literal = []

    def flush():
        if len(literal) >= 3:
            out.extend((0, len(literal)))
            out.extend(literal)
            if len(literal) % 2:
                out.append(0)
        else:
            for i in literal:  # absolute mode needs three pixels; fewer go as runs of one
                out.extend((1, i))
        literal.clear()

    x = 0
    while x < len(row):
        run = 1
        while x + run < len(row) and row[x + run] == row[x] and run < 255:
            run += 1
        if run >= 2:
            flush()
            out.extend((run, row[x]))
        else:
            literal.append(row[x])
            if len(literal) == 255:
                flush()
        x += run
    flush()
    return out


def panel(c):
    c.fill(21, 20, 263, 285, PANEL)
    c.frame(21, 20, 263, 285, PANEL_FRAME)


def banner(c):
    """The strip across the top left, reaching 20 pixels past the panel's edge, with the
    product's line in it."""
    c.fill(1, 35, 191, 50, BANNER)
    c.fill(2, 36, 190, 37, BANNER_SHINE)
    c.frame(1, 35, 191, 50, BANNER_OUTLINE)
    c.text(36, 39, "FOLDER BOOKMARKS", BANNER_TEXT, bold=True)


def islands(c):
    """Single pixels left of the panel, each on its own: a dotted line down from the banner."""
    for y in range(62, 280, 24):
        c.dot(11, y, BANNER_OUTLINE)


def bookmarked_folder(c):
    """The emblem: a folder with a bookmark ribbon hanging over its front."""
    c.fill(38, 70, 62, 75, FOLDER_BACK)       # tab
    c.frame(38, 70, 62, 75, FOLDER_EDGE)
    c.fill(36, 75, 100, 128, FOLDER_BACK)     # back
    c.frame(36, 75, 100, 128, FOLDER_EDGE)
    c.fill(36, 84, 100, 128, FOLDER)          # front
    c.frame(36, 84, 100, 128, FOLDER_EDGE)
    ribbon_left, ribbon_right, ribbon_top, ribbon_bottom = 78, 92, 62, 116
    middle = (ribbon_left + ribbon_right) // 2
    for y in range(ribbon_top, ribbon_bottom + 1):
        notch = max(0, y - (ribbon_bottom - 7))  # the V cut into the ribbon's end
        for x in range(ribbon_left, ribbon_right + 1):
            if abs(x - middle) < notch:
                continue
            edge = x in (ribbon_left, ribbon_right) or y == ribbon_top or abs(x - middle) == notch
            c.dot(x, y, RIBBON_EDGE if edge else RIBBON)


def description(c):
    """Under the product's name and web site: what it does."""
    c.fill(111, 92, 252, 92, RULE)
    lines = ("Jump to a saved folder from",
             "the context menu of any",
             "folder window or file dialog.")
    for number, line in enumerate(lines):
        c.text(111, 101 + 11 * number, line, TEXT)


def version(c, number):
    """Level with "HELP" on its button."""
    c.text(36, 163, "Version " + number, TEXT)


def help_button(c):
    c.rounded(212, 155, 257, 178, BUTTON, BUTTON_EDGE)


def footer(c):
    c.fill(22, 240, 262, 284, FOOTER)
    c.fill(22, 240, 262, 240, FOOTER_EDGE)
    line = "Copyright \u00a9 2026 The Jex authors"
    c.text(142 - text_width(line) // 2, 258, line, FAINT_TEXT)


def draw(version_number):
    c = Canvas(WIDTH, HEIGHT, SEE_THROUGH)
    panel(c)
    bookmarked_folder(c)
    description(c)
    version(c, version_number)
    help_button(c)
    footer(c)
    banner(c)
    islands(c)
    return c


def main():
    """make_about_picture.py OUTPUT.bmp VERSION"""
    with open(sys.argv[1], "wb") as out:
        out.write(draw(sys.argv[2]).bmp())


if __name__ == "__main__":
    main()
