"""Checks on the pictures the package installs and the game saves.

  images.py icon PNG SOURCE.bmp SIZE   the PNG is SOURCE scaled to SIZE, nearest-neighbour
  images.py title SHOT.bmp             the screenshot shows the title screen

The PNG is decoded here, with zlib and the PNG rules, not with the code
that wrote it.
"""

import struct
import sys
import zlib


def read_bmp24(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        sys.exit(f"{path}: not a BMP")
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bits, compression = struct.unpack_from("<HI", data, 28)
    if bits != 24 or compression != 0:
        sys.exit(f"{path}: not an uncompressed 24-bit BMP")
    bottom_up = height > 0
    height = abs(height)
    row_bytes = (width * 3 + 3) & ~3
    rows = []
    for y in range(height):
        start = offset + row_bytes * (height - 1 - y if bottom_up else y)
        row = data[start:start + width * 3]
        rows.append([(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]) for x in range(width)])
    return width, height, rows


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png_rgb8(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: no PNG signature")
    at, chunks = 8, []
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack_from(">I", data, at + 8 + length)
        if zlib.crc32(kind + body) != crc:
            sys.exit(f"{path}: bad CRC in {kind!r}")
        chunks.append((kind, body))
        at += 12 + length
    if chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        sys.exit(f"{path}: chunks out of order")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, colour, interlace) != (8, 2, 0):
        sys.exit(f"{path}: expected 8-bit RGB, not interlaced")
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = width * 3
    if len(raw) != height * (stride + 1):
        sys.exit(f"{path}: image data is {len(raw)} bytes")
    rows, previous = [], bytes(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 3] if i >= 3 else 0
            up_left = previous[i - 3] if i >= 3 else 0
            guess = [0, left, previous[i], (left + previous[i]) // 2,
                     paeth(left, previous[i], up_left)][kind]
            line[i] = (line[i] + guess) & 0xFF
        previous = bytes(line)
        rows.append([tuple(line[x * 3:x * 3 + 3]) for x in range(width)])
    return width, height, rows


def check_icon(png, source, size):
    width, height, pixels = read_png_rgb8(png)
    if (width, height) != (size, size):
        sys.exit(f"{png}: {width}x{height}, expected {size}x{size}")
    sw, sh, src = read_bmp24(source)
    for y in range(size):
        for x in range(size):
            want = src[y * sh // size][x * sw // size]
            if pixels[y][x] != want:
                sys.exit(f"{png}: pixel ({x}, {y}) is {pixels[y][x]}, expected {want}")


def white_pixels(rows, x0, y0, x1, y1):
    return sum(rows[y][x] == (255, 255, 255) for y in range(y0, y1) for x in range(x0, x1))


def check_title(shot):
    width, height, rows = read_bmp24(shot)
    if (width, height) != (640, 480):
        sys.exit(f"{shot}: {width}x{height}, expected 640x480")
    # "MOSS FALCON <ASCII>" across the middle of the band, and the ship ">"
    # in the top lane's first cell.
    text = white_pixels(rows, 168, 192, 472, 208)
    ship = white_pixels(rows, 1, 189, 25, 213)
    if text <= 300 or ship <= 20:
        sys.exit(f"{shot}: no title screen ({text} white pixels of text, {ship} of the ship)")


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "icon":
        check_icon(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif len(sys.argv) == 3 and sys.argv[1] == "title":
        check_title(sys.argv[2])
    else:
        sys.exit(__doc__)
