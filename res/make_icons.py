#!/usr/bin/env python3
"""Draws Korvane's icons and writes them to res/icons/*.ico.

Each icon is drawn from simple vector shapes (anti-aliased by 4x4
supersampling) plus block letters from a tiny pixel font, once at 16x16 and
once at 32x32. Every .ico holds both sizes as 32-bit BGRA images with an AND
mask. Standard library only; the output is the same on every run.

    python3 res/make_icons.py
"""

import math
import os
import struct

SUPERSAMPLE = 4

# ----------------------------------------------------------------- canvas


class Canvas:
    """Straight-alpha RGBA image; shapes are given in a 0..16 design grid."""

    def __init__(self, size):
        self.size = size
        self.scale = size / 16.0
        self.px = [[(0, 0, 0, 0) for _ in range(size)] for _ in range(size)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0.0 or not (0 <= x < self.size and 0 <= y < self.size):
            return
        r, g, b, a = colour
        a = a / 255.0 * min(coverage, 1.0)
        dr, dg, db, da = self.px[y][x]
        da = da / 255.0
        out_a = a + da * (1.0 - a)
        if out_a <= 0.0:
            return
        mix = lambda s, d: (s * a + d * da * (1.0 - a)) / out_a
        self.px[y][x] = (int(round(mix(r, dr))), int(round(mix(g, dg))),
                         int(round(mix(b, db))), int(round(out_a * 255)))

    def fill(self, inside, colour, bbox=None):
        """Fills every pixel by the share of its subsamples for which
        inside(x, y) holds; x and y are in design units."""
        n = SUPERSAMPLE
        x0, y0, x1, y1 = 0, 0, self.size, self.size
        if bbox is not None:
            s = self.scale
            x0 = max(0, int(math.floor(bbox[0] * s)) - 1)
            y0 = max(0, int(math.floor(bbox[1] * s)) - 1)
            x1 = min(self.size, int(math.ceil(bbox[2] * s)) + 1)
            y1 = min(self.size, int(math.ceil(bbox[3] * s)) + 1)
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = 0
                for sy in range(n):
                    for sx in range(n):
                        fx = (px + (sx + 0.5) / n) / self.scale
                        fy = (py + (sy + 0.5) / n) / self.scale
                        if inside(fx, fy):
                            hits += 1
                if hits:
                    self.blend(px, py, colour, hits / float(n * n))

    # shapes, all in design units (the 16x16 grid)

    def rect(self, x0, y0, x1, y1, colour, radius=0.0):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            if radius <= 0:
                return True
            cx = min(max(x, x0 + radius), x1 - radius)
            cy = min(max(y, y0 + radius), y1 - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
        self.fill(inside, colour, (x0, y0, x1, y1))

    def frame(self, x0, y0, x1, y1, colour, fill, width=1.0, radius=0.0):
        self.rect(x0, y0, x1, y1, colour, radius)
        self.rect(x0 + width, y0 + width, x1 - width, y1 - width, fill,
                  max(0.0, radius - width))

    def ellipse(self, cx, cy, rx, ry, colour):
        self.fill(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                  colour, (cx - rx, cy - ry, cx + rx, cy + ry))

    def polygon(self, points, colour):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y):
            odd = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y):
                    if x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                        odd = not odd
                j = i
            return odd
        self.fill(inside, colour, (min(xs), min(ys), max(xs), max(ys)))

    def line(self, xa, ya, xb, yb, colour, width):
        half = width / 2.0
        dx, dy = xb - xa, yb - ya
        length2 = dx * dx + dy * dy or 1e-9

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / length2))
            qx, qy = xa + t * dx - x, ya + t * dy - y
            return qx * qx + qy * qy <= half * half
        self.fill(inside, colour, (min(xa, xb) - half, min(ya, yb) - half,
                                   max(xa, xb) + half, max(ya, yb) + half))

    def text(self, word, x, y, colour, cell, outline=None):
        """Block letters from FONT, each font pixel a cell x cell square in
        design units, top-left corner at (x, y)."""
        for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)) if outline else ():
            self._glyphs(word, x + dx * cell, y + dy * cell, outline, cell)
        self._glyphs(word, x, y, colour, cell)

    def _glyphs(self, word, x, y, colour, cell):
        for ch in word:
            rows = FONT[ch]
            for r, bits in enumerate(rows):
                for c, bit in enumerate(bits):
                    if bit == '#':
                        self.rect(x + c * cell, y + r * cell,
                                  x + (c + 1) * cell, y + (r + 1) * cell, colour)
            x += (len(rows[0]) + 1) * cell


