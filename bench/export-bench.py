#!/usr/bin/env python3
"""Helper of export-bench.sh.

generate FILE COUNT   writes COUNT track records, one every 10 seconds from
                      2019-01-01 00:00:00, moving along a road near Shenzhen.
csv FILE              prints the file's rows as gorvane-export writes CSV: a
                      plain struct reader, the yardstick for the real program.
"""

import struct
import sys

# packedTime, speedFuel, mileage, (28 bytes), lng, lat, (4 bytes), parkingTime, (16 bytes)
RECORD = struct.Struct("<III28xii4xi16x")
DAYS = (31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)


def generate(path, count):
    chunk = []
    year, month, day, hour, minute, second = 2019, 1, 1, 0, 0, 0
    with open(path, "wb") as out:
        for i in range(count):
            packed = (year - 2000) | month << 6 | day << 10 | hour << 15 | minute << 20 | second << 26
            speed = (i * 7) % 1200
            fuel = 50000 - (i % 40000)
            chunk.append(RECORD.pack(packed, speed | fuel << 14, 1000 * i,
                                     114_000_000 + (i % 100_000) * 3, 22_500_000 + (i % 90_000) * 2,
                                     (i % 600) - 1))
            second += 10
            if second == 60:
                second, minute = 0, minute + 1
                if minute == 60:
                    minute, hour = 0, hour + 1
                    if hour == 24:
                        hour, day = 0, day + 1
                        if day > DAYS[month - 1]:
                            day, month = 1, month + 1
                            if month == 13:
                                month, year = 1, year + 1
            if len(chunk) == 65536:
                out.write(b"".join(chunk))
                chunk.clear()
        out.write(b"".join(chunk))


def scaled(n, k):
    return "%.*f" % (k, n / 10 ** k)


def csv(path):
    name = path.replace("/", "\\")
    hyphen, separator = name.rfind("-"), name.rfind("\\")
    device = name[separator + 1:hyphen] if hyphen > separator else ""
    with open(path, "rb") as f:
        data = f.read()
    out = sys.stdout.buffer
    out.write(b"row,devIDNO,datetime,Lat,Lng,Speed,Mileage,Fuel,ParkingTime\r\n")
    lines = []
    for row, (packed, speed_fuel, mileage, lng, lat, parking) in enumerate(RECORD.iter_unpack(data)):
        lines.append("%d,%s,%04d-%02d-%02d %02d:%02d:%02d,%s,%s,%s,%s,%s,%d s\r\n" % (
            row, device, (packed & 0x3F) + 2000, packed >> 6 & 0xF, packed >> 10 & 0x1F,
            packed >> 15 & 0x1F, packed >> 20 & 0x3F, packed >> 26,
            scaled(lat, 6), scaled(lng, 6), scaled(speed_fuel & 0x3FFF, 1), scaled(mileage, 3),
            scaled(speed_fuel >> 14, 2), parking))
        if len(lines) == 65536:
            out.write("".join(lines).encode())
            lines.clear()
    out.write("".join(lines).encode())


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "generate":
        generate(sys.argv[2], int(sys.argv[3]))
    elif len(sys.argv) == 3 and sys.argv[1] == "csv":
        csv(sys.argv[2])
    else:
        sys.exit(__doc__)
