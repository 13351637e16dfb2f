#!/usr/bin/env python3
"""Writes the strange track files of bench/cliffs-bench.sh, each of COUNT
records (72 bytes each), and a realistic file of the same size:

  real       a vehicle's year, a record every 10 s (bench/export-bench.py)
  swing      parked, its fuel reading swinging 40 <-> 60 every 30 s (a
             fill or a drain every three records)
  zeros      every byte 0: no real date, no place
  instant    one date and time in every record, the vehicle moving
  offearth   real times, every position out of range
  backwards  every record a second earlier than the one before

  cliffs.py FOLDER COUNT
"""
import os
import struct
import subprocess
import sys

RECORD = struct.Struct("<III28xii4xi16x")


def packed(seconds):
    """2019-01-01 plus `seconds`, as the tracker packs it (months of 28 days
    are enough here: every date is real)."""
    day, rest = divmod(seconds, 86400)
    month, mday = divmod(day, 28)
    year = 2019 + month // 12
    return ((year - 2000) | (month % 12 + 1) << 6 | (mday + 1) << 10 | (rest // 3600) << 15 |
            (rest // 60 % 60) << 20 | (rest % 60) << 26)


def write(path, count, make, period):
    """Writes `count` records, made `period` at a time by make(k) and repeated
    (the files are large; the patterns are short)."""
    block = b"".join(make(k) for k in range(period))
    with open(path, "wb") as out:
        whole, rest = divmod(count, period)
        chunk = block * max(1, 65536 // period)
        per_chunk = len(chunk) // len(block)
        for _ in range(whole // per_chunk):
            out.write(chunk)
        out.write(block * (whole % per_chunk))
        out.write(block[:rest * RECORD.size])


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    os.makedirs(folder, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run([sys.executable, os.path.join(here, "export-bench.py"), "generate",
                    os.path.join(folder, "1-real.dat"), str(count)], check=True)
    # Records whose times do not matter to the pattern repeat exactly; the
    # others are written one by one.
    write(os.path.join(folder, "2-zeros.dat"), count, lambda k: bytes(72), 1)
    write(os.path.join(folder, "3-instant.dat"), count,
          lambda k: RECORD.pack(packed(8 * 3600), 600 | 5000 << 14, 1000 + k, 114_000_000 + 50 * k, 22_000_000, 0), 4096)
    with open(os.path.join(folder, "4-swing.dat"), "wb") as out:
        for start in range(0, count, 65536):
            out.write(b"".join(RECORD.pack(packed(10 * k), (4000 if k // 3 % 2 == 0 else 6000) << 14, 1_000_000,
                                           114_057_865, 22_543_123, 10 * k)
                               for k in range(start, min(count, start + 65536))))
    with open(os.path.join(folder, "5-offearth.dat"), "wb") as out:
        for start in range(0, count, 65536):
            out.write(b"".join(RECORD.pack(packed(10 * k), 600 | 5000 << 14, 1000 + k, 200_000_000, 95_000_000, 0)
                               for k in range(start, min(count, start + 65536))))
    with open(os.path.join(folder, "6-backwards.dat"), "wb") as out:
        last = 60 * 86400 * 12
        for start in range(0, count, 65536):
            out.write(b"".join(RECORD.pack(packed(last - k % last), 600 | 5000 << 14, 1000 + k,
                                           114_000_000 + 50 * (k % 1000), 22_000_000, 0)
                               for k in range(start, min(count, start + 65536))))


if __name__ == "__main__":
    main()
