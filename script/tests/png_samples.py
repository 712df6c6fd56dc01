#!/usr/bin/env python3
"""Writes PNG files with zlib and a manifest of what reading one pixel of each must give.

usage: png_samples.py <folder>

Every manifest line is: file, x, y and the expected answer, separated by tabs; the answer is
"#rrggbbaa" (samples of 16 bits give their high byte), "none" for a pixel outside the image, or
"error:" and the reader's error text.
"""
import os
import random
import struct
import sys
import zlib

out = sys.argv[1]
manifest = []
rng = random.Random(20261217)


def chunk(kind, data, crc=True):
    body = kind + data
    tail = struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF) if crc else b''
    return struct.pack('>I', len(data)) + body + tail


def ihdr(width, height, depth, colour, interlace=0):
    return chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, interlace))


SIGNATURE = b'\x89PNG\r\n\x1a\n'
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, above, bpp):
    out = bytearray([kind])
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = above[i]
        c = above[i - bpp] if i >= bpp else 0
        predicted = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((x - predicted) & 0xFF)
    return bytes(out)


def compress(raw, mode):
    if mode == 'stored':
        c = zlib.compressobj(0)
    elif mode == 'fixed':
        c = zlib.compressobj(9, zlib.DEFLATED, 15, 9, zlib.Z_FIXED)
    else:
        c = zlib.compressobj(9)
    return c.compress(raw) + c.flush()


def write(name, data):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)


def expect(name, x, y, answer):
    manifest.append('%s\t%d\t%d\t%s' % (name, x, y, answer))


