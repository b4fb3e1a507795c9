#!/usr/bin/env python3
"""Draws the Pinvane icon and writes every file made from it.

The picture: a dark chip with four silver pins on each side and a pole on its
top edge flying an orange vane. It is drawn from a handful of shapes; each
raster size snaps those shapes to its own pixel grid, so the 16 px image stays
crisp. Standard library only.

Outputs, relative to res/:
  pinvane.ico                      48, 32, 16 px at 4, 8 and 24 bits a pixel
  icons/hicolor/<n>x<n>/apps/<id>.png   n = 16, 32, 48, 256 (RGBA)
  icons/hicolor/scalable/apps/<id>.svg

Usage: make_icon.py [--out DIR] [--preview DIR]
  --out      write into DIR instead of res/ (to compare a fresh run)
  --preview  also write the nine ICO images as flat PNGs, enlarged, for
             looking at them
"""

import argparse
import os
import struct
import zlib

APP_ID = "io.github.pinvane.Pinvane"
DESIGN = 48.0  # the shapes below are given on a 48 x 48 grid

BODY = (0x37, 0x47, 0x4F)
BODY_EDGE = (0x15, 0x1D, 0x21)
BODY_SHINE = (0x4F, 0x63, 0x6D)
PIN = (0xCF, 0xD8, 0xDC)
PIN_EDGE = (0x54, 0x6E, 0x7A)
PIN_SMALL = (0x90, 0xA4, 0xAE)  # one flat grey reads on light and dark panels
POLE = (0x60, 0x7D, 0x8B)  # mid steel: shows on light and dark panels
VANE = (0xFF, 0x8F, 0x00)
VANE_EDGE = (0xB3, 0x4A, 0x00)
DOT = (0xFF, 0xC1, 0x07)

PIN_ROWS = (21, 27, 33, 39)  # top edge of each pin, 3 units tall


# ---------------------------------------------------------------- shapes --
# A shape is (kind, colour, params). Kinds: "rect" (x0, y0, x1, y1, radius),
# "poly" (list of points), "circle" (cx, cy, r). Coordinates are pixels of the
# target size, or design units when size is None (the SVG).

def shapes(size):
    """The picture for one size, back to front."""
    if size is None:
        k, snap = 1.0, (lambda v: v)
        line = 1.5
    else:
        k = size / DESIGN
        snap = lambda v: float(round(v * k))  # noqa: E731
        line = max(1.0, round(1.5 * k))
    f = (lambda v: v * k) if size is not None else (lambda v: v)
    out = []

    def rect(colour, x0, y0, x1, y1, r=0.0):
        out.append(("rect", colour, (snap(x0), snap(y0), snap(x1), snap(y1), r)))

    # Pins first, so the body covers their inner ends.
    for y in PIN_ROWS:
        for x0, x1 in ((3, 12), (36, 45)):
            rect(PIN_EDGE, x0, y, x1, y + 3)
            if size is None or size >= 32:
                # A lighter core shows the pin as metal at the larger sizes.
                x0p, y0p, x1p, y1p = snap(x0), snap(y), snap(x1), snap(y + 3)
                core = line / 2 if size is None else max(1.0, round(0.5 * k))
                out.append(("rect", PIN, (x0p + core, y0p + core / 2,
                                          x1p - core, y1p - core / 2, 0.0)))
            else:
                out[-1] = ("rect", PIN_SMALL, out[-1][2])

    # Body with a dark rim and a lighter band along its top edge.
    radius = 2.0 * (k if size is not None else 1.0) if size is None or size >= 32 else 0.0
    rect(BODY_EDGE, 9, 18, 39, 45, radius + (line if size is None or size >= 32 else 0))
    bx0, by0, bx1, by1 = snap(9), snap(18), snap(39), snap(45)
    out.append(("rect", BODY, (bx0 + line, by0 + line, bx1 - line, by1 - line, radius)))
    out.append(("rect", BODY_SHINE, (bx0 + line, by0 + line, bx1 - line,
                                     by0 + line + max(1.0, round(line)), 0.0)))
    # Pin-1 mark: a dot, or one pixel at 16 px.
    if size is None or size >= 32:
        out.append(("circle", DOT, (f(15.5), f(39.0), f(2.5))))
    else:
        out.append(("rect", DOT, (bx0 + 2 * line, by1 - 3 * line, bx0 + 3 * line, by1 - 2 * line, 0.0)))

    # The pole stands on the body's top edge.
    px0, px1 = snap(12), snap(15)
    rect(POLE, 12, 1.5, 15, 18.5)
    if size is None or size >= 32:
        out.append(("circle", POLE, ((px0 + px1) / 2, f(2.75), (px1 - px0) * 0.9)))

    # The vane: a pennant flying right from the pole, with a darker rim.
    top, bot, tip = 3.0, 16.0, 44.0
    if size is not None and size < 32:
        top, bot, tip = 3.0, 18.0, 45.0  # one row taller, so 16 px shows a point
    mid = (snap(top) + snap(bot)) / 2
    outer = [(px1, snap(top)), (snap(tip), mid), (px1, snap(bot))]
    if size is None or size >= 32:
        out.append(("poly", VANE_EDGE, outer))
        rim = 1.0 if size is None else max(1.0, round(k))
        # The pole side stays unrimmed: the pole is the rim there.
        out.append(("poly", VANE, inset(outer, rim, skip_edge=2)))
    else:
        # Too few rows for a slanted edge: a stepped pennant, drawn by rows.
        for dy, length in ((1, 4), (2, 7), (3, 10), (4, 7), (5, 4)):
            out.append(("rect", VANE, (px1, dy * size / 16, px1 + length * size / 16,
                                       (dy + 1) * size / 16, 0.0)))
    return out


