#!/usr/bin/env python3
"""Turns a 24/32-bit TrueColor xwd screen dump into a PNG, optionally cropped.

usage: xwd2png.py in.xwd out.png [x y width height]
       xwd2png.py in.xwd --pixel x y      (prints the pixel's red, green and blue)
"""
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    h = struct.unpack(">25I", data[:100])
    header_size, _, fmt, depth, width, height = h[:6]
    byte_order, bpp, bytes_per_line = h[7], h[11], h[12]
    red_mask, green_mask, blue_mask = h[14], h[15], h[16]
    ncolors = h[19]
    if fmt != 2 or bpp != 32 or depth < 24:
        sys.exit("only 32 bits per pixel ZPixmap dumps are read (format %d, %d bpp)" % (fmt, bpp))
    pixels = data[header_size + ncolors * 12:]
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        s = 0
        while mask and not (mask >> s) & 1:
            s += 1
        return s

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * 4]
        words = struct.unpack(order + "%dI" % width, line)
        row = bytearray(width * 3)
        for x, v in enumerate(words):
            row[3 * x] = (v >> rs) & 0xFF
            row[3 * x + 1] = (v >> gs) & 0xFF
            row[3 * x + 2] = (v >> bs) & 0xFF
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) == 5 and sys.argv[2] == "--pixel":
        _, _, rows = read_xwd(sys.argv[1])
        x, y = int(sys.argv[3]), int(sys.argv[4])
        print(*rows[y][3 * x:3 * x + 3])
        return
    if len(sys.argv) not in (3, 7):
        sys.exit(__doc__)
    width, height, rows = read_xwd(sys.argv[1])
    if len(sys.argv) == 7:
        x, y, w, h = (int(v) for v in sys.argv[3:7])
        x, y = max(0, min(x, width - 1)), max(0, min(y, height - 1))
        w, h = min(w, width - x), min(h, height - y)
        rows = [r[3 * x:3 * (x + w)] for r in rows[y:y + h]]
        width, height = w, h
    write_png(sys.argv[2], width, height, rows)


if __name__ == "__main__":
    main()
