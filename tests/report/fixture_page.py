#!/usr/bin/env python3
"""Writes a report page with hand-made data, as gorvane-export -f html lays it out.

The page is the built page's head and tail (page-head.html, page-tail.html from
the build's report/page/ folder) around the three data scripts. The data is
device 12345 with two files (three trips, two stops, a fuel fill and a drain in
the first; one trip in the second, the next day) and device 67890 with one
file (two trips, a stop, and a stretch with no fuel reading); --vehicles keeps
only the devices named. --fleet N writes instead N vans over --days days, a
file a day, with fills and night drains, its page laid out as a fleet's:
a feature to a line and each device's count of them, the files' summaries as
rows, tracks and charts as steps, the fleet's distance rounded once. The
--daily rows go into #gorvane-daily.

    fixture_page.py --assets build/native/report/page -o page.html [--hostile] [--utc-offset=+HH:MM]
                    [--vehicles DEV[,DEV]] [--fleet N --days D] [--lang zh|en]

--hostile gives a file a name with markup in it;
--utc-offset=+08:00 writes the times in UTC, as gorvane-export does with it;
--lang fixes the page's language, as gorvane-export's --lang does.
"""
import argparse
import json
import math
import os
import re
import sys
from datetime import datetime, timezone

EARTH_KM = 6371.0088

# Every trip's distance before it is rounded, for the fleet's total.
trip_kms = []


class Num:
    """A number written into the JSON with exactly this text."""

    def __init__(self, text):
        self.text = text


def fixed(value, decimals):
    return Num(f"{value:.{decimals}f}")


def to_json(v):
    if v is None:
        return "null"
    if isinstance(v, Num):
        return v.text
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, str):
        return json.dumps(v, ensure_ascii=False)
    if isinstance(v, dict):
        return "{" + ",".join(json.dumps(k) + ":" + to_json(x) for k, x in v.items()) + "}"
    if isinstance(v, (list, tuple)):
        return "[" + ",".join(to_json(x) for x in v) + "]"
    raise TypeError(type(v))


def script_json(v):
    """JSON text that can sit inside a <script> element: no <, > or & in it."""
    return to_json(v).replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")


# With --utc-offset: the clock's offset from UTC in seconds; times are then
# written in UTC, as gorvane-export --utc-offset writes them.
utc_offset = None


def when(t):
    """A time of the features and totals: as recorded, or UTC ending in Z."""
    if utc_offset is None:
        return clock(t)
    return clock(t - utc_offset) + "Z"


def clock(t):
    return datetime.fromtimestamp(t, timezone.utc).strftime("%Y-%m-%dT%H:%M:%S")


def km_between(a, b):
    la1, lo1, la2, lo2 = (math.radians(x / 1e6) for x in (a[0], a[1], b[0], b[1]))
    h = math.sin((la2 - la1) / 2) ** 2 + math.cos(la1) * math.cos(la2) * math.sin((lo2 - lo1) / 2) ** 2
    return 2 * EARTH_KM * math.asin(math.sqrt(h))


def drive(start_t, lat, lng, plan, fuel, mileage, heading):
    """Records every 10 s along a plan of ("drive", seconds, top km/h, turn per
    record in degrees) and ("stop", seconds, fuel change) steps."""
    recs = []
    t = start_t
    for step in plan:
        if step[0] == "drive":
            _, seconds, top, turn = step
            n = seconds // 10
            for i in range(n):
                # Speed up, cruise with some waves, slow down.
                ramp = min(1.0, (i + 1) / 6, (n - i) / 6)
                speed = max(3.0, top * ramp * (0.82 + 0.18 * math.sin(i / 4.0)))
                km = speed * 10 / 3600
                heading += turn
                dlat = km / 111.2 * math.cos(math.radians(heading))
                dlng = km / (111.2 * math.cos(math.radians(lat))) * math.sin(math.radians(heading))
                lat += dlat
                lng += dlng
                mileage += km
                fuel -= km * 0.11
                recs.append({"t": t, "lat": round(lat * 1e6), "lng": round(lng * 1e6),
                             "speed": round(speed * 10), "fuel": round(fuel * 100),
                             "mileage": round(mileage * 1000)})
                t += 10
        else:
            _, seconds, change = step
            n = seconds // 10
            for i in range(n):
                if change and i == n // 2:
                    fuel += change
                recs.append({"t": t, "lat": round(lat * 1e6), "lng": round(lng * 1e6), "speed": 0,
                             "fuel": round(fuel * 100), "mileage": round(mileage * 1000)})
                t += 10
    return recs, lat, lng, fuel, mileage, heading


