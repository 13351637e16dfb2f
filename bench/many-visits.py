#!/usr/bin/env python3
"""Writes a track file (device 603, from 2019-12-25 00:00) that makes a
visit and a stretch of speeding every 150 seconds, and its places file
(FOLDER/places.geojson, beside it): two records at 120 km/h inside a circle of
300 m whose own limit is 20 km/h, then 13 records at 30 km/h 1.1 km to the
north. With --visit-minutes=0 every cycle is a visit, and with any
--speed-limit above 30 a stretch.

    bench/many-visits.py [--cycles 50000] FOLDER
"""
import argparse
import datetime
import json
import os
import struct

RECORD = struct.Struct("<III28xii4xi16x")


def packed_time(t):
    return ((t.year - 2000) | t.month << 6 | t.day << 10 | t.hour << 15 | t.minute << 20 | t.second << 26)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cycles", type=int, default=50000)
    parser.add_argument("folder")
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    start = datetime.datetime(2019, 12, 25)
    clock = 0
    with open(os.path.join(args.folder, "603-20191225.dat"), "wb") as out:
        for _ in range(args.cycles):
            rows = []
            for k in range(15):
                clock += 10
                t = start + datetime.timedelta(seconds=clock)
                speed = 1200 if k < 2 else 300
                rows.append(RECORD.pack(packed_time(t), speed | 5000 << 14, 500_000, 114_000_000,
                                        22_560_000 if k < 2 else 22_570_000, 0))
            out.write(b"".join(rows))
    places = {"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {"name": "customer", "radius": 300, "speedLimit": 20},
         "geometry": {"type": "Point", "coordinates": [114, 22.56]}}]}
    with open(os.path.join(args.folder, "places.geojson"), "w", encoding="utf-8") as out:
        json.dump(places, out)


if __name__ == "__main__":
    main()
