#!/usr/bin/env python3
"""Draws the uninstaller's icon: a grey waste bin with a red "remove" badge, 32 x 32 in
the 16 standard colours, and writes it as uninstaller/uninst.ico (a single-image .ico).

The .ico is committed, so the build never runs this; run it again after changing the
drawing:  python3 tools/pictures/uninstaller_icon.py
"""
import os
import struct

SIZE = 32
PALETTE = [  # the 16 standard colours, in the usual order, as (red, green, blue)
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_RED, GREY, SILVER, RED, WHITE = 0, 1, 8, 7, 9, 15
CLEAR = None


def draw():
    canvas = [[CLEAR] * SIZE for _ in range(SIZE)]

    def put(x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            canvas[y][x] = colour

    def box(left, top, right, bottom, fill, outline=BLACK):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                edge = x in (left, right) or y in (top, bottom)
                put(x, y, outline if edge else fill)

    # The handle and the lid, lit from the upper left.
    box(12, 2, 18, 5, SILVER)
    box(14, 4, 16, 5, CLEAR, CLEAR)
    box(4, 5, 26, 8, SILVER)
    for x in range(5, 26):
        put(x, 6, WHITE)
    for x in range(5, 26):
        put(x, 7, GREY if x > 20 else SILVER)

    # The body narrows towards the bottom; ribs in grey, a white edge on the light side.
    for y in range(9, 30):
        inset = (y - 9) // 7
        left, right = 6 + inset, 24 - inset
        for x in range(left, right + 1):
            if x in (left, right) or y == 29:
                colour = BLACK
            elif x == left + 1:
                colour = WHITE
            elif x >= right - 2:
                colour = GREY
            elif y in range(11, 28) and x in (10, 14, 18):
                colour = GREY
            else:
                colour = SILVER
            put(x, y, colour)

    # The badge: a red disc with a white bar, "take away".
    cx, cy, radius = 24.5, 24.5, 7.2
    for y in range(SIZE):
        for x in range(SIZE):
            distance = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if distance <= radius - 1:
                put(x, y, RED)
            elif distance <= radius:
                put(x, y, DARK_RED)
    for y in range(23, 27):
        for x in range(20, 30):
            put(x, y, WHITE)
    return canvas


def icon_bytes(canvas):
    xor_rows, and_rows = [], []
    for row in reversed(canvas):  # bitmaps are stored bottom-up
        indices = [BLACK if c is CLEAR else c for c in row]
        xor_rows.append(bytes((indices[i] << 4) | indices[i + 1] for i in range(0, SIZE, 2)))
        bits = 0
        for c in row:
            bits = (bits << 1) | (1 if c is CLEAR else 0)
        and_rows.append(bits.to_bytes(SIZE // 8, "big"))
    xor, mask = b"".join(xor_rows), b"".join(and_rows)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, len(xor) + len(mask),
                         0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    image = header + palette + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    target = os.path.join(root, "uninstaller", "uninst.ico")
    with open(target, "wb") as out:
        out.write(icon_bytes(draw()))
    print(target)


if __name__ == "__main__":
    main()
