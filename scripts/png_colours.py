#!/usr/bin/env python3
"""Exits 0 when a PNG (8-bit RGB or RGBA, unfiltered or filtered) shows more
than one colour. With --count RRGGBB [TOLERANCE], prints how many pixels are
within TOLERANCE (default 8) of that colour on each channel, for instance the
focus ring's. read_png is also the tests' PNG reader. Standard library only."""
import struct, sys, zlib


def read_png(path):
    """(width, height, rows as (bytes per pixel, bytes)) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    pos, idat, w, h, ct = 8, b"", 0, 0, 2
    while pos < len(data):
        n = struct.unpack(">I", data[pos:pos + 4])[0]
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, _, ct = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    bpp = 4 if ct == 6 else 3
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride if f else 0):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        prev = line
    return w, h, [(bpp, r) for r in rows]


def main():
    w, h, rows = read_png(sys.argv[1])
    if len(sys.argv) > 3 and sys.argv[2] == "--count":
        want = bytes.fromhex(sys.argv[3])
        tol = int(sys.argv[4]) if len(sys.argv) > 4 else 8
        count = 0
        for bpp, line in rows:
            for x in range(0, w * bpp, bpp):
                if all(abs(line[x + i] - want[i]) <= tol for i in range(3)):
                    count += 1
        print(count)
        return 0
    colours = set()
    for bpp, line in rows[::max(1, h // 64)]:
        for x in range(0, w, max(1, w // 64)):
            colours.add(line[x * bpp:x * bpp + 3])
        if len(colours) > 1:
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