def inset(poly, d, skip_edge=None):
    """A convex, clockwise polygon moved in by d on every edge but skip_edge."""
    n = len(poly)
    lines = []
    for i in range(n):
        (xa, ya), (xb, yb) = poly[i], poly[(i + 1) % n]
        ex, ey = xb - xa, yb - ya
        ln = (ex * ex + ey * ey) ** 0.5
        nx, ny = -ey / ln, ex / ln  # inward for clockwise order on a y-down grid
        off = 0.0 if i == skip_edge else d
        lines.append(((xa + nx * off, ya + ny * off), (ex, ey)))
    out = []
    for i in range(n):
        (p, r), (q, s) = lines[i - 1], lines[i]
        den = r[0] * s[1] - r[1] * s[0]
        t = ((q[0] - p[0]) * s[1] - (q[1] - p[1]) * s[0]) / den
        out.append((p[0] + r[0] * t, p[1] + r[1] * t))
    return out


# ------------------------------------------------------------ rasteriser --

def _inside(kind, p, x, y):
    if kind == "rect":
        x0, y0, x1, y1, r = p
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        if r <= 0:
            return True
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    if kind == "circle":
        cx, cy, r = p
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    # Polygon, even-odd rule.
    inside = False
    n = len(p)
    for i in range(n):
        xa, ya = p[i]
        xb, yb = p[(i + 1) % n]
        if (ya > y) != (yb > y):
            if x < xa + (y - ya) * (xb - xa) / (yb - ya):
                inside = not inside
    return inside


def _bounds(kind, p):
    if kind == "rect":
        return p[0], p[1], p[2], p[3]
    if kind == "circle":
        return p[0] - p[2], p[1] - p[2], p[0] + p[2], p[1] + p[2]
    xs = [q[0] for q in p]
    ys = [q[1] for q in p]
    return min(xs), min(ys), max(xs), max(ys)