def path_km(recs):
    return sum(km_between((a["lat"], a["lng"]), (b["lat"], b["lng"])) for a, b in zip(recs, recs[1:]))


def file_items(path, dev, recs):
    """Trips, stops and fuel events of one file's records."""
    trips, stops, fuel = [], [], []
    i = 0
    n = len(recs)
    while i < n:
        moving = recs[i]["speed"] > 0
        j = i
        while j < n and (recs[j]["speed"] > 0) == moving:
            j += 1
        seg = recs[max(0, i - 1):j] if moving else recs[i:j]
        first, last = seg[0], seg[-1]
        if moving:
            km = path_km(seg)
            trip_kms.append(km)
            hours = (last["t"] - first["t"]) / 3600
            props = {
                "path": path, "devIDNO": dev, "kind": "trip",
                "start": when(first["t"]), "end": when(last["t"]), "seconds": last["t"] - first["t"],
                "startLat": fixed(first["lat"] / 1e6, 6), "startLng": fixed(first["lng"] / 1e6, 6),
                "endLat": fixed(last["lat"] / 1e6, 6), "endLng": fixed(last["lng"] / 1e6, 6),
                "gpsKm": fixed(km, 3), "mileageKm": fixed((last["mileage"] - first["mileage"]) / 1000, 3),
                "maxSpeed": fixed(max(r["speed"] for r in seg) / 10, 1),
                "avgSpeed": fixed(km / hours if hours else 0, 1),
                "startFuel": fixed(first["fuel"] / 100, 2), "endFuel": fixed(last["fuel"] / 100, 2),
                "fuelUsed": fixed((first["fuel"] - last["fuel"]) / 100, 2),
            }
            trips.append({"type": "Feature", "properties": props, "geometry": {
                "type": "LineString",
                "coordinates": [[Num(f"{r['lng'] / 1e6:.6f}"), Num(f"{r['lat'] / 1e6:.6f}")] for r in seg]}})
        elif i > 0 and j < n:
            props = {
                "path": path, "devIDNO": dev, "kind": "stop",
                "start": when(first["t"]), "end": when(recs[j]["t"]), "seconds": recs[j]["t"] - first["t"],
                "startLat": fixed(first["lat"] / 1e6, 6), "startLng": fixed(first["lng"] / 1e6, 6),
                "endLat": None, "endLng": None, "gpsKm": None, "mileageKm": None,
                "maxSpeed": None, "avgSpeed": None,
                "startFuel": fixed(first["fuel"] / 100, 2), "endFuel": fixed(last["fuel"] / 100, 2),
                "fuelUsed": None,
            }
            stops.append({"type": "Feature", "properties": props, "geometry": {
                "type": "Point", "coordinates": [Num(f"{first['lng'] / 1e6:.6f}"), Num(f"{first['lat'] / 1e6:.6f}")]}})
            for a, b in zip(seg, seg[1:]):
                change = b["fuel"] - a["fuel"]
                if abs(change) >= 500:
                    kind = "fill" if change > 0 else "drain"
                    fuel.append({"type": "Feature", "properties": {
                        "path": path, "devIDNO": dev, "kind": kind, "start": when(a["t"]), "end": when(b["t"]),
                        "lat": fixed(b["lat"] / 1e6, 6), "lng": fixed(b["lng"] / 1e6, 6),
                        "before": fixed(a["fuel"] / 100, 2), "after": fixed(b["fuel"] / 100, 2),
                        "change": fixed(change / 100, 2)},
                        "geometry": {"type": "Point", "coordinates": [
                            Num(f"{b['lng'] / 1e6:.6f}"), Num(f"{b['lat'] / 1e6:.6f}")]}})
        i = j
    return trips, stops, fuel


def clock_of(text):
    """Seconds of the clock from a time of the features (as recorded, or UTC)."""
    t = int(datetime.strptime(text.rstrip("Z"), "%Y-%m-%dT%H:%M:%S").replace(tzinfo=timezone.utc).timestamp())
    return t + (utc_offset or 0) if text.endswith("Z") else t


