#!/usr/bin/env python3
"""Draws the setup program's pictures: the side image (BITMAP 200), the header image
(BITMAP 201) and the 32 x 32, 16-colour icon, all around one emblem (an arrow going down
into a tray on a blue disc). Plain Python, no imaging library: shapes are sampled 4 x 4
per pixel for smooth edges and reduced to their palettes by median cut.

    python3 tools/pictures/make_pictures.py [output folder]   (default: resources/pictures)
"""
import math
import os
import struct
import sys

SAMPLES = 4  # per axis, per pixel


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def over(base, color, alpha):
    return mix(base, color, max(0.0, min(1.0, alpha)))


# --- the emblem, in coordinates relative to its centre and radius ----------------------

def in_arrow(u, v):
    """Arrow pointing down: shaft and head, u and v in units of the disc's radius."""
    if -0.17 <= u <= 0.17 and -0.58 <= v <= 0.02:
        return True
    return 0.0 <= v <= 0.40 and abs(u) <= 0.42 * (1.0 - v / 0.40)


def in_tray(u, v):
    if -0.56 <= u <= 0.56 and 0.50 <= v <= 0.64:
        return True
    return 0.24 <= v <= 0.64 and (-0.56 <= u <= -0.42 or 0.42 <= u <= 0.56)


DISC_TOP = (0x6C, 0xB8, 0xFF)
DISC_BOTTOM = (0x12, 0x4C, 0xA8)
RIM = (0xFF, 0xFF, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF)


def emblem_sample(x, y, cx, cy, r, rim):
    """Colour and coverage (0 or 1) of one sample of the emblem."""
    d = math.hypot(x - cx, y - cy)
    if d > r:
        return None
    u, v = (x - cx) / r, (y - cy) / r
    if in_arrow(u, v) or in_tray(u, v):
        return WHITE
    if d > r - rim:
        return RIM
    t = (v + 1.0) / 2.0
    color = mix(DISC_TOP, DISC_BOTTOM, t)
    # A soft highlight on the upper left, as light falling on a glossy disc.
    glow = max(0.0, 1.0 - math.hypot(u + 0.35, v + 0.45) / 0.75)
    return over(color, WHITE, 0.35 * glow * glow)


def render(width, height, background, layers):
    """Supersamples: background(x, y) gives the base colour; each layer(x, y) a colour or None."""
    pixels = []
    step = 1.0 / SAMPLES
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x, y = px + (sx + 0.5) * step, py + (sy + 0.5) * step
                    color = background(x, y)
                    for layer in layers:
                        top = layer(x, y)
                        if top is not None:
                            color = top
                    for i in range(3):
                        acc[i] += color[i]
            n = SAMPLES * SAMPLES
            row.append(tuple(int(round(c / n)) for c in acc))
        pixels.append(row)
    return pixels


# --- palette reduction -------------------------------------------------------------------

def median_cut(colors, count):
    """colors: dict colour -> number of pixels. Returns up to `count` palette colours."""
    boxes = [list(colors.items())]
    while len(boxes) < count:
        best, best_range, channel = None, -1, 0
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for c in range(3):
                values = [k[c] for k, _ in box]
                spread = max(values) - min(values)
                if spread > best_range:
                    best, best_range, channel = i, spread, c
        if best is None:
            break
        box = sorted(boxes.pop(best), key=lambda item: item[0][channel])
        total = sum(n for _, n in box)
        running, cut = 0, 1
        for i, (_, n) in enumerate(box):
            running += n
            if running >= total / 2:
                cut = max(1, min(len(box) - 1, i + 1))
                break
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        total = sum(n for _, n in box)
        palette.append(tuple(int(round(sum(k[c] * n for k, n in box) / total)) for c in range(3)))
    return palette


def quantize(pixels, count):
    histogram = {}
    for row in pixels:
        for color in row:
            histogram[color] = histogram.get(color, 0) + 1
    palette = median_cut(histogram, count)
    lookup = {}
    for color in histogram:
        lookup[color] = min(range(len(palette)),
                            key=lambda i: sum((palette[i][c] - color[c]) ** 2 for c in range(3)))
    return palette, [[lookup[c] for c in row] for row in pixels]


# --- file formats --------------------------------------------------------------------------

