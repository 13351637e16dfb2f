#!/usr/bin/env python3
"""Writes a places file (GeoJSON) for the benchmark fleet of
scripts/make-fleet.py --vans N: each van's depot (a circle of 300 m with a
limit of 20 km/h), then circles (50 to 400 m) and areas (polygons of 6 to 12
corners, 100 to 600 m across, one in five with a hole) at random over the
fleet's roads, one in ten with a limit of 30 or 40 km/h; COUNT places in all.

    bench/make-places.py [--count 10000] [--vans 50] FILE
"""
import argparse
import json
import math
import random

METRES_PER_DEGREE = 6371008.8 * math.pi / 180


def ring(lat, lng, metres, corners, rnd):
    points = []
    for k in range(corners):
        a = 2 * math.pi * k / corners
        r = metres * rnd.uniform(0.6, 1.0)
        points.append([round(lng + r * math.cos(a) / METRES_PER_DEGREE / math.cos(math.radians(lat)), 6),
                       round(lat + r * math.sin(a) / METRES_PER_DEGREE, 6)])
    return points + [points[0]]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=10000)
    parser.add_argument("--vans", type=int, default=50)
    parser.add_argument("file")
    args = parser.parse_args()
    rnd = random.Random(27)
    features = []
    for v in range(args.vans):
        lat, lng = 22.45 + 0.01 * (v % 20), 113.95 + 0.01 * (v // 20)
        features.append({"type": "Feature", "properties": {"name": f"depot {20001 + v}", "radius": 300, "speedLimit": 20},
                         "geometry": {"type": "Point", "coordinates": [lng, lat]}})
    while len(features) < args.count:
        lat, lng = rnd.uniform(22.30, 22.80), rnd.uniform(113.80, 114.15)
        limit = rnd.choice([30, 40]) if rnd.random() < 0.1 else None
        n = len(features)
        if n % 2 == 0:
            features.append({"type": "Feature",
                             "properties": {"name": f"客户 {n}", "radius": rnd.randrange(50, 400), "speedLimit": limit},
                             "geometry": {"type": "Point", "coordinates": [round(lng, 6), round(lat, 6)]}})
        else:
            size = rnd.uniform(50, 300)
            rings = [ring(lat, lng, size, rnd.randrange(6, 13), rnd)]
            if rnd.random() < 0.2:
                rings.append(ring(lat, lng, size / 3, 6, rnd))
            features.append({"type": "Feature", "properties": {"name": f"area {n}", "speedLimit": limit},
                             "geometry": {"type": "Polygon", "coordinates": rings}})
    with open(args.file, "w", encoding="utf-8") as out:
        json.dump({"type": "FeatureCollection", "features": features}, out, ensure_ascii=False)


if __name__ == "__main__":
    main()