def daily_rows(files, features):
    """The --daily rows: per device, per day of its clock, in the order of the
    devices. The fixture's trips and stops never cross midnight, so each
    counts whole in the day it begins."""
    order, recs_of = [], {}
    for path, dev, recs in files:
        if dev not in recs_of:
            order.append(dev)
            recs_of[dev] = []
        recs_of[dev] += recs
    rows = []
    for dev in order:
        days = {}
        for r in recs_of[dev]:
            days.setdefault(clock(r["t"])[:10], []).append(r)
        items = [f["properties"] for f in features if f["properties"]["devIDNO"] == dev]
        for date in sorted(days):
            recs = days[date]
            mine = [p for p in items if clock(clock_of(p["start"]))[:10] == date]
            of = lambda kind: [p for p in mine if p["kind"] == kind]
            total = lambda ps, k: sum(round(float(p[k].text) * 1000) for p in ps)
            mileage = recs[-1]["mileage"] - recs[0]["mileage"]
            rows.append({
                "devIDNO": dev, "date": date,
                "firstDatetime": clock(recs[0]["t"]).replace("T", " "),
                "lastDatetime": clock(recs[-1]["t"]).replace("T", " "),
                "records": len(recs),
                "driveKm": Num(f"{total(of('trip'), 'gpsKm') / 1000:.3f}"),
                "mileageKm": Num(f"{mileage / 1000:.3f}") if mileage >= 0 else None,
                "maxSpeed": Num(f"{max(r['speed'] for r in recs) / 10:.1f}"),
                "movingSeconds": sum(p["seconds"] for p in of("trip")),
                "stoppedSeconds": sum(p["seconds"] for p in of("stop")),
                "trips": len(of("trip")),
                "fuelUsed": Num(f"{total(of('trip'), 'fuelUsed') / 1000:.2f}"),
                "fills": len(of("fill")),
                "fuelFilled": Num(f"{total(of('fill'), 'change') / 1000:.2f}"),
                "drains": len(of("drain")),
                "fuelDrained": Num(f"{-total(of('drain'), 'change') / 1000:.2f}"),
            })
    return rows


def make_fleet(hostile, vehicles, days):
    """A small fleet: each van a file a day, a different round each, a fill on
    some days and a drain at night on others."""
    files = []
    t0 = int(datetime(2019, 12, 23, 7, 0, tzinfo=timezone.utc).timestamp())
    for v in range(vehicles):
        dev = str(24600 + 11 * v)
        lat, lng = 22.50 + 0.05 * (v % 3), 113.95 + 0.07 * v
        fuel, mil, hd = 40.0 + 3 * v, 40000.0 + 1000 * v, 30.0 * v
        for day in range(days):
            plan = [("drive", (720, 1200, 600, 960, 840)[v % 5], 50 + 4 * v, 0.8 + 0.3 * v),
                    ("stop", 300, 30.0 if (v + day) % 3 == 0 else 0),
                    ("drive", 480 + 60 * day, 62, -1.1 - 0.2 * v),
                    ("stop", 600, -(6.0 + 2 * v + day) if (v + 2 * day) % 3 == 1 else 0),
                    ("drive", 300, 40, 2.0)]
            recs, lat, lng, fuel, mil, hd = drive(t0 + day * 86400 + v * 1800, lat, lng, plan, fuel, mil, hd)
            name = "fleet/%s-201912%02d.dat" % (dev, 23 + day)
            if hostile and v == 1 and day == 0:
                name = "fleet/<script>alert(1)</script> & <b>bold</b>/%s-201912%02d.dat" % (dev, 23 + day)
            files.append((name, dev, recs))
    return assemble(files)


def summary(recs):
    cell = lambda t: clock(t).replace("T", " ")
    return {
        "records": str(len(recs)), "firstDatetime": cell(recs[0]["t"]), "lastDatetime": cell(recs[-1]["t"]),
        "gpsKm": f"{path_km(recs):.3f}",
        "firstMileage": f"{recs[0]['mileage'] / 1000:.3f}", "lastMileage": f"{recs[-1]['mileage'] / 1000:.3f}",
        "maxSpeed": f"{max(r['speed'] for r in recs) / 10:.1f}",
        "firstFuel": f"{recs[0]['fuel'] / 100:.2f}", "lastFuel": f"{recs[-1]['fuel'] / 100:.2f}",
        "unrealDates": "0", "outOfRange": "0", "timeBackwards": "0", "trailingBytes": "0",
    }


