#!/usr/bin/env python3
"""Writes the clip-*.emf files beside it: metafiles whose clip is cut by many rectangles, as
fixtures of the player's rendering test and seeds of its fuzz target. Run from anywhere."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Emf:
    def __init__(self, width, height):
        self.records = []
        self.width, self.height = width, height
        self.handles = 0

    def words(self, kind, fields):
        body = b"".join(struct.pack("<i" if f < 0 else "<I", f) for f in fields)
        self.records.append(struct.pack("<II", kind, 8 + len(body)) + body)
        return self

    def brush(self, colorref):
        self.handles += 1
        self.words(39, [self.handles, 0, colorref, 0])  # EMR_CREATEBRUSHINDIRECT
        self.words(37, [self.handles])  # EMR_SELECTOBJECT
        return self.words(37, [0x80000008])  # the null pen

    def fill(self, colorref):
        self.brush(colorref)
        return self.words(43, [-1, -1, self.width + 1, self.height + 1])  # EMR_RECTANGLE

    def ellipse(self, colorref, l, t, r, b):
        self.brush(colorref)
        return self.words(42, [l, t, r, b])

    def exclude(self, l, t, r, b):
        return self.words(29, [l, t, r, b])

    def intersect(self, l, t, r, b):
        return self.words(30, [l, t, r, b])

    def region(self, mode, rects):
        fields = [32 + 16 * len(rects), mode, 32, 1, len(rects), 16 * len(rects), 0, 0,
                  self.width, self.height]
        for r in rects:
            fields += list(r)
        return self.words(75, fields)  # EMR_EXTSELECTCLIPRGN

    def bytes(self):
        self.words(14, [0, 16, 20])  # EMR_EOF
        header = bytearray(88)
        struct.pack_into("<II", header, 0, 1, 88)
        struct.pack_into("<iiii", header, 8, 0, 0, self.width - 1, self.height - 1)
        struct.pack_into("<iiii", header, 24, 0, 0, self.width * 100 - 1, self.height * 100 - 1)
        total = 88 + sum(len(r) for r in self.records)
        struct.pack_into("<IIIIHH", header, 40, 0x464D4520, 0x10000, total,
                         len(self.records) + 1, self.handles + 1, 0)
        struct.pack_into("<iiii", header, 72, 1000, 1000, 1000, 1000)
        return bytes(header) + b"".join(self.records)


def stair(steps):
    emf = Emf(2 * steps + 2, steps + 2)
    emf.fill(0xC0C0C0)
    for i in range(steps):
        emf.exclude(2 * i + 1, i + 1, 2 * i + 2, steps + 2)
        if i % 64 == 63:
            emf.fill(0x0000FF - i)
    emf.ellipse(0xFF0000, 0, 0, 2 * steps + 2, steps + 2)
    return emf


def grid(lines):
    emf = Emf(3 * lines + 1, 3 * lines + 1)
    for i in range(lines):
        emf.exclude(3 * i + 1, 0, 3 * i + 2, 3 * lines + 1)
    emf.fill(0x00A000)
    for i in range(lines):
        emf.exclude(0, 3 * i + 1, 3 * lines + 1, 3 * i + 2)
    emf.ellipse(0xFF0000, 0, 0, 3 * lines + 1, 3 * lines + 1)
    return emf


def saves(steps, levels):
    emf = stair(steps)
    for i in range(levels):
        emf.words(33, [])  # EMR_SAVEDC
        emf.exclude(i % (2 * steps), i, i % (2 * steps) + 3, i + 2)
        if i % 32 == 31:
            emf.fill(0x00FF00 + i)
    emf.words(34, [-levels // 2])  # EMR_RESTOREDC
    emf.fill(0xFF00FF)
    emf.words(34, [1])
    emf.fill(0x00FFFF)
    return emf


def regions(count):
    emf = Emf(count + 16, 64)
    side = [(i, (i * 7) % 13, i + 1, 40 + (i * 5) % 23) for i in range(count)]
    emf.region(5, side)  # RGN_COPY
    emf.fill(0x0000FF)
    emf.region(1, [(3, 3, count // 2, 50), (count // 3, 20, count + 10, 60)])  # RGN_AND
    emf.fill(0x00FF00)
    emf.region(2, [(0, 55, count + 16, 64), (5, 0, 9, 64)])  # RGN_OR
    emf.fill(0xFF0000)
    emf.region(3, [(0, 0, count // 2, 32), (count // 4, 16, count, 48)])  # RGN_XOR
    emf.fill(0x808000)
    emf.region(4, [(i * 4, 10, i * 4 + 2, 54) for i in range(count // 4)])  # RGN_DIFF
    emf.fill(0x008080)
    emf.intersect(2, 2, count, 62)
    emf.exclude(10, 10, 30, 30)
    emf.ellipse(0x800080, 0, 0, count + 16, 64)
    emf.region(5, [])  # an empty region: nothing drawn
    emf.fill(0x000000)
    emf.words(75, [0, 5])  # RGN_COPY without a region: no clip
    emf.ellipse(0x404040, 20, 20, 40, 40)
    return emf


if __name__ == "__main__":
    for name, emf in {"clip-stair.emf": stair(256), "clip-grid.emf": grid(96),
                      "clip-saves.emf": saves(64, 128),
                      "clip-regions.emf": regions(1000)}.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(emf.bytes())