def render(size, ss=None):
    """RGBA rows (lists of (r, g, b, a) with a in 0..255), supersampled."""
    ss = ss or (4 if size > 64 else 8)
    n = size * ss
    samples = [None] * (n * n)  # colour of the front-most shape per sample
    for kind, colour, p in shapes(size):
        x0, y0, x1, y1 = _bounds(kind, p)
        sx0, sy0 = max(0, int(x0 * ss)), max(0, int(y0 * ss))
        sx1, sy1 = min(n, int(x1 * ss) + 1), min(n, int(y1 * ss) + 1)
        for sy in range(sy0, sy1):
            y = (sy + 0.5) / ss
            row = sy * n
            for sx in range(sx0, sx1):
                if _inside(kind, p, (sx + 0.5) / ss, y):
                    samples[row + sx] = colour
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = c = 0
            for sy in range(py * ss, py * ss + ss):
                base = sy * n
                for sx in range(px * ss, px * ss + ss):
                    s = samples[base + sx]
                    if s is not None:
                        r += s[0]
                        g += s[1]
                        b += s[2]
                        c += 1
            if c:
                row.append((round(r / c), round(g / c), round(b / c), round(255 * c / (ss * ss))))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


# ------------------------------------------------------------ quantising --

def median_cut(colours, count):
    """A palette of at most `count` colours for the weighted colour list."""
    boxes = [list(colours.items())]
    while len(boxes) < count:
        # Split the box with the widest channel range that has more than one colour.
        best, best_range, best_ch = None, -1, 0
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for ch in range(3):
                vals = [c[ch] for c, _ in box]
                rng = max(vals) - min(vals)
                if rng > best_range:
                    best, best_range, best_ch = i, rng, ch
        if best is None:
            break
        box = sorted(boxes.pop(best), key=lambda cw: cw[0][best_ch])
        total = sum(w for _, w in box)
        acc, cut = 0, 1
        for j, (_, w) in enumerate(box):
            acc += w
            if acc * 2 >= total:
                cut = min(max(j + 1, 1), len(box) - 1)
                break
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        total = sum(w for _, w in box)
        palette.append(tuple(round(sum(c[ch] * w for c, w in box) / total) for ch in range(3)))
    return palette


def nearest(palette, c):
    best, dist = 0, None
    for i, p in enumerate(palette):
        d = (2 * (p[0] - c[0]) ** 2 + 4 * (p[1] - c[1]) ** 2 + 3 * (p[2] - c[2]) ** 2)
        if dist is None or d < dist:
            best, dist = i, d
    return best


def opaque(px):
    return px[3] >= 128


def indexed(rows, bits):
    """(palette, index rows) with index 0 black, used for the masked pixels."""
    colours = {}
    for row in rows:
        for px in row:
            if opaque(px):
                colours[px[:3]] = colours.get(px[:3], 0) + 1
    slots = (1 << bits) - 1
    palette = list(colours) if len(colours) <= slots else median_cut(colours, slots)
    palette = [(0, 0, 0)] + palette
    palette += [(0, 0, 0)] * ((1 << bits) - len(palette))
    cache = {}
    out = []
    for row in rows:
        line = []
        for px in row:
            if not opaque(px):
                line.append(0)
                continue
            key = px[:3]
            if key not in cache:
                cache[key] = 1 + nearest(palette[1:len(colours) + 1] if len(colours) <= slots
                                         else palette[1:slots + 1], key)
            line.append(cache[key])
        out.append(line)
    return palette, out


# ----------------------------------------------------------------- files --

def _pad4(b):
    return b + b"\0" * (-len(b) % 4)


