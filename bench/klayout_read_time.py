#!/usr/bin/env python3
"""Times KLayout's Layout.read on each .gds or .oas file of a directory, with
`klayout -b -r` running this script; prints "<file> <seconds>" per file.
Outside KLayout (or without it installed) it says so and exits 0.

usage: klayout -b -r bench/klayout_read_time.py -rd dir=OUTDIR
"""
import os
import sys
import time

try:
    import pya  # provided inside KLayout
except ImportError:
    print("klayout_read_time.py: run it with `klayout -b -r`; KLayout is not available here")
    sys.exit(0)

folder = globals().get("dir") or os.environ.get("GDS_DIR", ".")
for name in sorted(os.listdir(folder)):
    if not name.endswith((".gds", ".oas")):
        continue
    path = os.path.join(folder, name)
    best = None
    for _ in range(3):
        layout = pya.Layout()
        t0 = time.perf_counter()
        layout.read(path)
        t = time.perf_counter() - t0
        best = t if best is None else min(best, t)
    print(f"{path} {best:.6f}")