def make(hostile, days=1, only=None):
    t0 = int(datetime(2019, 12, 25, 8, 0, tzinfo=timezone.utc).timestamp())
    day2 = int(datetime(2019, 12, 26, 9, 0, tzinfo=timezone.utc).timestamp())
    t3 = int(datetime(2019, 12, 25, 14, 0, tzinfo=timezone.utc).timestamp())

    a = []
    lat, lng, fuel, mil, hd = 22.5437, 114.0583, 45.67, 123456.872, 20.0
    for day in range(days):
        recs, lat, lng, fuel, mil, hd = drive(t0 + day * 86400, lat, lng, [
            ("drive", 900, 58, 1.2), ("stop", 420, 40.0), ("drive", 1200, 96, -0.9),
            ("stop", 360, -10.0), ("drive", 600, 45, 2.5)], fuel, mil, hd)
        a += recs
    if days > 1:
        day2 = int(datetime(2019, 12, 26, 9, 0, tzinfo=timezone.utc).timestamp()) + (days - 1) * 86400
    b, *_ = drive(day2, lat, lng, [("drive", 1500, 72, -1.5)], fuel, mil, hd + 90)
    c, *_ = drive(t3, 23.1287, 113.2650, [
        ("drive", 480, 50, 0.6), ("stop", 300, 0), ("drive", 420, 64, -2.0)], 45.67, 98765.515, 135.0)
    for r in c[30:45]:
        r["fuel"] = 0  # no reading

    second = "examples/67890-20191225.dat"
    if hostile:
        second = "examples/<script>alert(1)</script>/67890 & <b>bold</b>-20191225.dat"
    files = [("examples/12345-20191225.dat", "12345", a), ("examples/12345-20191226.dat", "12345", b),
             (second, "67890", c)]
    if only:
        files = [f for f in files if f[1] in only]
    return assemble(files)


