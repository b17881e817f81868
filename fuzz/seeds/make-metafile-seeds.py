# Writes the seeds of the metafile fuzz targets in emf/ and wmf/ beside this script, and the two
# inputs that crashed the player into tests/data/crashers (run from the worktree's root): records
# that draw a 10 x 4 picture onto destinations mirrored on either axis, under a device pixel and
# of the largest extents, on mappings flipped on either axis, from pictures of every depth and
# compression the DIB reader takes.
import os
import struct

SEEDS = os.path.dirname(os.path.abspath(__file__))
CRASHERS = os.path.join(SEEDS, '..', '..', 'tests', 'data', 'crashers')

W, H = 10, 4


def rows(bit_count, pixel):
    stride = (W * bit_count + 31) // 32 * 4
    out = bytearray()
    for y in range(H - 1, -1, -1):  # stored from the bottom
        row = bytearray(stride)
        for x in range(W):
            value = pixel(x, y)
            bit = x * bit_count
            if bit_count < 8:
                row[bit // 8] |= (value << (8 - bit_count - bit % 8)) & 0xFF
            else:
                for b in range(bit_count // 8):
                    row[bit // 8 + b] = (value >> (8 * b)) & 0xFF
        out += row
    return bytes(out)


def runs():
    out = bytearray()
    for y in range(H):
        out += bytes([W, 0x12 if y % 2 else 0x21, 0, 0])
    return bytes(out + b'\0\x01')


def dib(bit_count, compression, table, bits):
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, bit_count, compression, len(bits), 0, 0,
                       len(table), 0)
    return info + b''.join(struct.pack('<I', c) for c in table), bits


TWO = [0xE02020, 0x2020E0]
THREE = TWO + [0x20C020]
PICTURES = [
    dib(1, 0, TWO, rows(1, lambda x, y: (x + 3 * y) % 2)),
    dib(4, 0, TWO, rows(4, lambda x, y: (x + y) % 2)),
    dib(8, 0, TWO, rows(8, lambda x, y: (x + y) % 2)),
    dib(16, 3, [0xF800, 0x07E0, 0x001F], rows(16, lambda x, y: 0xF800 >> (x % 3 * 5) | y << 5)),
    dib(24, 0, [], rows(24, lambda x, y: (x * 25) << 16 | (y * 60) << 8 | 0x20)),
    dib(32, 0, [], rows(32, lambda x, y: 0xFF000000 | (x * 25) << 16 | (y * 60) << 8 | 0x20)),
    dib(8, 1, THREE, runs()),
    dib(4, 2, THREE, runs()),
]
ONE_BIT = PICTURES[0]


def pad4(data):
    return data + b'\0' * (-len(data) % 4)


def u32s(*values):
    return b''.join(struct.pack('<I', v & 0xFFFFFFFF) for v in values)


def record(kind, body):
    return struct.pack('<II', kind, 8 + len(body)) + body


def with_dib(kind, before, picture, after=()):
    info, bits = picture
    info_at = 8 + 4 * (len(before) + 4 + len(after))
    bits_at = info_at + len(pad4(info))
    return record(kind, u32s(*before, info_at, len(info), bits_at, len(bits), *after) +
                  pad4(info) + pad4(bits))


ONE = 0x3F800000  # 1.0 as a float
IDENTITY = (ONE, 0, 0, ONE, 0, 0)


def stretch_blt(d, s, picture, rop=0x00CC0020):
    return with_dib(77, (0, 0, 0, 0, *d, rop, s[0], s[1], *IDENTITY, 0, 0), picture, s[2:])


def bit_blt(d, s, picture):
    return with_dib(76, (0, 0, 0, 0, *d, 0x00CC0020, s[0], s[1], *IDENTITY, 0, 0), picture)


def alpha_blend(d, s, picture):
    return with_dib(114, (0, 0, 0, 0, *d, 0x01FF0000, s[0], s[1], *IDENTITY, 0, 0), picture,
                    s[2:])


def stretch_dibits(d, s, picture):
    return with_dib(81, (0, 0, 0, 0, d[0], d[1], *s), picture, (0, 0x00CC0020, d[2], d[3]))


def set_dibits(d, s, picture):
    return with_dib(80, (0, 0, 0, 0, d[0], d[1], s[0], s[1], d[2], d[3]), picture, (0, 0, H))


def pattern_rectangle(slot, d, picture):
    right = max(-2**31, min(2**31 - 1, d[0] + d[2]))
    bottom = max(-2**31, min(2**31 - 1, d[1] + d[3]))
    return (with_dib(94, (slot, 0), picture) + record(37, u32s(slot)) +
            record(37, u32s(0x80000008)) + record(43, u32s(d[0], d[1], right, bottom)))


def flipped(frame, flip_x, flip_y):
    return (record(17, u32s(8)) + record(9, u32s(frame, frame)) +
            record(11, u32s(-frame if flip_x else frame, -frame if flip_y else frame)) +
            record(12, u32s(frame if flip_x else 0, frame if flip_y else 0)))


def emf(frame, records, handles=1):
    body = b''.join(records) + record(14, u32s(0, 16, 20))
    count = 1 + sum(1 for _ in emf_record_starts(body))
    header = struct.pack('<II4i4iIIIIHHIII4i', 1, 88, 0, 0, frame - 1, frame - 1, 0, 0,
                         frame * 100 - 1, frame * 100 - 1, 0x464D4520, 0x10000, 88 + len(body),
                         count, handles + 1, 0, 0, 0, 0, 1000, 1000, 1000, 1000)
    return header + body


def emf_record_starts(body):
    at = 0
    while at < len(body):
        yield at
        at += struct.unpack_from('<I', body, at + 4)[0]


# WMF: a plain metafile whose window gives its size, flipped by a negative extent.
def wmf_record(function, words):
    return struct.pack('<IH', 3 + len(words), function) + b''.join(
        struct.pack('<H', w & 0xFFFF) for w in words)


def words_of(data):
    data = data + b'\0' * (len(data) % 2)
    return [data[i] | data[i + 1] << 8 for i in range(0, len(data), 2)]


def wmf(side, flip_x, flip_y, records, objects=1):
    body = (wmf_record(0x020B, [0, 0]) +
            wmf_record(0x020C, [-side if flip_y else side, -side if flip_x else side]) +
            wmf_record(0x020B, [side if flip_y else 0, side if flip_x else 0]) + b''.join(records) +
            wmf_record(0, []))
    largest = max(struct.unpack_from('<I', body, at)[0] for at in record_starts(body))
    return struct.pack('<HHHIHIH', 1, 9, 0x300, (18 + len(body)) // 2, objects, largest, 0) + body


def record_starts(body):
    at = 0
    while at < len(body):
        yield at
        at += struct.unpack_from('<I', body, at)[0] * 2


def packed(picture):
    return picture[0] + picture[1]


SRCCOPY = [0x0020, 0x00CC]


def wmf_stretch_dib(d, picture, rop=SRCCOPY):
    return wmf_record(0x0F43, rop + [0, H, W, 0, 0, d[3], d[2], d[1], d[0]] +
                      words_of(packed(picture)))


def wmf_dib_stretch_blt(d, picture):
    return wmf_record(0x0B41, SRCCOPY + [H, W, 0, 0, d[3], d[2], d[1], d[0]] +
                      words_of(packed(picture)))


def wmf_dib_bit_blt(d, picture):
    return wmf_record(0x0940, SRCCOPY + [0, 0, d[3], d[2], d[1], d[0]] + words_of(packed(picture)))


def wmf_set_dib_to_device(d, picture):
    return wmf_record(0x0D33, [0, H, 0, 0, 0, d[3], d[2], d[1], d[0]] + words_of(packed(picture)))


def wmf_stretch_blt_device_bitmap(d):
    bitmap = bytes([0, 0, W, 0, H, 0, 2, 0, 1, 1]) + b'\x5A\xC0\xA5\xC0' * 2
    return wmf_record(0x0B23, SRCCOPY + [H, W, 0, 0, d[3], d[2], d[1], d[0]] + words_of(bitmap))


def wmf_pattern_rectangle(d, picture):
    clamp = lambda v: max(-32768, min(32767, v))
    return (wmf_record(0x0142, [5, 0] + words_of(packed(picture))) + wmf_record(0x012D, [0]) +
            wmf_record(0x02FA, [5, 0, 0, 0, 0]) + wmf_record(0x012D, [1]) +
            wmf_record(0x041B, [clamp(d[1] + d[3]), clamp(d[0] + d[2]), d[1], d[0]]) +
            wmf_record(0x01F0, [1]) + wmf_record(0x01F0, [0]))


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


BIG = 2**31 - 1
WHOLE = (0, 0, W, H)

# The shape that crashed the player at 64 x 64: StretchBlt of the 1-bit picture, with a raster
# operation the player copies with, onto a destination 160 units wide and 67 high, both right to
# left and bottom to top, which the mapping of a 5110-unit frame, flipped upside down, makes
# under a device pixel high.
CRASH_DESTINATION = (4683, 1237, -160, -67)
crash = emf(5110, [flipped(5110, False, True),
                   stretch_blt(CRASH_DESTINATION, WHOLE, ONE_BIT, rop=0x00E20746)])
write(os.path.join(CRASHERS, 'emf_play_fuzzer'), 'mirrored-stretchblt-under-a-pixel', crash)
write(os.path.join(SEEDS, 'emf'), 'mirrored-stretchblt-under-a-pixel.emf', crash)
crash_wmf = wmf(5110, False, True, [wmf_stretch_dib(CRASH_DESTINATION, ONE_BIT,
                                                    rop=[0x0746, 0x00E2])])
write(os.path.join(CRASHERS, 'wmf_convert_fuzzer'), 'mirrored-stretchdib-under-a-pixel', crash_wmf)
write(os.path.join(SEEDS, 'wmf'), 'mirrored-stretchdib-under-a-pixel.wmf', crash_wmf)

# Every record kind with every picture, onto mirrored, sub-pixel and huge destinations.
DESTINATIONS = [(100, 90, 67, -67), (100, 90, -1, 1), (100, 90, BIG, -BIG - 1), (100, 90, 0, 3)]
SOURCES = [WHOLE, (W, H, -W, -H), (-3, -2, 16, 7), (-5, -5, BIG, BIG)]
for index, picture in enumerate(PICTURES):
    for flip_x, flip_y in ((False, True), (True, False)):
        records = [flipped(256, flip_x, flip_y)]
        for d in DESTINATIONS:
            for s in SOURCES:
                records += [stretch_blt(d, s, picture), stretch_dibits(d, s, picture),
                            alpha_blend(d, s, picture)]
            records += [bit_blt(d, (1, 1), picture), set_dibits(d, (0, 0), picture),
                        pattern_rectangle(1, d, picture)]
        name = 'bitmap-shapes-%d%s.emf' % (index, 'x' if flip_x else 'y')
        write(os.path.join(SEEDS, 'emf'), name, emf(256, records))

WMF_DESTINATIONS = [(100, 90, 67, -67), (100, 90, -1, 1), (100, 90, 32767, -32768),
                    (100, 90, 0, 3)]
for index, picture in enumerate(PICTURES):
    records = []
    for d in WMF_DESTINATIONS:
        records += [wmf_stretch_dib(d, picture), wmf_dib_stretch_blt(d, picture),
                    wmf_dib_bit_blt(d, picture), wmf_set_dib_to_device(d, picture),
                    wmf_stretch_blt_device_bitmap(d), wmf_pattern_rectangle(d, picture)]
    write(os.path.join(SEEDS, 'wmf'), 'bitmap-shapes-%d.wmf' % index,
          wmf(256, index % 2 == 0, index % 2 == 1, records, objects=2))