def image(width, height, depth, colour, filters, mode, smooth=False):
    """Random samples (or a smooth ramp, which deflate turns into matches) and the file."""
    channels = CHANNELS[colour]
    bpp = channels * depth // 8
    rows, raw, above = [], b'', bytes(width * bpp)
    for y in range(height):
        if smooth:
            row = bytes(((x * 3 + y * 5 + i) // 4) & 0xFF for x in range(width) for i in range(bpp))
        else:
            row = bytes(rng.randrange(256) for _ in range(width * bpp))
        rows.append(row)
        raw += filter_row(filters[y % len(filters)], row, above, bpp)
        above = row
    data = SIGNATURE + ihdr(width, height, depth, colour) + chunk(b'IDAT', compress(raw, mode)) \
        + chunk(b'IEND', b'')
    return rows, data


def rgba(rows, x, y, depth, colour):
    channels = CHANNELS[colour]
    step = depth // 8
    px = rows[y][x * channels * step:(x + 1) * channels * step]
    s = [px[i * step] for i in range(channels)]
    if channels == 1:
        s = [s[0], s[0], s[0], 255]
    elif channels == 2:
        s = [s[0], s[0], s[0], s[1]]
    elif channels == 3:
        s = s + [255]
    return '#%02x%02x%02x%02x' % tuple(s)


# Every colour type and depth, each filter alone and all of them in turn, in stored, fixed and
# dynamic blocks: every pixel, and the pixels just outside.
for colour in (0, 2, 4, 6):
    for depth in (8, 16):
        for filters in ([0], [1], [2], [3], [4], [0, 1, 2, 3, 4]):
            for mode in ('stored', 'fixed', 'dynamic'):
                for smooth in (False, True):
                    name = 'c%d-d%d-f%s-%s%s.png' % (colour, depth, ''.join(map(str, filters)), mode,
                                                     '-smooth' if smooth else '')
                    width, height = (7, 5) if not smooth else (40, 6)
                    rows, data = image(width, height, depth, colour, filters, mode, smooth)
                    write(name, data)
                    # The small images every pixel; the wide ones their first column and last row.
                    for y in range(height):
                        for x in range(width):
                            if not smooth or x == 0 or y == height - 1:
                                expect(name, x, y, rgba(rows, x, y, depth, colour))
                    expect(name, width, 0, 'none')
                    expect(name, 0, height, 'none')

# Many IDAT chunks, wrong CRCs, a last chunk without its CRC, and IDAT after IEND (ignored).
rows, _ = image(6, 4, 8, 6, [4], 'dynamic')
raw = b''.join(filter_row(0, r, bytes(24), 4) for r in rows)
stream = compress(raw, 'dynamic')
pieces = [stream[i:i + 5] for i in range(0, len(stream), 5)]
data = SIGNATURE + ihdr(6, 4, 8, 6) + b''.join(chunk(b'IDAT', p) for p in pieces) + chunk(b'IEND', b'')
write('split.png', data)
expect('split.png', 5, 3, rgba(rows, 5, 3, 8, 6))
bad = bytearray(data)
bad[8 + 8 + 13] ^= 0xFF  # the IHDR CRC
write('bad-crc.png', bytes(bad))
expect('bad-crc.png', 2, 2, rgba(rows, 2, 2, 8, 6))
write('no-last-crc.png', SIGNATURE + ihdr(6, 4, 8, 6) + chunk(b'IDAT', stream, crc=False))
expect('no-last-crc.png', 4, 1, rgba(rows, 4, 1, 8, 6))
write('idat-after-iend.png', SIGNATURE + ihdr(6, 4, 8, 6) + chunk(b'IDAT', stream) + chunk(b'IEND', b'')
      + chunk(b'IDAT', b'\xff' * 40))
expect('idat-after-iend.png', 0, 3, rgba(rows, 0, 3, 8, 6))
write('ancillary.png', SIGNATURE + ihdr(6, 4, 8, 6) + chunk(b'tEXt', b'Comment\0hi') + chunk(b'gAMA', b'\0\0\xb1\x8f')
      + chunk(b'IDAT', stream) + chunk(b'IEND', b''))
expect('ancillary.png', 3, 3, rgba(rows, 3, 3, 8, 6))

# A 16-bit truecolour-with-alpha pixel whose red sample is 12 34.
raw = b'\0' + bytes([0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0])
write('rgba16.png', SIGNATURE + ihdr(1, 1, 16, 6) + chunk(b'IDAT', compress(raw, 'dynamic')) + chunk(b'IEND', b''))
expect('rgba16.png', 0, 0, '#12569ade')

# Refusals by the header, in the reader's order.
grey = compress(b'\0\0', 'dynamic')
write('palette.png', SIGNATURE + ihdr(1, 1, 8, 3) + chunk(b'PLTE', b'\xff\0\0') + chunk(b'IDAT', grey))
expect('palette.png', 0, 0, 'error:PNG color type 3')
write('one-bit.png', SIGNATURE + ihdr(8, 1, 1, 0) + chunk(b'IDAT', grey))
expect('one-bit.png', 0, 0, 'error:PNG bit depth 1')
write('interlaced.png', SIGNATURE + ihdr(1, 1, 8, 2, 1) + chunk(b'IDAT', grey))
expect('interlaced.png', 0, 0, 'error:interlaced PNG')
write('interlaced-palette-1bit.png', SIGNATURE + ihdr(1, 1, 1, 3, 1) + chunk(b'IDAT', grey))
expect('interlaced-palette-1bit.png', 0, 0, 'error:interlaced PNG')

# Streams that end too soon: a final block before the last row, and a stream cut mid-block.
rows, full = image(4, 4, 8, 2, [0], 'dynamic')
raw = b''.join(filter_row(0, r, bytes(12), 3) for r in rows)
short = compress(raw[:2 * 13], 'dynamic')
write('early-final.png', SIGNATURE + ihdr(4, 4, 8, 2) + chunk(b'IDAT', short))
expect('early-final.png', 0, 1, rgba(rows, 0, 1, 8, 2))
expect('early-final.png', 0, 2, 'error:short image data')
ramp = b''.join(b'\0' + bytes(range(48)) for _ in range(16))
cut = compress(ramp, 'fixed')
assert cut[2] & 6 == 2, 'a fixed block'
write('cut.png', SIGNATURE + ihdr(16, 16, 8, 2) + chunk(b'IDAT', cut[:len(cut) // 2]))
expect('cut.png', 15, 15, 'error:deflate data ran out')

# Stored blocks whose NLEN is not the complement of LEN are read.
row0 = b'\0' + bytes([1, 2, 3, 4, 5, 6])
stored = b'\x78\x01' + b'\x01' + struct.pack('<HH', len(row0), 0x1234) + row0
write('nlen.png', SIGNATURE + ihdr(2, 1, 8, 2) + chunk(b'IDAT', stored))
expect('nlen.png', 1, 0, '#040506ff')

# A filter type above 4 in the rows read, and one only below them.
rows, _ = image(3, 3, 8, 0, [0], 'dynamic')
raw = b'\0' + rows[0] + b'\x05' + rows[1] + b'\0' + rows[2]
write('filter5.png', SIGNATURE + ihdr(3, 3, 8, 0) + chunk(b'IDAT', compress(raw, 'stored')))
expect('filter5.png', 0, 0, rgba(rows, 0, 0, 8, 0))
expect('filter5.png', 0, 1, 'error:PNG filter 5')

# Row 0 reads although what follows the block that completes it is corrupt.
rows, _ = image(5, 3, 8, 6, [0], 'dynamic')
first = b'\0' + rows[0]
block = b'\x78\x01' + b'\x00' + struct.pack('<HH', len(first), len(first) ^ 0xFFFF) + first + b'\xff\xff\xff'
write('corrupt-later.png', SIGNATURE + ihdr(5, 3, 8, 6) + chunk(b'IDAT', block))
expect('corrupt-later.png', 4, 0, rgba(rows, 4, 0, 8, 6))
expect('corrupt-later.png', 0, 1, 'error:bad deflate block type')

# Outside the image nothing is read, also with no image data at all; inside it, that is an error.
write('no-idat.png', SIGNATURE + ihdr(3, 3, 8, 6) + chunk(b'IEND', b''))
expect('no-idat.png', 3, 0, 'none')
expect('no-idat.png', 0, 99, 'none')
expect('no-idat.png', 0, 0, 'error:empty IDAT')

with open(os.path.join(out, 'manifest.txt'), 'w') as f:
    f.write('\n'.join(manifest) + '\n')