# Letters used on the icons. One font pixel is one design unit, that is one
# pixel at 16x16 and two at 32x32, so letters drawn at whole-number positions
# stay sharp. The wide letters are for the type badges, the small ones marks.
FONT = {
    'B': ["######.", "##...##", "##...##", "##...##", "######.",
          "##...##", "##...##", "##...##", "##...##", "######."],
    'W': ["##....##", "##....##", "##....##", "##....##", "##.##.##",
          "##.##.##", "##.##.##", "########", "###..###", "##....##"],
    'D': ["#####..", "##..##.", "##...##", "##...##", "##...##",
          "##...##", "##...##", "##...##", "##..##.", "#####.."],
    'S': [".#####.", "##...##", "##.....", "##.....", ".#####.",
          ".....##", ".....##", ".....##", "##...##", ".#####."],
    'K': ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    '?': [".###.", "#...#", "....#", "..##.", "..#..", ".....", "..#.."],
}


def text_width(word):
    return sum(len(FONT[ch][0]) for ch in word) + len(word) - 1


# ----------------------------------------------------------------- colours


def rgb(hex_text, alpha=255):
    v = int(hex_text, 16)
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255, alpha)


WHITE = rgb("FFFFFF")

# ----------------------------------------------------------------- drawings


def type_badge(c, letter, face, edge):
    """A rounded square in the type's colour with its letter in white."""
    c.frame(0.5, 0.5, 15.5, 15.5, edge, face, width=1.0, radius=2.5)
    x = (16 - text_width(letter)) // 2
    c.text(letter, x, 3, WHITE, 1.0)


def draw_type_string(c):
    type_badge(c, 'S', rgb("2E9E3E"), rgb("1B5E25"))


def draw_type_byte(c):
    type_badge(c, 'B', rgb("2F6FD6"), rgb("1B3F80"))


def draw_type_word(c):
    type_badge(c, 'W', rgb("E8891C"), rgb("8A4F0C"))


def draw_type_dword(c):
    type_badge(c, 'D', rgb("C8302C"), rgb("701816"))


def draw_type_blob(c):
    # A grey badge holding a 3 x 3 grid of bytes.
    c.frame(0.5, 0.5, 15.5, 15.5, rgb("4A4A4A"), rgb("8C8C8C"), width=1.0, radius=2.5)
    cells = [rgb("F0F0F0"), rgb("303030")]
    for row in range(3):
        for col in range(3):
            x = 3.0 + col * 3.6
            y = 3.0 + row * 3.6
            c.rect(x, y, x + 2.6, y + 2.6, cells[(row * 3 + col) % 2])


def draw_main(c):
    # A database drum in teal with a white K on its face.
    body, edge, top = rgb("178C8C"), rgb("0B4D4D"), rgb("5CCFCF")
    c.rect(1.5, 3.5, 14.5, 13.0, edge)
    c.ellipse(8.0, 13.0, 6.5, 2.5, edge)
    c.rect(2.5, 3.5, 13.5, 13.0, body)
    c.ellipse(8.0, 13.0, 5.5, 1.7, body)
    c.ellipse(8.0, 3.5, 6.5, 2.5, edge)
    c.ellipse(8.0, 3.5, 5.5, 1.7, top)
    c.text('K', 6, 6, WHITE, 1.0)


def gear(c, teeth, outer, inner, colour, spread):
    points = []
    step = math.pi / teeth
    for i in range(2 * teeth):
        r = outer if i % 2 == 0 else inner
        d = spread * step
        for a in (i * step - d, i * step + d):
            points.append((8.0 + r * math.cos(a), 8.0 + r * math.sin(a)))
    c.polygon(points, colour)


def draw_settings(c):
    # A grey-blue gear wheel with six teeth and a hole.
    gear(c, 6, 7.6, 5.0, rgb("34404C"), 0.42)
    gear(c, 6, 6.6, 4.1, rgb("8FA3B8"), 0.36)
    c.ellipse(8.0, 8.0, 2.8, 2.8, rgb("34404C"))
    c.ellipse(8.0, 8.0, 1.8, 1.8, WHITE)


def person(c, cx, top, scale, face, edge):
    """Head and shoulders; top is the head's top in design units."""
    hr = 2.4 * scale
    c.ellipse(cx, top + hr + 0.8 * scale + 4.6 * scale, 4.6 * scale, 3.8 * scale, edge)
    c.ellipse(cx, top + hr + 0.8 * scale + 4.6 * scale, 3.8 * scale, 3.1 * scale, face)
    c.ellipse(cx, top + hr, hr + 0.6, hr + 0.6, edge)
    c.ellipse(cx, top + hr, hr, hr, face)


