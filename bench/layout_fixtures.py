#!/usr/bin/env python3
"""Writes the GDSII benchmark streams to files, for timing other readers on
the same bytes: (a) 47,000 boundaries in 4,000 structures, (b) 1,000,000
points, (c) 50,000 SREF/AREF over a chain 64 deep, (d) long names.
The C++ benchmarks build the same streams in bench/layout_fixtures.hpp.

usage: layout_fixtures.py OUTDIR [--scale N]
"""
import struct
import sys
from pathlib import Path

UNITS = bytes.fromhex("3E4189374BC6A7F03944B82FA09B5A54")


class Gds:
    def __init__(self):
        self.parts = []

    def record(self, rtype, dtype, payload=b""):
        self.parts.append(struct.pack(">HBB", len(payload) + 4, rtype, dtype) + payload)

    @staticmethod
    def name(text):
        b = text.encode("ascii")
        return b + (b"\0" if len(b) % 2 else b"")

    def begin(self, lib):
        self.record(0x00, 2, struct.pack(">h", 600))
        self.record(0x01, 2, b"\0" * 24)
        self.record(0x02, 6, self.name(lib))
        self.record(0x03, 5, UNITS)

    def structure(self, n):
        self.record(0x05, 2, b"\0" * 24)
        self.record(0x06, 6, self.name(n))

    def boundary(self, layer, points, base):
        self.record(0x08, 0)
        self.record(0x0D, 2, struct.pack(">h", layer))
        self.record(0x0E, 2, struct.pack(">h", 0))
        xy = b"".join(struct.pack(">ii", base + i, 100 if i % 2 else 0) for i in range(points - 1))
        self.record(0x10, 3, xy + struct.pack(">ii", base, 0))
        self.record(0x11, 0)

    def sref(self, target, x):
        self.record(0x0A, 0)
        self.record(0x12, 6, self.name(target))
        self.record(0x10, 3, struct.pack(">ii", x, 0))
        self.record(0x11, 0)

    def aref(self, target):
        self.record(0x0B, 0)
        self.record(0x12, 6, self.name(target))
        self.record(0x13, 2, struct.pack(">hh", 1, 1))
        self.record(0x10, 3, struct.pack(">6i", 0, 0, 10, 0, 0, 10))
        self.record(0x11, 0)

    def end(self):
        self.record(0x04, 0)
        return b"".join(self.parts)


def boundaries(scale):
    g = Gds()
    g.begin("BOUNDARIES")
    structures = 4000 // scale
    per = 47000 // 4000
    extra = 47000 // scale - structures * per
    for s in range(structures):
        g.structure(f"S{s}")
        for e in range(per + (1 if s < extra else 0)):
            g.boundary(e % 64, 4, e * 200)
        g.record(0x07, 0)
    return g.end()


def points(scale):
    g = Gds()
    g.begin("POINTS")
    g.structure("P")
    left = 1000000 // scale
    while left >= 2:
        n = min(left, 8191)
        if left - n == 1:
            n -= 1
        g.boundary(1, n, 0)
        left -= n
    g.record(0x07, 0)
    return g.end()


def references(scale):
    g = Gds()
    g.begin("REFERENCES")
    chain, total = 65, 50000 // scale
    for s in range(chain):
        g.structure(f"C{s}")
        if s + 1 < chain:
            here = total - (chain - 2) if s == 0 else 1
            for r in range(here):
                if r % 2:
                    g.aref(f"C{s + 1}")
                else:
                    g.sref(f"C{s + 1}", r)
        else:
            g.boundary(1, 4, 0)
        g.record(0x07, 0)
    return g.end()


def long_names(structures):
    g = Gds()
    g.begin("NAMES")

    def nm(i):
        s = str(i)
        return s + "n" * (65530 - len(s))

    for s in range(structures):
        g.structure(nm(s))
        if s == 0:
            g.sref(nm(1), 0)
        else:
            g.boundary(1, 4, 0)
        g.record(0x07, 0)
    return g.end()


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = Path(argv[1])
    scale = int(argv[3]) if len(argv) > 3 and argv[2] == "--scale" else 1
    out.mkdir(parents=True, exist_ok=True)
    for name, data in (
        ("a_boundaries.gds", boundaries(scale)),
        ("b_points.gds", points(scale)),
        ("c_references.gds", references(scale)),
        ("d_long_names.gds", long_names(1000 // scale)),
    ):
        (out / name).write_bytes(data)
        print(f"{out / name} {len(data)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
