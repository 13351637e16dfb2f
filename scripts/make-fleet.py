#!/usr/bin/env python3
"""Writes a fleet's track files, one file per van and day (VAN-YYYYMMDD.dat).

Without options: a small fleet in examples/fleet/ (or the folder given), three
vans from Friday 2019-12-27 to Monday 2019-12-30:
- 10001 delivers on Friday (filling up at noon), is parked over the weekend
  with the tracker asleep from Friday evening to Monday 06:50, and delivers
  on Monday;
- 10002 drives a night run from Friday 23:30 to Saturday 00:40 (a trip across
  midnight), stands all Sunday with the tracker awake (GPS jitter of a few
  metres and no trip), and has 25 drained from its tank at two on Monday
  morning;
- 10003 delivers every day.

With --vans N --days D: a fleet for benchmarks, N vans over D days from
2019-12-02, every day 8,640 records 10 s apart (the tracker never sleeps):
deliveries on weekdays, parked with jitter at weekends and at night, a fill
when the tank runs low, now and then a drain at night.
"""
import argparse
import datetime
import math
import os
import random
import struct

RECORD = struct.Struct("<III28xii4xi16x")
METRES_PER_DEGREE = 6371008.8 * math.pi / 180
DAY = 86400
HOUR = 3600


class Van:
    """One report per call of report(), on a clock of seconds from the first
    day's midnight; moves between places with GPS noise."""

    def __init__(self, seed, first_day, home):
        self.random = random.Random(seed)
        self.first_day = first_day
        self.clock = 0
        self.home = home
        self.lat, self.lng = home
        self.mileage = self.random.randrange(10_000_000, 90_000_000)   # thousandths of a km
        self.fuel = 6000.0                                             # hundredths
        self.parked_since = 0
        self.days = {}   # date -> list of packed records

    def report(self, speed, noise_metres, fuel_noise):
        t = self.clock
        date = self.first_day + datetime.timedelta(days=t // DAY)
        sec = t % DAY
        rnd = self.random.uniform
        lat = self.lat + rnd(-1, 1) * noise_metres / METRES_PER_DEGREE
        lng = self.lng + rnd(-1, 1) * noise_metres / METRES_PER_DEGREE / math.cos(math.radians(self.lat))
        fuel = max(0, int(round(self.fuel + rnd(-1, 1) * fuel_noise)))
        packed = ((date.year - 2000) | date.month << 6 | date.day << 10 | (sec // 3600) << 15 |
                  (sec // 60 % 60) << 20 | (sec % 60) << 26)
        self.days.setdefault(date, []).append(RECORD.pack(
            packed, int(speed) | fuel << 14, self.mileage & 0xFFFFFFFF,
            int(round(lng * 1e6)), int(round(lat * 1e6)), 0 if speed else t - self.parked_since))

    def park(self, until, awake=True):
        """Stands still until the clock reads `until` (none while asleep)."""
        self.parked_since = self.clock
        while self.clock < until:
            if awake:
                self.report(0, 4, 6)
            self.clock += 10
        self.clock = max(self.clock, until)

    def drive(self, to, kmh):
        """Drives straight to `to` at about `kmh`, a report every 10 s."""
        lat0, lng0 = self.lat, self.lng
        north = (to[0] - lat0) * METRES_PER_DEGREE
        east = (to[1] - lng0) * METRES_PER_DEGREE * math.cos(math.radians(lat0))
        length = math.hypot(north, east)
        done = 0.0
        k = 0
        while done < length:
            k += 1
            speed = 0 if k % 40 >= 37 else max(50, int(10 * kmh * (1 + 0.3 * math.sin(k / 6.0))))
            step = min(speed / 3.6, length - done)
            done += step
            self.lat = lat0 + (to[0] - lat0) * done / length
            self.lng = lng0 + (to[1] - lng0) * done / length
            self.mileage += int(round(step))
            self.fuel = max(0.0, self.fuel - step * 0.009)
            self.clock += 10
            self.report(speed, 4, 20)
        self.parked_since = self.clock

    def change_fuel(self, to, seconds):
        """Fuel going in (or out) while parked, a report every 10 s."""
        steps = seconds // 10
        start = self.fuel
        for k in range(1, steps + 1):
            self.clock += 10
            self.fuel = start + (to - start) * k / steps
            self.report(0, 4, 6)

    def place(self, north_km, east_km):
        return (self.home[0] + north_km * 1000 / METRES_PER_DEGREE,
                self.home[1] + east_km * 1000 / METRES_PER_DEGREE / math.cos(math.radians(self.home[0])))

    def delivery_day(self, day, stops, refuel_at=None):
        """Leaves home at about 07:00, serves `stops` places, comes home at
        about 18:00; a fill at the stop numbered `refuel_at`."""
        midnight = day * DAY
        self.park(midnight + 7 * HOUR + self.random.randrange(0, 1200))
        for n in range(stops):
            self.drive(self.place(self.random.uniform(-15, 15), self.random.uniform(-15, 15)),
                       self.random.uniform(30, 50))
            self.park(self.clock + self.random.randrange(900, 2400))
            if n == refuel_at:
                self.change_fuel(6500, 120)
                self.park(self.clock + 300)
        self.drive(self.home, 40)


def files_of(van, device):
    return {"%s-%s.dat" % (device, date.strftime("%Y%m%d")): b"".join(rows) for date, rows in van.days.items()}


def small_fleet():
    friday = datetime.date(2019, 12, 27)
    files = {}

    van = Van(10001, friday, (22.550210, 114.050120))
    van.fuel = 2200.0                                # low: it fills up on Friday
    van.delivery_day(0, 4, refuel_at=1)
    van.park(18 * HOUR + 30 * 60)                    # then the tracker sleeps all weekend
    van.clock = 3 * DAY + 6 * HOUR + 50 * 60         # Monday 06:50: awake again
    van.delivery_day(3, 3)
    van.park(3 * DAY + 19 * HOUR)
    files.update(files_of(van, "10001"))

    van = Van(10002, friday, (22.601200, 114.120400))
    van.delivery_day(0, 2)
    van.park(23 * HOUR + 30 * 60)
    van.drive(van.place(22, 18), 45)                 # the night run, past midnight
    van.park(DAY + 10 * 60)
    van.drive(van.home, 45)
    van.park(DAY + 9 * HOUR)
    van.delivery_day(1, 2)
    van.park(3 * DAY + 2 * HOUR)                     # all Sunday at home, awake
    van.change_fuel(van.fuel - 2500, 240)            # Monday 02:00: 25 drained
    van.park(3 * DAY + 8 * HOUR)
    van.delivery_day(3, 2)
    van.park(3 * DAY + 19 * HOUR)
    files.update(files_of(van, "10002"))

    van = Van(10003, friday, (22.533800, 113.940600))
    for day in range(4):
        van.delivery_day(day, 3, refuel_at=0 if day == 3 else None)
        van.park(day * DAY + 20 * HOUR)
        van.clock = (day + 1) * DAY + 6 * HOUR       # asleep at night
    files.update(files_of(van, "10003"))
    return files


def bench_fleet(vans, days, folder):
    first = datetime.date(2019, 12, 2)   # a Monday
    for v in range(vans):
        device = "%d" % (20001 + v)
        van = Van(20001 + v, first, (22.45 + 0.01 * (v % 20), 113.95 + 0.01 * (v // 20)))
        for day in range(days):
            weekday = (first + datetime.timedelta(days=day)).weekday()
            if weekday < 5:
                van.delivery_day(day, van.random.randrange(3, 7),
                                 refuel_at=0 if van.fuel < 2500 else None)
            if van.random.random() < 0.05:          # a drain at night
                van.park(day * DAY + 23 * HOUR)
                van.change_fuel(max(0, van.fuel - 3000), 240)
            van.park((day + 1) * DAY)
            # One file a day, written as it is done, so memory stays small.
            for name, data in files_of(van, device).items():
                with open(os.path.join(folder, name), "wb") as out:
                    out.write(data)
            van.days.clear()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "examples", "fleet"))
    parser.add_argument("--vans", type=int)
    parser.add_argument("--days", type=int)
    arguments = parser.parse_args()
    os.makedirs(arguments.folder, exist_ok=True)
    if arguments.vans or arguments.days:
        bench_fleet(arguments.vans or 50, arguments.days or 30, arguments.folder)
    else:
        for name, data in small_fleet().items():
            with open(os.path.join(arguments.folder, name), "wb") as out:
                out.write(data)
    print("fleet written to", os.path.abspath(arguments.folder))


if __name__ == "__main__":
    main()