def draw_contacts_group(c):
    # Two people, the one behind in blue, the one in front in orange.
    person(c, 10.6, 1.0, 0.95, rgb("5B8FE0"), rgb("1E3E78"))
    person(c, 5.6, 3.6, 0.95, rgb("F2A541"), rgb("7A4A0A"))


def draw_known_contact(c):
    # One person in green.
    person(c, 8.0, 1.0, 1.15, rgb("4CC05A"), rgb("1E6427"))


def draw_unknown_contact(c):
    # One person in grey with a red question mark.
    person(c, 6.2, 3.0, 1.05, rgb("A4A4A4"), rgb("4A4A4A"))
    c.text('?', 10, 1, rgb("E02020"), 1.0, outline=WHITE)


def folder_closed(c, face, edge, tab):
    c.polygon([(0.8, 3.0), (5.8, 3.0), (7.3, 4.6), (15.2, 4.6), (15.2, 13.8),
               (0.8, 13.8)], edge)
    c.polygon([(1.8, 4.0), (5.4, 4.0), (6.9, 5.6), (14.2, 5.6), (14.2, 12.8),
               (1.8, 12.8)], tab)
    c.rect(1.8, 6.6, 14.2, 12.8, face)


def folder_open(c, face, edge, tab):
    # Back of the folder, then its front flap tilted open.
    c.polygon([(0.8, 3.0), (5.8, 3.0), (7.3, 4.6), (13.6, 4.6), (13.6, 13.8),
               (0.8, 13.8)], edge)
    c.polygon([(1.8, 4.0), (5.4, 4.0), (6.9, 5.6), (12.6, 5.6), (12.6, 12.8),
               (1.8, 12.8)], tab)
    c.rect(2.6, 5.4, 11.6, 9.0, WHITE)
    c.polygon([(3.6, 7.4), (15.6, 7.4), (13.2, 13.8), (0.8, 13.8)], edge)
    c.polygon([(4.3, 8.4), (14.2, 8.4), (12.5, 12.8), (2.2, 12.8)], face)


KNOWN = (rgb("F4C542"), rgb("8A6508"), rgb("FBE39A"))       # yellow folder
UNKNOWN = (rgb("B070D8"), rgb("4E2068"), rgb("DDB8F0"))     # violet folder


def draw_closed_known_module(c):
    folder_closed(c, *KNOWN)


def draw_open_known_module(c):
    folder_open(c, *KNOWN)


def draw_closed_unknown_module(c):
    folder_closed(c, *UNKNOWN)


def draw_open_unknown_module(c):
    folder_open(c, *UNKNOWN)


# File name, drawing; the resource number of each file is in korvane.rc.
ICONS = [
    ("main.ico", draw_main),                                    # 1
    ("type_string.ico", draw_type_string),                      # 5
    ("type_blob.ico", draw_type_blob),                          # 6
    ("type_dword.ico", draw_type_dword),                        # 7
    ("type_byte.ico", draw_type_byte),                          # 8
    ("type_word.ico", draw_type_word),                          # 9
    ("contacts_group.ico", draw_contacts_group),                # 106
    ("unknown_contact.ico", draw_unknown_contact),              # 107
    ("closed_known_module.ico", draw_closed_known_module),      # 124
    ("open_known_module.ico", draw_open_known_module),          # 125
    ("open_unknown_module.ico", draw_open_unknown_module),      # 126
    ("closed_unknown_module.ico", draw_closed_unknown_module),  # 127
    ("settings.ico", draw_settings),                            # 128
    ("known_contact.ico", draw_known_contact),                  # 129
]

# ----------------------------------------------------------------- .ico


def dib_image(canvas):
    """BITMAPINFOHEADER, bottom-up BGRA pixels and the 1-bit AND mask."""
    size = canvas.size
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         size * size * 4, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(canvas.px):
        for r, g, b, a in row:
            if a == 0:
                r = g = b = 0
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(canvas.px):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def ico_file(images):
    """ICONDIR with one entry per (size, DIB) pair, then the DIBs."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, dib in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                           len(dib), offset)
        offset += len(dib)
        body += dib
    return out + body


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
    os.makedirs(folder, exist_ok=True)
    for name, draw in ICONS:
        images = []
        for size in (16, 32):
            canvas = Canvas(size)
            draw(canvas)
            images.append((size, dib_image(canvas)))
        with open(os.path.join(folder, name), "wb") as f:
            f.write(ico_file(images))
        print("wrote", os.path.join("icons", name))


if __name__ == "__main__":
    main()