def assemble(files):
    """The two data scripts and the --daily rows of files [(path, devIDNO, records)]."""
    features = []
    per_device = {}
    for path, dev, recs in files:
        trips, stops, fuel_events = file_items(path, dev, recs)
        merged = sorted(trips + stops + fuel_events, key=lambda f: (f["properties"]["start"], f["properties"]["kind"] != "trip"))
        features += merged
        d = per_device.setdefault(dev, {"recs": [], "items": []})
        d["recs"] += recs
        d["items"] += merged

    devices = []
    for dev, d in per_device.items():
        recs = d["recs"]
        items = [f["properties"] for f in d["items"]]
        trips = [p for p in items if p["kind"] == "trip"]
        stops = [p for p in items if p["kind"] == "stop"]
        fills = [p for p in items if p["kind"] == "fill"]
        drains = [p for p in items if p["kind"] == "drain"]
        devices.append({
            "devIDNO": dev,
            "track": {"t": [r["t"] - (utc_offset or 0) for r in recs], "lat": [r["lat"] for r in recs],
                      "lng": [r["lng"] for r in recs], "speed": [r["speed"] for r in recs]},
            "chart": {"t": [r["t"] - (utc_offset or 0) for r in recs], "speed": [r["speed"] for r in recs],
                      "fuel": [r["fuel"] or None for r in recs], "mileage": [r["mileage"] for r in recs]},
            "totals": {
                "driveKm": f"{sum(float(p['gpsKm'].text) for p in trips):.3f}",
                "movingSeconds": sum(p["seconds"] for p in trips),
                "stoppedSeconds": sum(p["seconds"] for p in stops),
                "fuelUsed": f"{sum(float(p['fuelUsed'].text) for p in trips):.2f}",
                "fills": len(fills), "fuelFilled": f"{sum(float(p['change'].text) for p in fills):.2f}",
                "drains": len(drains), "fuelDrained": f"{-sum(float(p['change'].text) for p in drains):.2f}",
                "firstTime": when(recs[0]["t"]), "lastTime": when(recs[-1]["t"]),
            },
        })

    data = {"type": "FeatureCollection", "features": features}
    series = {
        "generator": "gorvane-export 1.0.0.1",
        "timeZone": None if utc_offset is None else "%s%02d:%02d" % (
            "-" if utc_offset < 0 else "+", abs(utc_offset) // 3600, abs(utc_offset) % 3600 // 60),
        "tiles": "https://tile.openstreetmap.org/{z}/{x}/{y}.png",
        "files": [{"path": p, "devIDNO": d, "summary": summary(r)} for p, d, r in files],
        "devices": devices,
    }
    return data, series, daily_rows(files, features)


def fleet_scripts(data, series):
    """The data and series scripts as gorvane-export writes a fleet's."""
    counts = {}
    for f in data["features"]:
        counts[f["properties"]["devIDNO"]] = counts.get(f["properties"]["devIDNO"], 0) + 1
    devices = []
    for d in series["devices"]:
        track, chart = dict(d["track"]), dict(d["chart"])
        for columns, keys in ((track, ("t", "lat", "lng")), (chart, ("t", "mileage"))):
            for k in keys:
                values = columns[k]
                columns[k] = [v - (values[i - 1] if i else 0) for i, v in enumerate(values)]
            columns["deltas"] = list(keys)
        devices.append({"devIDNO": d["devIDNO"], "features": counts.get(d["devIDNO"], 0), "track": track,
                        "chart": chart, "totals": d["totals"]})
    columns = ["path", "devIDNO"] + list(series["files"][0]["summary"])
    compact = dict(series)
    compact.update({
        "driveKm": f"{sum(trip_kms):.3f}",
        "files": {"columns": columns, "rows": [[f["path"], f["devIDNO"]] + list(f["summary"].values())
                                               for f in series["files"]]},
        "devices": devices,
    })
    features = ",".join("\n" + script_json(f) for f in data["features"])
    return '{"type":"FeatureCollection","features":[' + features + "]}", script_json(compact)


def main():
    global utc_offset
    here = os.path.dirname(os.path.abspath(__file__))
    default_assets = os.path.join(here, "..", "..", "build", "native", "export", "report")
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--assets", default=default_assets, help="folder with page-head.html and page-tail.html")
    ap.add_argument("-o", "--output", required=True)
    ap.add_argument("--hostile", action="store_true", help="a file name with markup in it")
    ap.add_argument("--utc-offset", help="+HH:MM: the device's clock offset; times written in UTC")
    ap.add_argument("--days", type=int, default=1,
                    help="the first file's day repeated this many days, for a large page")
    ap.add_argument("--vehicles", help="DEV[,DEV]: only these devices' files")
    ap.add_argument("--fleet", type=int, metavar="N", help="a fleet of N vans over --days days instead")
    ap.add_argument("--lang", choices=("zh", "en"), help="the page's language, as --lang fixes it")
    args = ap.parse_args()

    with open(os.path.join(args.assets, "page-head.html"), encoding="utf-8") as f:
        head = f.read()
    with open(os.path.join(args.assets, "page-tail.html"), encoding="utf-8") as f:
        tail = f.read()
    if args.utc_offset:
        m = re.fullmatch(r"([+-])(\d\d):(\d\d)", args.utc_offset)
        if not m:
            ap.error("--utc-offset takes +HH:MM")
        utc_offset = (-1 if m[1] == "-" else 1) * (int(m[2]) * 3600 + int(m[3]) * 60)
    if args.fleet:
        data, series, daily = make_fleet(args.hostile, args.fleet, args.days)
        series["lang"] = args.lang
        data_text, series_text = fleet_scripts(data, series)
    else:
        data, series, daily = make(args.hostile, args.days, args.vehicles.split(",") if args.vehicles else None)
        series["lang"] = args.lang
        data_text, series_text = script_json(data), script_json(series)
    if args.lang == "zh":
        head = head.replace('<html lang="en">', '<html lang="zh-CN">', 1)
    page = (head
            + '<script type="application/geo+json" id="gorvane-data">' + data_text + "</script>\n"
            + '<script type="application/json" id="gorvane-series">' + series_text + "</script>\n"
            + '<script type="application/json" id="gorvane-daily">' + script_json(daily) + "</script>\n"
            + tail)
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
