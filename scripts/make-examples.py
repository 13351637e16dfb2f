#!/usr/bin/env python3
"""Writes a few example track files into examples/ (or the folder given).

Each file is back-to-back 72-byte little-endian records: packed date and
time, speed and fuel, mileage, 28 unused bytes, longitude, latitude, 4 unused
bytes, parking time, 16 unused bytes. The tracks are made up: a delivery van
driving through a city, one report every 10 seconds; and a van's working day
over two files (24680-20191226.dat and 24680-20191227.dat) with what a real
tracker writes: GPS noise, stops long and short, a fill at a fuel station, a
night parked with fuel drained, the tracker asleep while parked, a record
without a fix and a fuel sensor that loses power for a moment.
"""
import argparse
import math
import os
import random
import struct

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


# The working day's places (latitude, longitude in degrees).
HOME = (22.550210, 114.050120)
DEPOT = (22.620480, 114.118930)
STATION = (22.591360, 114.198770)
CUSTOMER = (22.679020, 114.262440)
METRES_PER_DEGREE = 6371008.8 * math.pi / 180


class Van:
    """Writes one record per call of report(), on a clock of seconds from
    2019-12-26 00:00:00, and moves between places with GPS noise."""

    def __init__(self, seed):
        self.random = random.Random(seed)
        self.clock = 0
        self.lat, self.lng = HOME
        self.mileage = 45678123  # thousandths of a km
        self.fuel = 1985.0       # hundredths
        self.parked_since = 0
        self.days = {}           # day of the month -> records

    def report(self, speed, noise_metres, fuel_noise, fix=True, fuel_reading=True):
        t = self.clock
        day = 26 + t // 86400
        sec = t % 86400
        lat = self.lat + self.random.uniform(-1, 1) * noise_metres / METRES_PER_DEGREE
        lng = self.lng + self.random.uniform(-1, 1) * noise_metres / METRES_PER_DEGREE / math.cos(math.radians(self.lat))
        fuel = int(round(self.fuel + self.random.uniform(-1, 1) * fuel_noise)) if fuel_reading else 0
        parked = 0 if speed else t - self.parked_since
        self.days.setdefault(day, []).append(RECORD.pack(
            packed_time(2019, 12, day, sec // 3600, sec // 60 % 60, sec % 60),
            int(speed) | max(0, fuel) << 14,
            self.mileage,
            int(round(lng * 1e6)) if fix else 0,
            int(round(lat * 1e6)) if fix else 0,
            parked))

    def park(self, until, every=10, awake=True):
        """Stands still until the clock reads `until`, a report every `every`
        seconds (none while the tracker sleeps)."""
        self.parked_since = self.clock
        while self.clock < until:
            if awake:
                self.report(0, 6, 8)
            self.clock += every

    def drive(self, to, kmh, no_fix_at=None, sensor_off_at=None):
        """Drives to the place `to` by way of a bend, about `kmh` on average,
        with a red light now and then; one report every 10 seconds."""
        lat0, lng0 = self.lat, self.lng
        # A bend: the middle of the way pushed aside by a fifth of its length.
        mid = ((lat0 + to[0]) / 2 + (to[1] - lng0) / 5, (lng0 + to[1]) / 2 - (to[0] - lat0) / 5)
        path = [(lat0, lng0), mid, to]
        k = 0
        for (alat, alng), (blat, blng) in zip(path, path[1:]):
            north = (blat - alat) * METRES_PER_DEGREE
            east = (blng - alng) * METRES_PER_DEGREE * math.cos(math.radians(alat))
            length = math.hypot(north, east)
            done = 0.0
            while done < length:
                k += 1
                red_light = k % 50 >= 45
                speed = 0 if red_light else max(50, int(10 * kmh * (1 + 0.35 * math.sin(k / 7.0))))  # tenths
                step = min(speed / 3.6, length - done)  # metres in 10 s
                done += step
                self.lat = alat + (blat - alat) * done / length
                self.lng = alng + (blng - alng) * done / length
                self.mileage += int(round(step))
                self.fuel -= step * 0.0085  # about 8.5 per 100 km
                self.clock += 10
                self.report(speed, 5, 30, fix=k != no_fix_at, fuel_reading=k != sensor_off_at)
        self.parked_since = self.clock

    def fill(self, to, seconds):
        """Fuel going in at a station, a report every 10 seconds."""
        steps = seconds // 10
        start = self.fuel
        for k in range(1, steps + 1):
            self.clock += 10
            self.fuel = start + (to - start) * k / steps
            self.report(0, 4, 10)

    def drain(self, to, seconds):
        """Fuel taken out at night, a report every 10 seconds."""
        self.fill(to, seconds)


def working_day():
    """The records of 2019-12-26 and 2019-12-27 of van 24680."""
    van = Van(24680)
    hour = 3600
    van.clock = 6 * hour + 50 * 60                  # the tracker wakes at home
    van.park(7 * hour)
    van.drive(DEPOT, 38, no_fix_at=60)              # a tunnel: one record without a fix
    van.park(11 * hour + 30 * 60, every=60)         # loading; a report a minute
    van.drive(STATION, 42)
    van.park(van.clock + 150)
    van.fill(5800, 120)                             # about +40 at the pump
    van.park(van.clock + 240)
    van.drive(CUSTOMER, 35, sensor_off_at=40)       # the fuel sensor loses power once
    van.park(13 * hour + 20 * 60)
    van.drive(DEPOT, 40)
    van.park(18 * hour)
    van.drive(HOME, 36)
    van.park(van.clock + 300)                       # then the tracker sleeps
    van.clock = 24 * hour + 2 * hour                # 02:00: woken by a movement
    van.park(van.clock + 600)
    van.drain(van.fuel - 2500, 240)                 # 25 taken in four minutes
    van.park(van.clock + 600)
    van.clock = 24 * hour + 6 * hour + 50 * 60      # asleep again until 06:50
    van.park(24 * hour + 7 * hour)
    van.drive(DEPOT, 38)
    return {day: b"".join(rows) for day, rows in van.days.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "examples"),
                        help="where to write them (default: the project's examples/)")
    folder = parser.parse_args().folder
    os.makedirs(folder, exist_ok=True)
    files = {
        "12345-20191225.dat": track(360, 8, 22.543123, 114.057865, 0.6, 123456789),
        "67890-20191225.dat": track(120, 14, 23.129110, 113.264385, 2.2, 98765432),
    }
    for day, data in working_day().items():
        files["24680-201912%02d.dat" % day] = data
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    # One that the program refuses: its size is not a whole number of records.
    with open(os.path.join(folder, "broken-20191225.dat"), "wb") as out:
        out.write(files["12345-20191225.dat"][:1000])
    print("examples written to", os.path.abspath(folder))


if __name__ == "__main__":
    main()
