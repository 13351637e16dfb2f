#!/usr/bin/env python3
"""Writes a year of track records made of one day's file, repeated.

    year-of-days.py DAY.dat OUT.dat [DAYS]

Each copy of the day is dated one day later than the one before, from
2019-01-01 on (DAYS copies, 365 by default), with its time of day kept; the
mileage goes on from where the day before ended. Records whose date is not
real are copied as they are. For timing the report on a realistic track:
a day of 8,640 records gives 3,153,600.
"""
import datetime
import struct
import sys

RECORD = struct.Struct("<III28xii4xi16x")


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    source, target = sys.argv[1], sys.argv[2]
    days = int(sys.argv[3]) if len(sys.argv) == 4 else 365
    with open(source, "rb") as f:
        data = f.read()
    whole = len(data) // 72 * 72
    raw = [bytearray(data[i:i + 72]) for i in range(0, whole, 72)]
    fields = [RECORD.unpack(bytes(r)) for r in raw]
    mileages = [f[2] for f in fields]
    run = max(mileages) - mileages[0] if mileages else 0
    start = datetime.date(2019, 1, 1)
    with open(target, "wb") as out:
        for d in range(days):
            date = start + datetime.timedelta(days=d)
            day_bits = (date.year - 2000) | date.month << 6 | date.day << 10
            chunk = []
            for r, (packed, speed_fuel, mileage, lng, lat, parking) in zip(raw, fields):
                month, day = packed >> 6 & 0xF, packed >> 10 & 0x1F
                if 1 <= month <= 12 and 1 <= day <= 31:
                    packed = (packed & ~0x7FFF) | day_bits
                mileage = (mileage + d * run) & 0xFFFFFFFF
                struct.pack_into("<III", r, 0, packed, speed_fuel, mileage)
                chunk.append(bytes(r))
            out.write(b"".join(chunk))


if __name__ == "__main__":
    main()
