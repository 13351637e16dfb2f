#!/usr/bin/env python3
"""Writes a few example track files into examples/ (or the folder given).

Each file is back-to-back 72-byte little-endian records: packed date and
time, speed and fuel, mileage, 28 unused bytes, longitude, latitude, 4 unused
bytes, parking time, 16 unused bytes. The tracks are made up: a delivery van
driving through a city, one report every 10 seconds.
"""
import math
import os
import struct
import sys

RECORD = struct.Struct("<III28xii4xi16x")
assert RECORD.size == 72


def packed_time(year, month, day, hour, minute, second):
    return ((year - 2000) | month << 6 | day << 10 | hour << 15 | minute << 20 | second << 26)


def track(records, start_hour, lat0, lng0, heading, mileage0):
    rows = []
    lat, lng = lat0, lng0
    mileage = mileage0
    parked = 0
    for k in range(records):
        t = start_hour * 3600 + k * 10
        # Drive for ten minutes, stand for two; speed in tenths of km/h.
        moving = (k % 72) < 60
        speed = int(300 + 250 * math.sin(k / 9.0)) if moving else 0
        parked = 0 if moving else parked + 10
        step = speed / 36000.0 * 10 / 111.0  # degrees per 10 s, roughly
        heading += 0.08 * math.sin(k / 23.0)
        lat += step * math.cos(heading)
        lng += step * math.sin(heading)
        mileage += speed * 10 // 36  # thousandths of a km
        fuel = max(0, 4567 - k * 2)  # hundredths of a litre
        rows.append(RECORD.pack(
            packed_time(2019, 12, 25, (t // 3600) % 24, (t // 60) % 60, t % 60),
            speed | fuel << 14,
            mileage,
            int(round(lng * 1e6)),
            int(round(lat * 1e6)),
            parked))
    return b"".join(rows)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "examples")
    os.makedirs(folder, exist_ok=True)
    files = {
        "12345-20191225.dat": track(360, 8, 22.543123, 114.057865, 0.6, 123456789),
        "67890-20191225.dat": track(120, 14, 23.129110, 113.264385, 2.2, 98765432),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    # One that the program refuses: its size is not a whole number of records.
    with open(os.path.join(folder, "broken-20191225.dat"), "wb") as out:
        out.write(files["12345-20191225.dat"][:1000])
    print("examples written to", os.path.abspath(folder))


if __name__ == "__main__":
    main()