def dib(rows, bits):
    """One icon image: BITMAPINFOHEADER (height doubled), palette, XOR and AND bitmaps."""
    size = len(rows)
    palette = b""
    if bits == 24:
        xor_rows = [bytes(v for px in row for v in ((px[2], px[1], px[0]) if opaque(px) else (0, 0, 0)))
                    for row in rows]
    else:
        pal, idx = indexed(rows, bits)
        palette = b"".join(bytes((b, g, r, 0)) for r, g, b in pal)
        if bits == 8:
            xor_rows = [bytes(line) for line in idx]
        else:
            xor_rows = [bytes((line[i] << 4) | line[i + 1] for i in range(0, size, 2)) for line in idx]
    and_rows = []
    for row in rows:
        bits_row = bytearray((size + 7) // 8)
        for x, px in enumerate(row):
            if not opaque(px):
                bits_row[x // 8] |= 0x80 >> (x % 8)
        and_rows.append(bytes(bits_row))
    # Bitmaps are stored bottom-up, every row padded to four bytes.
    xor = b"".join(_pad4(r) for r in reversed(xor_rows))
    mask = b"".join(_pad4(r) for r in reversed(and_rows))
    colours = 1 << bits if bits < 24 else 0
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0,
                         len(xor) + len(mask), 0, 0, colours, 0)
    return header + palette + xor + mask


def write_ico(path, images):
    """images: list of (size, bits, rows) in group order."""
    blobs = [dib(rows, bits) for _, bits, rows in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (size, bits, _), blob in zip(images, blobs):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 16 if bits == 4 else 0, 0,
                           1, bits, len(blob), offset)
        offset += len(blob)
    out += b"".join(blobs)
    with open(path, "wb") as fh:
        fh.write(out)


def write_png(path, rows, alpha=True):
    h, w = len(rows), len(rows[0])
    raw = b""
    for row in rows:
        raw += b"\0" + bytes(v for px in row for v in (px if alpha else px[:3]))
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as fh:
        fh.write(png)


def write_svg(path):
    def hexc(c):
        return "#%02x%02x%02x" % c
    parts = []
    for kind, colour, p in shapes(None):
        if kind == "rect":
            x0, y0, x1, y1, r = p
            rr = f' rx="{r:g}"' if r > 0 else ""
            parts.append(f'  <rect x="{x0:g}" y="{y0:g}" width="{x1 - x0:g}" height="{y1 - y0:g}"{rr} '
                         f'fill="{hexc(colour)}"/>')
        elif kind == "circle":
            parts.append(f'  <circle cx="{p[0]:g}" cy="{p[1]:g}" r="{p[2]:g}" fill="{hexc(colour)}"/>')
        else:
            pts = " ".join(f"{x:g},{y:g}" for x, y in p)
            parts.append(f'  <polygon points="{pts}" fill="{hexc(colour)}"/>')
    svg = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">\n'
           '  <title>Pinvane</title>\n' + "\n".join(parts) + "\n</svg>\n")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as fh:
        fh.write(svg)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", help="write the outputs under this folder instead of res/")
    ap.add_argument("--preview", help="also write enlarged flat PNGs of the nine images here")
    args = ap.parse_args()
    res = args.out or os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    os.makedirs(res, exist_ok=True)

    renders = {s: render(s) for s in (16, 32, 48, 256)}
    images = [(s, bits, renders[s]) for bits in (4, 8, 24) for s in (48, 32, 16)]
    write_ico(os.path.join(res, "pinvane.ico"), images)
    for s in (16, 32, 48, 256):
        write_png(os.path.join(res, "icons", "hicolor", f"{s}x{s}", "apps", APP_ID + ".png"), renders[s])
    write_svg(os.path.join(res, "icons", "hicolor", "scalable", "apps", APP_ID + ".svg"))

    if args.preview:
        # What a masked icon looks like: indexed colours on a light grey ground, 8x.
        os.makedirs(args.preview, exist_ok=True)
        for n, (s, bits, rows) in enumerate(images, 1):
            if bits == 24:
                flat = [[px[:3] if opaque(px) else None for px in row] for row in rows]
            else:
                pal, idx = indexed(rows, bits)
                flat = [[pal[i] if opaque(px) else None for i, px in zip(li, row)]
                        for li, row in zip(idx, rows)]
            z = 8
            big = [[(c if c else (0xDD, 0xDD, 0xDD)) + (255,) for c in row for _ in range(z)]
                   for row in flat for _ in range(z)]
            write_png(os.path.join(args.preview, f"{n}-{s}px-{bits}bpp.png"), big)


if __name__ == "__main__":
    main()