def palette_bytes(palette, size):
    padded = palette + [(0, 0, 0)] * (size - len(palette))
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in padded)


def rle8(indices):
    """BI_RLE8 runs, bottom row first: (count, index) pairs, 0 0 after each row, 0 1 at the
    end. The pictures are gradients and flat areas, so runs make them six times smaller,
    and every byte of the setup program is downloaded by each user."""
    out = bytearray()
    for row in reversed(indices):
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and run < 255 and row[x + run] == row[x]:
                run += 1
            out += bytes((run, row[x]))
            x += run
        out += b"\0\0"
    out[-1] = 1  # the last end of row becomes the end of the bitmap
    return bytes(out)


def write_bmp8(path, pixels):
    height, width = len(pixels), len(pixels[0])
    palette, indices = quantize(pixels, 256)
    rows = rle8(indices)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(rows), 2835, 2835, 256, 0)
    offset = 14 + len(info) + 1024
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(header + info + palette_bytes(palette, 256) + rows)


def write_ico16(path, pixels, opaque):
    """32 x 32, 4 bits per pixel, with the AND mask from `opaque` (rows of booleans)."""
    size = len(pixels)
    palette, indices = quantize(pixels, 15)
    transparent = len(palette)  # an index of its own, black, hidden by the mask
    xor = b""
    mask = b""
    for y in reversed(range(size)):
        nibbles = [indices[y][x] if opaque[y][x] else transparent for x in range(size)]
        xor += bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        bits = 0
        for x in range(size):
            bits = (bits << 1) | (0 if opaque[y][x] else 1)
        mask += bits.to_bytes(size // 8, "big")
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask),
                       0, 0, 16, 0)
    image = info + palette_bytes(palette, 16) + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + image)


# --- the three pictures ------------------------------------------------------------------

NAVY = (0x0A, 0x23, 0x50)
BLUE = (0x1E, 0x5C, 0xB4)
SKY = (0x5F, 0xA8, 0xE8)


def side_image():
    width, height = 144, 324
    cx, cy, r = 72.0, 118.0, 44.0

    def background(x, y):
        t = y / height
        color = mix(NAVY, BLUE, t / 0.6) if t < 0.6 else mix(BLUE, SKY, (t - 0.6) / 0.4)
        halo = max(0.0, 1.0 - math.hypot(x - cx, y - cy) / 95.0)
        color = over(color, WHITE, 0.22 * halo * halo)
        # Two gentle light waves near the bottom edge.
        for base, strength in ((262.0, 0.18), (282.0, 0.12)):
            wave = base + 10.0 * math.sin(x / 23.0 + base)
            if y > wave:
                color = over(color, WHITE, strength)
        return color

    def shadow(x, y):
        d = math.hypot(x - cx - 3, y - cy - 5)
        if d > r + 4:
            return None
        return over(background(x, y), NAVY, 0.55 * (1.0 - max(0.0, d - r + 4) / 8.0))

    def emblem(x, y):
        return emblem_sample(x, y, cx, cy, r, 3.0)

    return render(width, height, background, [shadow, emblem])


def header_image():
    cx, cy, r = 34.0, 31.0, 24.0

    def background(x, y):
        return WHITE

    def shadow(x, y):
        d = math.hypot(x - cx - 2, y - cy - 3)
        return (0xC8, 0xD2, 0xE0) if d <= r else None

    def emblem(x, y):
        return emblem_sample(x, y, cx, cy, r, 0.0)

    return render(64, 64, background, [shadow, emblem])


def icon_image():
    cx, cy, r = 16.0, 16.0, 15.5
    pixels = render(32, 32, lambda x, y: WHITE, [lambda x, y: emblem_sample(x, y, cx, cy, r, 0.0)])
    opaque = [[math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r for x in range(32)] for y in range(32)]
    return pixels, opaque


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "pictures")
    os.makedirs(out, exist_ok=True)
    write_bmp8(os.path.join(out, "side.bmp"), side_image())
    write_bmp8(os.path.join(out, "header.bmp"), header_image())
    pixels, opaque = icon_image()
    write_ico16(os.path.join(out, "setup.ico"), pixels, opaque)


if __name__ == "__main__":
    main()
