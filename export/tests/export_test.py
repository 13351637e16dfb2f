#!/usr/bin/env python3
"""Runs the real gorvane-export on small track files and checks what it writes.

    export_test.py --exe PROGRAM [--runner WINE-RUN] [--xsd GPX-XSD] GROUP...

With --runner the program is a Windows build: it is started through the runner
(Wine) and is given Windows paths (Z:\\...). Each GROUP is one function below;
exit status 0 when every check passed, 77 when a group had to be skipped.
"""

import argparse
import calendar
import hashlib
import json
import math
import os
import resource
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
from datetime import datetime, timedelta

READ_FAILURE = "文件读取失败，请检查文件路径是否正确"
SIZE_MESSAGE = "文件大小有误，请检查文件是否正确"
HEADER = "row,devIDNO,datetime,Lat,Lng,Speed,Mileage,Fuel,ParkingTime"
GPX_NS = "{http://www.topografix.com/GPX/1/1}"
SKIPPED = 77


# --- Track files -----------------------------------------------------------

def packed_time(year, month, day, hour, minute, second):
    return (year - 2000) | month << 6 | day << 10 | hour << 15 | minute << 20 | second << 26


def record(time=0, speed_fuel=0, mileage=0, lng=0, lat=0, parking=0):
    return struct.pack("<III28xii4xi16x", time, speed_fuel, mileage, lng, lat, parking)


# The worked example, byte by byte; the uninterpreted bytes hold something.
WORKED = bytearray(range(72))
WORKED[0:12] = bytes.fromhex("1367E415 5DC27504 15CD5B07")
WORKED[40:48] = bytes.fromhex("8962CC06 13FB5701")
WORKED[52:56] = bytes.fromhex("2C010000")
WORKED = bytes(WORKED)
WORKED_CELLS = ["2019-12-25 08:30:05", "22.543123", "114.057865", "60.5", "123456.789", "45.67", "300 s"]
ZERO = bytes(72)
ZERO_CELLS = ["2000-00-00 00:00:00", "0.000000", "0.000000", "0.0", "0.000", "0.00", "0 s"]
ONES = b"\xff" * 72
ONES_CELLS = ["2063-15-31 31:63:63", "-0.000001", "-0.000001", "1638.3", "4294967.295", "2621.43", "-1 s"]


def csv_row(number, device, cells, separator=","):
    return separator.join([str(number), device] + cells) + ("\r\n" if separator == "," else "\n")


# --- Running the program ---------------------------------------------------

class Program:
    def __init__(self, exe, runner):
        self.exe, self.runner = exe, runner

    @property
    def windows(self):
        return self.runner is not None

    def path(self, posix_path):
        """The path as the program is given it."""
        if self.windows:
            return "Z:" + os.path.abspath(posix_path).replace("/", "\\")
        return posix_path

    def join(self, folder_as_given, name):
        """The path of a folder's entry as the program names it."""
        return folder_as_given + ("\\" if self.windows else "/") + name

    def run(self, *args, limit_file_size=None):
        command = ([self.runner] if self.windows else []) + [self.exe] + list(args)

        def limit():
            if limit_file_size is not None:
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a write past the limit fails instead
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit_file_size, limit_file_size))

        # Files, not pipes: a Wine server started by the run inherits the
        # handles and would hold a pipe open for seconds after the program ends.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            # Without a preexec_fn Python starts the program without copying
            # itself first (vfork), which the emulated guest feels.
            done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=300,
                                  preexec_fn=limit if limit_file_size is not None else None)
            out.seek(0)
            err.seek(0)
            stdout, stderr = out.read(), err.read()
        return done.returncode, stdout, stderr.decode("utf-8", "replace").replace("\r\n", "\n")


class Checks:
    def __init__(self, group):
        self.group, self.passed, self.failed = group, 0, 0

    def equal(self, what, actual, expected):
        if actual == expected:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL [{self.group}] {what}\n  expected: {expected!r}\n  actual:   {actual!r}")

    def true(self, what, condition, detail=""):
        self.equal(what + (f" ({detail})" if detail and not condition else ""), bool(condition), True)


def write(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


# --- Groups ----------------------------------------------------------------

def group_csv(program, work, check, _):
    """The worked example as CSV and TSV, with and without header and BOM."""
    folder = os.path.join(work, "my-data")  # a hyphen in a folder must not reach the id
    os.mkdir(folder)
    path = program.path(write(folder, "12345-20191201.dat", WORKED))
    row = csv_row(0, "12345", WORKED_CELLS)
    cases = [
        ([], HEADER + "\r\n" + row),
        (["--format", "csv"], HEADER + "\r\n" + row),
        (["--no-header"], row),
        (["--bom"], "\ufeff" + HEADER + "\r\n" + row),
        (["--format=tsv"], HEADER.replace(",", "\t") + "\n" + csv_row(0, "12345", WORKED_CELLS, "\t")),
        (["-f", "tsv", "--no-header"], csv_row(0, "12345", WORKED_CELLS, "\t")),
    ]
    for options, expected in cases:
        code, out, err = program.run(*options, path)
        check.equal(f"output of {options}", out.decode("utf-8"), expected)
        check.equal(f"exit status of {options}", (code, err), (0, ""))

    # The same file twice: the rows run on.
    code, out, _ = program.run("--no-header", path, path)
    check.equal("same file twice", out.decode(), row + csv_row(1, "12345", WORKED_CELLS))

    # No hyphen after the last separator: an empty id. A slash counts as a
    # separator, as it does on Windows.
    plain = program.path(write(folder, "12345.dat", ZERO))
    code, out, _ = program.run("--no-header", plain)
    check.equal("id of a name without hyphen", out.decode(), csv_row(0, "", ZERO_CELLS))


def group_folder(program, work, check, _):
    """A folder of three track files, one refused, and files after it."""
    folder = os.path.join(work, "trk")
    os.mkdir(folder)
    write(folder, "10001-20200101.dat", ZERO + ONES)
    write(folder, "10002-20200102.dat", WORKED + b"\0")  # 73 bytes
    write(folder, "10003-20200103.dat", WORKED)
    write(folder, "notes.txt", WORKED)
    os.mkdir(os.path.join(folder, "sub.dat"))
    os.mkdir(os.path.join(folder, "sub"))
    write(os.path.join(folder, "sub"), "10009-20200109.dat", WORKED)  # not recursive
    given = program.path(folder)
    good_rows = (csv_row(0, "10001", ZERO_CELLS) + csv_row(1, "10001", ONES_CELLS) +
                 csv_row(2, "10003", WORKED_CELLS))

    code, out, err = program.run(given)
    check.equal("rows of the good files", out.decode(), HEADER + "\r\n" + good_rows)
    check.equal("message of the refused file", err,
                f"{program.join(given, '10002-20200102.dat')}: {SIZE_MESSAGE}\n")
    check.equal("exit status with a refused file", code, 1)

    # Files and folders mixed; numbers run on across all of them.
    empty = program.path(write(work, "20000-empty.dat", b""))
    single = program.path(write(work, "20001-single.dat", WORKED))
    missing = program.path(os.path.join(work, "20002-missing.dat"))
    code, out, err = program.run("--no-header", single, empty, given, missing, single)
    check.equal("rows across paths", out.decode(),
                csv_row(0, "20001", WORKED_CELLS) +
                csv_row(1, "10001", ZERO_CELLS) + csv_row(2, "10001", ONES_CELLS) +
                csv_row(3, "10003", WORKED_CELLS) + csv_row(4, "20001", WORKED_CELLS))
    check.equal("messages across paths", err,
                f"{empty}: {READ_FAILURE}\n"
                f"{program.join(given, '10002-20200102.dat')}: {SIZE_MESSAGE}\n"
                f"{missing}: {READ_FAILURE}\n")
    check.equal("exit status across paths", code, 1)

    code, out, err = program.run(empty, single)
    check.equal("an empty file first", (code, out.decode(), err),
                (1, HEADER + "\r\n" + csv_row(0, "20001", WORKED_CELLS), f"{empty}: {READ_FAILURE}\n"))

    os.remove(os.path.join(folder, "10002-20200102.dat"))
    code, out, err = program.run("--no-header", given)
    check.equal("every file loaded", (code, out.decode(), err), (0, good_rows, ""))

    bare = os.path.join(work, "bare")
    os.mkdir(bare)
    code, out, err = program.run(program.path(bare))
    check.equal("folder without track files", (code, out.decode(), err),
                (0, HEADER + "\r\n", f"{program.path(bare)}: no *.dat file in this folder\n"))


def group_quoting(program, work, check, _):
    """Ids that hold the separators: quoted in CSV, escaped in TSV."""
    cases = [  # file name, CSV cell, TSV cell
        ("a,b-1.dat", '"a,b"', "a,b"),
        ("a b;c-1.dat", "a b;c", "a b;c"),
    ]
    if not program.windows:  # names that Windows does not allow
        cases += [
            ('say "hi"-1.dat', '"say ""hi"""', 'say "hi"'),
            ("a\tb-1.dat", "a\tb", "a\\tb"),
            ("a\nb\rc-1.dat", '"a\nb\rc"', "a\\nb\\rc"),
            ('x,"\n-1.dat', '"x,""\n"', 'x,"\\n'),
        ]
    for name, csv_cell, tsv_cell in cases:
        folder = tempfile.mkdtemp(dir=work)
        path = program.path(write(folder, name, WORKED))
        _, out, _ = program.run("--no-header", path)
        check.equal(f"CSV of {name!r}", out.decode(), "0," + csv_cell + "," + ",".join(WORKED_CELLS) + "\r\n")
        _, out, _ = program.run("--no-header", "-f", "tsv", path)
        check.equal(f"TSV of {name!r}", out.decode(), "0\t" + tsv_cell + "\t" + "\t".join(WORKED_CELLS) + "\n")


# One record per case: (record, expected (lat, lon, time) or None when left out).
GPX_CASES = [
    (WORKED, ("22.543123", "114.057865", "2019-12-25T08:30:05")),
    (record(packed_time(2020, 2, 29, 23, 59, 59), lat=-90_000_000, lng=-180_000_000),
     ("-90.000000", "-180.000000", "2020-02-29T23:59:59")),
    (record(packed_time(2000, 1, 1, 0, 0, 0), lat=90_000_000, lng=179_999_999),
     ("90.000000", "179.999999", "2000-01-01T00:00:00")),
    (record(packed_time(2019, 6, 30, 12, 0, 0), lat=1, lng=180_000_000),  # the same meridian as -180
     ("0.000001", "-180.000000", "2019-06-30T12:00:00")),
    (record(packed_time(2019, 2, 29, 8, 0, 0), lat=1_000_000, lng=2_000_000), ("1.000000", "2.000000", None)),
    (record(packed_time(2019, 13, 1, 8, 0, 0), lat=1_000_000, lng=2_000_000), ("1.000000", "2.000000", None)),
    (record(packed_time(2019, 4, 31, 8, 0, 0), lat=-1, lng=1), ("-0.000001", "0.000001", None)),
    (record(packed_time(2019, 4, 30, 24, 0, 0), lat=0, lng=1), ("0.000000", "0.000001", None)),
    (record(packed_time(2019, 4, 30, 23, 59, 60), lat=1, lng=0), ("0.000001", "0.000000", None)),
    (ZERO, None),  # month 0, day 0, and 0,0: what a tracker writes without a fix
    (record(packed_time(2019, 5, 1, 8, 0, 0)), None),  # 0,0 on a real date, mid-track
    (record(packed_time(2019, 1, 1, 0, 0, 0), lat=90_000_001), None),
    (record(packed_time(2019, 1, 1, 0, 0, 0), lng=-180_000_001), None),
    (record(packed_time(2019, 1, 1, 0, 0, 0), lat=-2147483648, lng=2147483647), None),
    (ONES, ("-0.000001", "-0.000001", None)),
]


def read_tracks(check, text):
    try:
        root = ET.fromstring(text)
    except ET.ParseError as error:
        check.true("GPX is well-formed XML", False, str(error))
        return []
    tracks = []
    for trk in root.findall(GPX_NS + "trk"):
        name = trk.find(GPX_NS + "name")
        points = []
        for point in trk.iter(GPX_NS + "trkpt"):
            time = point.find(GPX_NS + "time")
            points.append((point.get("lat"), point.get("lon"), None if time is None else time.text))
        tracks.append((None if name is None else name.text, points))
    return tracks


def group_gpx(program, work, check, _):
    """Tracks and points, what is left out, and the notes about it."""
    first = program.path(write(work, "A&B'C <x>-20190101.dat" if not program.windows else "A&B'C-20190101.dat",
                               b"".join(data for data, _ in GPX_CASES)))
    second = program.path(write(work, "77-20190102.dat", WORKED * 2))
    nameless = program.path(write(work, "nohyphen.dat", WORKED))
    refused = program.path(write(work, "88-bad.dat", WORKED[:71]))
    code, out, err = program.run("--format", "gpx", first, refused, second, nameless)
    expected_points = [point for _, point in GPX_CASES if point is not None]
    check.equal("tracks and points", read_tracks(check, out), [
        ("A&B'C <x>" if not program.windows else "A&B'C", expected_points),
        ("77", [expected_points[0]] * 2),
        (None, [expected_points[0]]),
    ])
    check.equal("notes and messages", err,
                f"{first}: 5 records left out: latitude or longitude out of range\n"
                f"{first}: 6 records written without a time: not a real date and time\n"
                f"{refused}: {SIZE_MESSAGE}\n")
    check.equal("exit status", code, 1)
    check.true("starts with the XML declaration", out.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n<gpx '))

    code, out, err = program.run("--format", "gpx", "--bom", second)
    check.equal("GPX with BOM", (code, out[:9], err), (0, b"\xef\xbb\xbf<?xml ", ""))


def group_gpx_schema(program, work, check, options):
    """The GPX written for awkward records and ids is valid GPX 1.1."""
    if not options.xsd or not os.path.isfile(options.xsd) or not shutil.which("xmllint"):
        print("SKIP gpx-schema: needs xmllint and the GPX 1.1 schema (Debian package pytrainer)")
        return SKIPPED
    paths = [program.path(write(work, "A&B'C-1.dat", b"".join(data for data, _ in GPX_CASES))),
             program.path(write(work, "1-nopoints.dat", record(lat=100_000_000))),
             program.path(write(work, "车辆-3.dat", WORKED))]
    if not program.windows:  # bytes that are not UTF-8, and a control character
        paths.append(program.path(write(work, b"\xff\x01\xc3(<&>-4.dat".decode("utf-8", "surrogateescape"),
                                        WORKED)))
    for zone in ([], ["--utc-offset=+08:00"]):  # times as recorded, and in UTC
        _, out, _ = program.run("-f", "gpx", *zone, *paths)
        gpx = os.path.join(work, "out.gpx")
        with open(gpx, "wb") as f:
            f.write(out)
        done = subprocess.run(["xmllint", "--noout", "--schema", options.xsd, gpx], capture_output=True, text=True)
        check.equal(f"xmllint --schema {zone}", (done.returncode, done.stderr.strip()), (0, f"{gpx} validates"))
    check.true("UTC times are in it", b"<time>2019-12-25T00:30:05Z</time>" in out)
    names = [name for name, _ in read_tracks(check, out)]
    expected = ["A&B'C", "1", "车辆"] + ([] if program.windows else ["\ufffd\ufffd\ufffd(<&>"])
    check.equal("track names", names, expected)


def group_output(program, work, check, _):
    """-o writes the file whole or not at all."""
    track = program.path(write(work, "12345-20191201.dat", WORKED * 2000))
    _, expected, _ = program.run(track)

    target = os.path.join(work, "out.csv")
    for option in (["-o", program.path(target)], ["--output=" + program.path(target)]):
        code, out, err = program.run(*option, track)
        with open(target, "rb") as f:
            check.equal(f"{option[0]} writes what standard output gets", f.read() == expected, True)
        check.equal(f"{option[0]} writes nothing else", (code, out, err), (0, b"", ""))
    check.equal("no temporary file left", sorted(os.listdir(work)), ["12345-20191201.dat", "out.csv"])

    code, out, _ = program.run("-o", "-", track)
    check.equal("-o - is standard output", (code, out == expected), (0, True))

    # A refused file does not stop the export: the file holds the other rows.
    code, _, err = program.run("-o", program.path(target), program.path(os.path.join(work, "1-missing.dat")),
                               track)
    with open(target, "rb") as f:
        check.equal("refused file, then a good one", (code, f.read() == expected), (1, True))

    missing = os.path.join(work, "no-such-folder", "out.csv")
    code, out, err = program.run("-o", program.path(missing), track)
    check.equal("-o into a missing folder", (code, out, os.path.exists(missing)), (1, b"", False))
    check.true("its message names the file", err.startswith(f"gorvane-export: cannot create {program.path(missing)}: "),
               err)

    code, _, err = program.run("-o", program.path(work), track)
    check.equal("-o naming a folder", (code, sorted(os.listdir(work))), (1, ["12345-20191201.dat", "out.csv"]))

    if not program.windows:
        # The disk fills up halfway: the old file stays as it was, no
        # temporary file is left, and the failure is reported.
        with open(target, "wb") as f:
            f.write(b"the old content\n")
        code, out, err = program.run("-o", target, track, limit_file_size=65536)
        with open(target, "rb") as f:
            check.equal("failed write keeps the old file", f.read(), b"the old content\n")
        check.equal("failed write leaves no temporary file", sorted(os.listdir(work)),
                    ["12345-20191201.dat", "out.csv"])
        check.equal("failed write exit status", code, 1)
        check.true("failed write is reported", err.startswith(f"gorvane-export: cannot write {target}: "), err)
        code, out, err = program.run("-o", os.path.join(work, "new.csv"), track, limit_file_size=65536)
        check.equal("failed write creates no file", (code, sorted(os.listdir(work))),
                    (1, ["12345-20191201.dat", "out.csv"]))

        # Two vehicles' trips on two threads: each one's rows (4.4 MiB, a trip
        # and a stop every 4 minutes) are set aside past 4 MiB in a temporary
        # file until its turn. That file fills the disk (standard output is a
        # pipe, which no file size limit holds): the export fails and says so,
        # never writes a shorter output as if whole.
        for device in (701, 702):
            rows = []
            for cycle in range(16000):
                lat = 22500000 + cycle % 2 * 20000
                for k in range(4):
                    t = datetime(2019, 12, 25) + timedelta(minutes=4 * cycle + k)
                    rows.append(record(packed_time(t.year, t.month, t.day, t.hour, t.minute, t.second),
                                       mileage=3000 * cycle, lng=114000000, lat=lat))
            write(work, f"{device}-20191225.dat", b"".join(rows))
        fleet = [os.path.join(work, f"{device}-20191225.dat") for device in (701, 702)]

        def piped(limit_file_size=None):
            def limit():
                if limit_file_size is not None:
                    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                    resource.setrlimit(resource.RLIMIT_FSIZE, (limit_file_size, limit_file_size))
            done = subprocess.run([program.exe, "--trips", "--threads=2", *fleet], stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=300, preexec_fn=limit)
            return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")
        code, whole, err = piped()
        check.equal("two vehicles' trips on two threads", (code, err, len(whole) > 8 << 20), (0, "", True))
        code, out, err = piped(limit_file_size=1 << 20)
        check.equal("a set-aside file that fills the disk fails the export", (code, out), (1, b""))
        check.true("and says so", err.startswith("gorvane-export: cannot write standard output: "), err)
        for device in (701, 702):
            os.remove(os.path.join(work, f"{device}-20191225.dat"))

        # A file that exists but cannot be replaced: the message says what failed.
        if os.path.exists("/proc/version"):
            code, out, err = program.run("-o", "/proc/version", track)
            check.equal("-o /proc/version", (code, out), (1, b""))
            check.true("-o /proc/version says why",
                       err.startswith("gorvane-export: cannot create /proc/version: "
                                      "a temporary file beside it cannot be created: "), err)

        # A device is written as it is, never replaced by a plain file.
        code, out, err = program.run("-o", "/dev/stdout", track)
        check.equal("-o /dev/stdout", (code, out == expected, err), (0, True, ""))
        check.true("/dev/stdout is still a link", os.path.islink("/dev/stdout"))

        # Through a link to a file: the link stays, the file gets the rows.
        os.symlink("out.csv", os.path.join(work, "link.csv"))
        code, _, _ = program.run("-o", os.path.join(work, "link.csv"), track)
        with open(target, "rb") as f:
            check.equal("-o through a link", (code, os.path.islink(os.path.join(work, "link.csv")), f.read() == expected),
                        (0, True, True))


def group_usage(program, work, check, _):
    """Usage errors, --help and --version."""
    track = program.path(write(work, "12345-20191201.dat", WORKED))
    cases = [  # arguments, exit status, start of standard output, start of standard error
        ([], 2, b"", "gorvane-export: no PATH given\nTry 'gorvane-export --help'"),
        (["--bogus", track], 2, b"", "gorvane-export: unknown option '--bogus'\n"),
        (["-x", track], 2, b"", "gorvane-export: unknown option '-x'\n"),
        (["--bom=yes", track], 2, b"", "gorvane-export: unknown option '--bom=yes'\n"),
        (["--format", "xml", track], 2, b"", "gorvane-export: unknown format 'xml' (csv, tsv, gpx, kml, geojson, html or xlsx)\n"),
        ([track, "--format"], 2, b"", "gorvane-export: option '--format' needs a FORMAT\n"),
        ([track, "-o"], 2, b"", "gorvane-export: option '-o' needs a FILE\n"),
        (["-f", "gpx", "--no-header", track], 2, b"", "gorvane-export: --no-header applies to csv and tsv only\n"),
        (["--help"], 0, b"Usage: gorvane-export [OPTION]... PATH...\n", ""),
        (["-h", "--bogus-after-help-is-still-an-error"], 2, b"", "gorvane-export: unknown option"),
        (["--version"], 0, b"gorvane-export (Gorvane) ", ""),
        (["--no-header", "--", "-f"], 1, b"", "-f: " + READ_FAILURE + "\n"),
        (["--no-header", "-ftsv", track], 0, b"0\t12345\t", ""),
    ]
    for arguments, status, out_start, err_start in cases:
        code, out, err = program.run(*arguments)
        check.equal(f"{arguments}", (code, out[:len(out_start)], err[:len(err_start)]), (status, out_start, err_start))
        if status == 2:
            check.equal(f"{arguments} writes no output", out, b"")


def group_unicode(program, work, check, _):
    """Chinese folder and file names: the id arrives whole, as UTF-8."""
    folder = os.path.join(work, "轨迹-数据")
    os.mkdir(folder)
    write(folder, "车辆-0001.dat", WORKED)
    write(folder, "粤B12345-20191201.dat", ZERO)
    write(folder, "車輛ー0002.dat", ONES)  # a katakana long vowel mark is no hyphen
    given = program.path(folder)
    code, out, err = program.run("--no-header", given, program.path(os.path.join(folder, "车辆-0001.dat")))
    check.equal("rows, in code point order", out.decode("utf-8"),
                csv_row(0, "粤B12345", ZERO_CELLS) + csv_row(1, "", ONES_CELLS) +
                csv_row(2, "车辆", WORKED_CELLS) + csv_row(3, "车辆", WORKED_CELLS))
    check.equal("no messages", (code, err), (0, ""))

    missing = program.path(os.path.join(folder, "缺失-1.dat"))
    code, out, err = program.run(missing)
    check.equal("message for a missing Chinese name", (code, err), (1, f"{missing}: {READ_FAILURE}\n"))

    target = os.path.join(folder, "导出.csv")
    code, _, err = program.run("-o", program.path(target), given)
    check.equal("-o with a Chinese name", (code, err, os.path.isfile(target)), (0, "", True))


# --- What an export must never do -----------------------------------------

def files_in(folder):
    """Every file below the folder with its bytes; links as links."""
    found = {}
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(root, name)
            if os.path.islink(path):
                found[os.path.relpath(path, folder)] = "-> " + os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    found[os.path.relpath(path, folder)] = f.read()
    return found


def group_overwrite(program, work, check, _):
    """An output onto an input is refused before anything is written, however it is named."""
    tracks = os.path.join(work, "f")
    os.mkdir(tracks)
    os.mkdir(os.path.join(work, "sub"))
    track = write(work, "t-20191225.dat", WORKED * 3)
    other = write(work, "u-20191225.dat", ZERO)
    in_folder = write(tracks, "12345-20191225.dat", ONES)
    write(tracks, "notes.txt", b"not a track file\n")
    os.link(track, os.path.join(work, "hard-20191225.dat"))
    p = program.path
    given_folder = p(tracks)
    cases = [  # what, output, the inputs, the input named in the message
        ("the file itself", p(track), [p(track)], p(track)),
        ("the file itself, html", p(track), ["-f", "html", p(track)], p(track)),
        ("the second input, summary", p(track), ["--summary", p(other), p(track)], p(track)),
        ("the second input, trips as geojson", p(track), ["--trips", "-f", "geojson", p(other), p(track)], p(track)),
        ("a file of a folder", p(in_folder), [given_folder], program.join(given_folder, "12345-20191225.dat")),
        ("a file of a folder, --output=", p(in_folder), [p(other), given_folder],
         program.join(given_folder, "12345-20191225.dat")),
        ("through ..", p(os.path.join(work, "sub")) + ("\\..\\" if program.windows else "/../") + "t-20191225.dat",
         [p(track)], p(track)),
        ("a hard link", p(os.path.join(work, "hard-20191225.dat")), [p(track)], p(track)),
    ]
    if program.windows:
        cases.append(("another case", p(os.path.join(work, "T-20191225.DAT")), [p(track)], p(track)))
    else:
        os.symlink("t-20191225.dat", os.path.join(work, "link.dat"))
        os.symlink("f", os.path.join(work, "g"))
        cases += [
            ("a link to the input", os.path.join(work, "link.dat"), [track], track),
            ("the input through a link", track, [os.path.join(work, "link.dat")], os.path.join(work, "link.dat")),
            ("a folder through a link", in_folder, [os.path.join(work, "g")], os.path.join(work, "g", "12345-20191225.dat")),
        ]
    before = files_in(work)
    for what, output, arguments, named in cases:
        option = ["--output=" + output] if "--output=" in what else ["-o", output]
        code, out, err = program.run(*option, *arguments)
        check.equal(f"{what}: refused as a usage error", (code, out), (2, b""))
        check.equal(f"{what}: names the input", err,
                    f"gorvane-export: cannot write {output}: it is the same file as the input {named}\n")
        check.equal(f"{what}: every file as it was, nothing left beside", files_in(work), before)

    # Beside them, the same folder takes outputs, and a copy is no input.
    target = os.path.join(tracks, "out.csv")
    code, _, err = program.run("-o", p(target), given_folder)
    check.equal("an output in the input folder", (code, err, os.path.isfile(target)), (0, "", True))
    shutil.copy(track, os.path.join(work, "copy.dat"))
    code, _, err = program.run("-o", p(os.path.join(work, "copy.dat")), p(track))
    check.equal("onto a copy of the input", (code, err), (0, ""))


# Sixty million records: 4.32 GB, past what 32 bits count.
LARGE_RECORDS = 60_000_000


def sparse_track(check, folder, name, last):
    """A sparse track file of LARGE_RECORDS records, zeros but for the last; None where none can be made."""
    path = os.path.join(folder, name)
    try:
        with open(path, "wb") as f:
            f.truncate(LARGE_RECORDS * 72)
            f.seek((LARGE_RECORDS - 1) * 72)
            f.write(last)
    except OSError as error:
        print(f"SKIP: no sparse file of {LARGE_RECORDS * 72} bytes here: {error}")
        return None
    if os.stat(path).st_blocks * 512 > 64 << 20:
        print("SKIP: the file system keeps no sparse files")
        os.remove(path)
        return None
    return path


def group_large(program, work, check, _):
    """A file of 4 GiB and more exports whole: the exporter reads it a block at a time."""
    last = record(packed_time(2019, 12, 25, 8, 0, 0), 0, 123_456_789, 114_057_865, 22_543_123)
    path = sparse_track(check, work, "big-20191225.dat", last)
    if path is None:
        return SKIPPED
    # GPX keeps the one place among the zeros: small output, the whole file read.
    code, out, err = program.run("-f", "gpx", program.path(path))
    check.equal("exit status", code, 0)
    check.equal("the last record is its one point", read_tracks(check, out.decode()),
                [("big", [("22.543123", "114.057865", "2019-12-25T08:00:00")])])
    check.true("every other record counted as left out",
               err.startswith(f"{program.path(path)}: {LARGE_RECORDS - 1} records left out"), err)
    os.remove(path)
    return 0


def group_signals(program, work, check, _):
    """Ctrl+C (SIGINT) or SIGTERM during -o: the temporary file goes, the old
    target stays, and the program ends as one the signal ended. Under Wine,
    SIGINT is the console's Ctrl+C: the program ends with
    STATUS_CONTROL_C_EXIT, of which the exit status keeps the low byte."""
    path = sparse_track(check, work, "big-20191225.dat", ZERO)
    if path is None:
        return SKIPPED
    target = os.path.join(work, "out.csv")
    cases = [  # the signal, the options; each export takes seconds, the signal comes at once
        (signal.SIGINT, []),
        (signal.SIGTERM, []),
        (signal.SIGINT, ["--summary"]),
        (signal.SIGTERM, ["-f", "html"]),
    ]
    if program.windows:
        cases = [case for case in cases if case[0] == signal.SIGINT]
    for number, options in cases:
        what = f"{signal.Signals(number).name} {options}"
        with open(target, "wb") as f:
            f.write(b"the old content\n")
        with tempfile.TemporaryFile() as err:
            command = ([program.runner] if program.windows else []) + [program.exe]
            child = subprocess.Popen(command + ["-o", program.path(target), *options, program.path(path)],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
            deadline = time.monotonic() + 60
            while child.poll() is None and time.monotonic() < deadline and \
                    not any(".tmp-" in name for name in os.listdir(work)):
                time.sleep(0.002)
            check.true(f"{what}: the temporary file is there while it runs", child.poll() is None)
            child.send_signal(number)
            try:
                code = child.wait(timeout=60)
            except subprocess.TimeoutExpired:
                child.kill()
                code = child.wait()
            err.seek(0)
            message = err.read().decode("utf-8", "replace")
        if program.windows:
            message = "".join(line + "\n" for line in message.splitlines() if ":fixme:" not in line)
        ended = 0xC000013A & 0xFF if program.windows else -number
        check.equal(f"{what}: ended by the signal", (code, message), (ended, ""))
        check.equal(f"{what}: no temporary file left", sorted(os.listdir(work)), ["big-20191225.dat", "out.csv"])
        with open(target, "rb") as f:
            check.equal(f"{what}: the old target as it was", f.read(), b"the old content\n")

    if program.windows:
        os.remove(path)
        return 0
    # A signal the caller set to be ignored stays ignored: the export ends as usual.
    small = write(work, "12345-20191225.dat", WORKED * 100_000)
    ignore = lambda: signal.signal(signal.SIGINT, signal.SIG_IGN)  # noqa: E731
    child = subprocess.Popen([program.exe, "-o", target, small], stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             preexec_fn=ignore)
    child.send_signal(signal.SIGINT)
    _, message = child.communicate(timeout=60)
    check.equal("an ignored SIGINT: the export completes", (child.returncode, message), (0, b""))
    with open(target, "rb") as f:
        check.true("an ignored SIGINT: the new target", f.read(3) == b"row")
    os.remove(path)
    return 0


def group_names(program, work, check, _):
    """A file name that is not UTF-8: every output is UTF-8, with U+FFFD in its place."""
    folder = os.path.join(work, "trk")
    os.mkdir(folder)
    cases = [  # the name's bytes, the device id as written
        (b"\xff\xfe-2019.dat", "\ufffd\ufffd"),
        (b"\xe8\xbd-2019.dat", "\ufffd"),           # a character cut short
        (b"\xc0\xaf\xe8\xbd\xa6-2019.dat", "\ufffd\ufffd车"),  # overlong, then whole
    ]
    for raw, device in cases:
        name = os.fsdecode(raw)
        path = write(folder, name, WORKED)
        shown = path.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
        runs = {
            "csv": ["--no-header"], "tsv": ["-f", "tsv", "--no-header"], "summary": ["--summary", "--no-header"],
            "gpx": ["-f", "gpx"], "kml": ["-f", "kml"], "geojson": ["-f", "geojson"], "html": ["-f", "html"],
            "trips geojson": ["--trips", "-f", "geojson"],
        }
        for what, options in runs.items():
            code, out, _ = program.run(*options, path)
            try:
                text = out.decode("utf-8")
            except UnicodeDecodeError as error:
                check.true(f"{raw!r} {what}: the output is UTF-8", False, str(error))
                continue
            check.equal(f"{raw!r} {what}: exit status", code, 0)
            if what in ("csv", "tsv"):
                separator = "," if what == "csv" else "\t"
                check.equal(f"{raw!r} {what}: the device id", text.split(separator)[1], device)
            elif what == "summary":
                check.equal(f"{raw!r} {what}: path and device id", text.split(",")[:2], [shown, device])
            elif what == "geojson":
                properties = json.loads(text)["features"][0]["properties"]
                check.equal(f"{raw!r} {what}: path and device id", (properties["path"], properties["devIDNO"]),
                            (shown, device))
        os.remove(path)


# --- Times, summaries, salvage, KML and GeoJSON ----------------------------

def speed_fuel(speed_tenths, fuel_hundredths):
    return speed_tenths | fuel_hundredths << 14


def utc_text(fields, offset_minutes):
    """The UTC time of a real local date and time, as the program writes it."""
    try:
        local = datetime(*fields)
    except ValueError:
        return None
    if offset_minutes is None:
        return local.strftime("%Y-%m-%dT%H:%M:%S")
    return (local - timedelta(minutes=offset_minutes)).strftime("%Y-%m-%dT%H:%M:%SZ")


def kml_tracks(check, text):
    """(name, [(lon, lat)...], [when...], geometry kind) for each Placemark."""
    ns = {"k": "http://www.opengis.net/kml/2.2", "gx": "http://www.google.com/kml/ext/2.2"}
    try:
        root = ET.fromstring(text)
    except ET.ParseError as error:
        check.true("KML is well-formed XML", False, str(error))
        return []
    marks = []
    for mark in root.iter("{%s}Placemark" % ns["k"]):
        name = mark.find("k:name", ns)
        track = mark.find("gx:Track", ns)
        if track is not None:
            whens = [w.text for w in track.findall("k:when", ns)]
            coords = [tuple(c.text.split()[:2]) for c in track.findall("gx:coord", ns)]
            kind = "gx:Track"
        else:
            whens = [w.text for w in mark.findall("k:TimeStamp/k:when", ns)]
            coords = []
            kind = None
            for kind in ("Point", "LineString"):
                geometry = mark.find("k:" + kind, ns)
                if geometry is not None:
                    coords = [tuple(c.split(",")[:2]) for c in geometry.find("k:coordinates", ns).text.split()]
                    break
            else:
                kind = None
        marks.append((None if name is None else name.text, coords, whens, kind))
    return marks


# Records around a day that ends a leap February, as a tracker would write
# them near midnight; some awkward ones among them.
TIMED = [  # (date and time fields, lat, lng)
    ((2020, 2, 29, 23, 59, 50), 22_500_000, 114_000_000),
    ((2020, 3, 1, 3, 0, 0), 22_510_000, 114_000_000),
    ((2000, 1, 1, 3, 0, 0), 22_520_000, 114_000_000),
    ((2019, 12, 31, 20, 0, 0), -33_868_800, 151_209_300),
    ((2020, 1, 1, 0, 0, 0), 0, 180_000_000),
]


def group_timezone(program, work, check, _):
    """--utc-offset turns GPX, KML and GeoJSON times to UTC; without it they are as recorded."""
    data = b"".join(record(packed_time(*fields), lat=lat, lng=lng) for fields, lat, lng in TIMED)
    data += record(packed_time(2019, 2, 29, 1, 0, 0), lat=1, lng=1)  # not a real date: no time
    path = program.path(write(work, "8-times.dat", data))
    fields = [f for f, _, _ in TIMED] + [(2019, 2, 29, 1, 0, 0)]
    offsets = [(None, None), ("Z", 0), ("+08:00", 480), ("+0800", 480), ("+08", 480), ("-05:30", -330),
               ("+14:00", 840), ("-14", -840), ("+05:45", 345)]
    for option, minutes in offsets:
        expected = [utc_text(f, minutes) for f in fields]
        args = [] if option is None else ["--utc-offset=" + option]
        code, out, err = program.run("-f", "gpx", *args, path)
        check.equal(f"GPX times with {option}", [t for _, _, t in read_tracks(check, out)[0][1]], expected)
        check.equal(f"GPX status with {option}", code, 0)
        code, out, err = program.run("-f", "geojson", *args, path)
        feature = json.loads(out)["features"][0]
        check.equal(f"GeoJSON times with {option}", feature["properties"]["times"], expected)
        code, out, err = program.run("-f", "kml", *args, path)
        marks = kml_tracks(check, out)
        # One time is not real: its place is left out of the track, every
        # other place keeps its time.
        check.equal(f"KML with {option}", (marks[0][3], marks[0][2]), ("gx:Track", expected[:-1]))
    # The worked examples of the usage text.
    cases = [((2020, 3, 1, 3, 0, 0), "+08:00", "2020-02-29T19:00:00Z"),
             ((2000, 1, 1, 3, 0, 0), "+08:00", "1999-12-31T19:00:00Z"),
             ((2019, 12, 31, 23, 30, 0), "-05:00", "2020-01-01T04:30:00Z"),
             ((2063, 12, 31, 23, 59, 59), "-14:00", "2064-01-01T13:59:59Z")]
    for fields_, option, expected in cases:
        one = program.path(write(work, "9-one.dat", record(packed_time(*fields_), lat=1, lng=1) * 2))
        _, out, _ = program.run("-f", "kml", "--utc-offset", option, one)
        marks = kml_tracks(check, out)
        check.equal(f"KML of {fields_} at {option}", (marks[0][3], marks[0][2]), ("gx:Track", [expected] * 2))
    # CSV keeps the table's text: the option does not apply there.
    code, out, err = program.run("--utc-offset=+08:00", path)
    check.equal("--utc-offset with csv", (code, out), (2, b""))
    check.true("its message", "--utc-offset applies to gpx, kml and geojson only" in err, err)


def group_offset_usage(program, work, check, _):
    """Offsets and combinations of options that are usage errors."""
    track = program.path(write(work, "12345-20191201.dat", WORKED))
    for bad in ["+14:01", "-15", "+08:60", "8", "+8:00", "08:00", "+08:0", "z", "UTC", "", "+08:00:00", "Z+1"]:
        code, out, err = program.run("-f", "gpx", "--utc-offset=" + bad, track)
        check.equal(f"offset {bad!r}", (code, out), (2, b""))
        check.true(f"offset {bad!r} message", err.startswith(f"gorvane-export: invalid UTC offset '{bad}'"), err)
    cases = [
        (["-f", "gpx", track, "--utc-offset"], "option '--utc-offset' needs an OFFSET"),
        (["--summary", "-f", "gpx"], "--summary writes csv or tsv only"),
        (["--summary", "-f", "kml"], "--summary writes csv or tsv only"),
        (["--summary", "--utc-offset=Z"], "--utc-offset applies to gpx, kml and geojson only"),
        (["-f", "tsv", "--utc-offset=Z"], "--utc-offset applies to gpx, kml and geojson only"),
        (["-f", "geojson", "--bom"], "--bom does not apply to geojson"),
        (["-f", "kml", "--no-header"], "--no-header applies to csv and tsv only"),
        (["-f", "geojson", "--no-header"], "--no-header applies to csv and tsv only"),
        (["--salvage=yes"], "unknown option '--salvage=yes'"),
    ]
    for arguments, message in cases:
        code, out, err = program.run(*arguments, *([] if track in arguments else [track]))
        check.equal(f"{arguments}", (code, out, err.split("\n")[0][:len("gorvane-export: " + message)]),
                    (2, b"", "gorvane-export: " + message))
    # What does combine.
    for arguments in (["--summary", "--salvage", "--no-header", "--bom"], ["--summary", "-f", "tsv"],
                      ["-f", "kml", "--salvage", "--utc-offset=+08", "--bom"], ["-f", "geojson", "--salvage"],
                      ["-f", "gpx", "--utc-offset=Z", "--salvage"]):
        code, _, err = program.run(*arguments, track)
        check.equal(f"{arguments} is taken", (code, err), (0, ""))


# The summary's worked example: six records a few seconds apart around
# midnight of 2020-02-29, north along the meridian 10 degrees east.
SUMMARY_RECORDS = [
    record(packed_time(2020, 2, 29, 23, 59, 50), speed_fuel(300, 5000), 100_000, 10_000_000, 0),
    record(packed_time(2020, 3, 1, 0, 0, 10), speed_fuel(455, 4990), 101_112, 10_000_000, 10_000),
    record(packed_time(2020, 3, 1, 0, 0, 5), speed_fuel(400, 4985), 102_224, 10_000_000, 20_000),   # backwards
    record(packed_time(2020, 3, 1, 0, 0, 20), speed_fuel(999, 4980), 102_224, 10_000_000, 95_000_000),  # off the earth
    record(packed_time(2020, 2, 30, 0, 0, 25), speed_fuel(100, 4978), 103_336, 10_000_000, 30_000),  # no such day
    record(packed_time(2020, 3, 1, 0, 0, 30), speed_fuel(200, 4975), 103_336, 10_000_000, 30_000),  # parked
]
# Worked by hand: 0.03 degrees of a meridian are 0.03 * pi / 180 * 6371.0088 km
# = 3.335852 km, 3336 m; the point off the earth is skipped, not joined.
SUMMARY_HEADER = ("path,devIDNO,records,firstDatetime,lastDatetime,gpsKm,driveKm,firstMileage,lastMileage,maxSpeed,"
                  "firstFuel,lastFuel,unrealDates,outOfRange,timeBackwards,trailingBytes,trips,stops,movingSeconds,"
                  "stoppedSeconds,fills,fuelFilled,drains,fuelDrained")
# The three points make one trip of 40 s, as long as the path (the record
# that goes back in time lies on it); a single record makes none.
SUMMARY_JOURNEY = ["1", "0", "40", "0", "0", "0.00", "0", "0.00"]
NO_JOURNEY = ["0", "0", "0", "0", "0", "0.00", "0", "0.00"]
SUMMARY_CELLS = ["31", "6", "2020-02-29 23:59:50", "2020-03-01 00:00:30", "3.336", "3.336", "100.000", "103.336", "99.9",
                 "50.00", "49.75", "1", "1", "1"]


def group_summary(program, work, check, _):
    """One row per file with figures worked out by hand."""
    check.equal("the worked distance", f"{0.03 * math.pi / 180 * 6371.0088:.3f}", "3.336")
    folder = os.path.join(work, "trk")
    os.mkdir(folder)
    write(folder, "31-20200229.dat", b"".join(SUMMARY_RECORDS))
    write(folder, "32-bad.dat", WORKED[:50])
    write(folder, "33-20191225.dat", WORKED)
    given = program.path(folder)
    first, bad, worked = (program.join(given, n) for n in ("31-20200229.dat", "32-bad.dat", "33-20191225.dat"))
    worked_cells = ["33", "1", "2019-12-25 08:30:05", "2019-12-25 08:30:05", "0.000", "0.000", "123456.789", "123456.789",
                    "60.5", "45.67", "45.67", "0", "0", "0", "0"] + NO_JOURNEY
    code, out, err = program.run("--summary", given)
    check.equal("summary rows", out.decode("utf-8").split("\r\n"),
                [SUMMARY_HEADER, ",".join([first] + SUMMARY_CELLS + ["0"] + SUMMARY_JOURNEY),
                 ",".join([worked] + worked_cells), ""])
    check.equal("a refused file: its message and no row", (code, err), (1, f"{bad}: {SIZE_MESSAGE}\n"))

    code, out, err = program.run("--summary", "-f", "tsv", "--no-header", "--salvage", given)
    tsv = lambda cell: cell.replace("\\", "\\\\")  # a Windows path's backslashes are escaped
    check.equal("TSV summary with salvage", out.decode("utf-8").split("\n"), [
        "\t".join([tsv(first)] + SUMMARY_CELLS + ["0"] + SUMMARY_JOURNEY),
        "\t".join([tsv(worked)] + worked_cells), ""])
    check.equal("a file of 50 bytes is still refused", (code, err), (1, f"{bad}: {SIZE_MESSAGE}\n"))

    # Trailing bytes are counted; the row holds the whole records.
    salvaged = program.path(write(work, "31-cut.dat", b"".join(SUMMARY_RECORDS) + b"\x01" * 5))
    code, out, err = program.run("--summary", "--no-header", "--salvage", salvaged)
    check.equal("salvaged summary", (code, out.decode("utf-8")),
                (0, ",".join([salvaged] + SUMMARY_CELLS + ["5"] + SUMMARY_JOURNEY) + "\r\n"))
    check.equal("its note", err, f"{salvaged}: 5 trailing bytes after 6 records left out\n")

    # 0,0 is what a tracker writes without a fix: no place, counted with the
    # positions out of range, and no leg to it (it would add 2,224 km).
    no_fix = program.path(write(work, "34-nofix.dat", b"".join([
        record(packed_time(2020, 3, 1, 0, 0, 0), 0, 0, 10_000_000, 0),
        record(packed_time(2020, 3, 1, 0, 0, 10), 0, 0, 0, 0),
        record(packed_time(2020, 3, 1, 0, 0, 20), 0, 0, 10_000_000, 30_000),
        record(packed_time(2020, 3, 1, 0, 0, 30), 0, 0, 0, 0)])))
    code, out, err = program.run("--summary", "--no-header", no_fix)
    cells = out.decode("utf-8").rstrip("\r\n").split(",")
    check.equal("0,0 mid-track: distance and count", (code, cells[5], cells[13], err), (0, "3.336", "2", ""))

    if not program.windows:  # a path that needs quoting
        quoted = write(work, "a,b-1.dat", WORKED)
        _, out, _ = program.run("--summary", "--no-header", quoted)
        check.equal("a path with a comma", out.decode().split(",")[:5],
                    ['"' + quoted[:-len("a,b-1.dat")] + "a", 'b-1.dat"', '"a', 'b"', "1"])


def group_salvage(program, work, check, _):
    """Whole records of a file with trailing bytes, in every format."""
    records = [record(packed_time(2019, 12, 25, 8, k // 60 % 60, k % 60), speed_fuel(k % 1000, 0), k,
                      114_000_000 + k, 22_000_000 + k) for k in range(1000)]
    cut = program.path(write(work, "55-cut.dat", b"".join(records) + b"\xab" * 30))
    whole = program.path(write(work, "55-whole.dat", b"".join(records)))
    tiny = program.path(write(work, "56-tiny.dat", b"\xab" * 50))
    note = f"{cut}: 30 trailing bytes after 1000 records left out\n"

    code, out, err = program.run(cut)
    check.equal("without --salvage nothing changes", (code, out.decode(), err),
                (1, HEADER + "\r\n", f"{cut}: {SIZE_MESSAGE}\n"))
    for fmt in ("csv", "tsv", "gpx", "kml", "geojson"):
        code, expected, _ = program.run("-f", fmt, whole, whole)
        code, out, err = program.run("-f", fmt, "--salvage", cut, whole)
        if fmt in ("csv", "tsv"):  # the rows of the second file number on from 1000
            check.true(f"{fmt}: rows numbered on", out.decode().split("\n")[-2].startswith("1999"), out[-80:])
            same = out.replace(b"55-cut", b"55-whole") == expected
        elif fmt == "geojson":  # the path is a property
            same = out.replace(b"55-cut", b"55-whole") == expected
        else:
            same = out == expected
        check.equal(f"{fmt}: the whole records, as from a clean file", same, True)
        check.equal(f"{fmt}: note and status", (code, err), (0, note))
    code, out, err = program.run("--salvage", tiny, whole)
    check.equal("no whole record: refused", (code, err), (1, f"{tiny}: {SIZE_MESSAGE}\n"))
    check.equal("the next file is still written", len(out.decode().split("\r\n")), 1002)


def group_kml(program, work, check, _):
    """Placemarks by what a file holds: track, line, point or nothing."""
    timed = b"".join(record(packed_time(2019, 12, 25, 8, 0, s), lat=22_000_000 + s, lng=114_000_000) for s in (0, 10, 5))
    # Some dates real, some not: the places with a real time make the track.
    mixed = (record(packed_time(2019, 12, 25, 8, 0, 0), lat=1_000_000, lng=2_000_000) +
             record(packed_time(2019, 2, 29, 8, 0, 0), lat=1_000_001, lng=2_000_000) +
             record(lat=91_000_000) +
             record(packed_time(2019, 12, 25, 8, 0, 20), lat=1_000_002, lng=2_000_000) +
             record(packed_time(2019, 12, 25, 8, 0, 30)) +  # 0,0: no fix
             record(packed_time(2019, 13, 1, 8, 0, 0), lat=1_000_003, lng=2_000_000))
    untimed = (record(packed_time(2019, 2, 29, 8, 0, 0), lat=1_000_000, lng=2_000_000) +
               record(packed_time(2019, 12, 25, 24, 0, 0), lat=1_000_001, lng=2_000_000))
    one_timed = (record(packed_time(2019, 2, 29, 8, 0, 0), lat=5_000_000, lng=6_000_000) +
                 record(packed_time(2019, 12, 25, 9, 0, 0), lat=5_000_001, lng=6_000_000))
    single = record(packed_time(2019, 12, 25, 8, 0, 0), lat=-1, lng=-180_000_000) + record(lng=-190_000_000)
    none = record(packed_time(2019, 12, 25, 8, 0, 0), lat=100_000_000)
    paths = [program.path(write(work, name, data)) for name, data in
             (("1-timed.dat", timed), ("A&B'C <x>-mixed.dat" if not program.windows else "车辆-mixed.dat", mixed),
              ("2-untimed.dat", untimed), ("5-onetimed.dat", one_timed),
              ("3-single.dat", single), ("4-none.dat", none))]
    code, out, err = program.run("-f", "kml", "--utc-offset=+01:00", *paths)
    check.equal("placemarks", kml_tracks(check, out), [
        ("1", [("114.000000", "22.000000"), ("114.000000", "22.000010"), ("114.000000", "22.000005")],
         ["2019-12-25T07:00:00Z", "2019-12-25T07:00:10Z", "2019-12-25T07:00:05Z"], "gx:Track"),
        ("A&B'C <x>" if not program.windows else "车辆", [("2.000000", "1.000000"), ("2.000000", "1.000002")],
         ["2019-12-25T07:00:00Z", "2019-12-25T07:00:20Z"], "gx:Track"),
        ("2", [("2.000000", "1.000000"), ("2.000000", "1.000001")], [], "LineString"),
        ("5", [("6.000000", "5.000001")], ["2019-12-25T08:00:00Z"], "Point"),
        ("3", [("-180.000000", "-0.000001")], ["2019-12-25T07:00:00Z"], "Point"),
        ("4", [], [], None),
    ])
    check.true("TimeSpan of the track, earliest to latest",
               b"<TimeSpan><begin>2019-12-25T07:00:00Z</begin><end>2019-12-25T07:00:10Z</end></TimeSpan>" in out)
    check.true("TimeSpan of the track of the places with a time",
               b"<TimeSpan><begin>2019-12-25T07:00:00Z</begin><end>2019-12-25T07:00:20Z</end></TimeSpan>" in out)
    check.equal("notes", (code, err),
                (0, f"{paths[1]}: 2 records left out: latitude or longitude out of range\n"
                    f"{paths[1]}: 2 records left out of the track: not a real date and time\n"
                    f"{paths[2]}: 2 records written without a time: not a real date and time\n"
                    f"{paths[3]}: 1 record left out of the track: not a real date and time\n"
                    f"{paths[4]}: 1 record left out: latitude or longitude out of range\n"
                    f"{paths[5]}: 1 record left out: latitude or longitude out of range\n"))
    check.true("starts with the XML declaration", out.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n<kml '))
    _, out, _ = program.run("-f", "kml", "--bom", paths[0])
    check.equal("KML with BOM", out[:9], b"\xef\xbb\xbf<?xml ")


def group_geojson(program, work, check, _):
    """RFC 7946's rules: [lon, lat], no crs, valid geometries, times beside the places."""
    mixed = (record(packed_time(2019, 12, 25, 8, 0, 0), lat=1_000_000, lng=2_000_000) +
             record(lat=91_000_000) +
             record(packed_time(2019, 2, 29, 8, 0, 0), lat=-1_000_001, lng=180_000_000) +
             record(packed_time(2019, 12, 25, 9, 0, 0), lat=1_000_000, lng=2_000_000))
    single = record(packed_time(2019, 12, 25, 8, 0, 0), lat=-90_000_000, lng=-180_000_000)
    none = record(lat=-100_000_000)
    name = "say \"hi\"\x01-1.dat" if not program.windows else "车辆-1.dat"
    paths = [program.path(write(work, n, d)) for n, d in ((name, mixed), ("2-single.dat", single), ("3-none.dat", none))]
    code, out, err = program.run("-f", "geojson", "--utc-offset=-03:00", *paths)
    check.equal("status", code, 0)
    check.true("UTF-8 without BOM", out[:1] == b"{")
    try:
        document = json.loads(out.decode("utf-8"))
    except ValueError as error:
        check.true("GeoJSON is JSON", False, str(error))
        return
    check.equal("a FeatureCollection, no crs", sorted(document), ["features", "type"])
    features = document["features"]
    summary = [(f["properties"]["devIDNO"], f["properties"]["path"], f["geometry"], f["properties"]["times"],
                f["properties"]["firstTime"], f["properties"]["lastTime"]) for f in features]
    check.equal("features", summary, [
        (name[:-6], paths[0], {"type": "LineString", "coordinates": [[2, 1], [180, -1.000001], [2, 1]]},
         ["2019-12-25T11:00:00Z", None, "2019-12-25T12:00:00Z"], "2019-12-25T11:00:00Z", "2019-12-25T12:00:00Z"),
        ("2", paths[1], {"type": "Point", "coordinates": [-180, -90]}, ["2019-12-25T11:00:00Z"],
         "2019-12-25T11:00:00Z", "2019-12-25T11:00:00Z"),
        ("3", paths[2], None, [], None, None),
    ])
    for feature in features:
        check.equal("Feature members", sorted(feature), ["geometry", "properties", "type"])
        geometry = feature["geometry"]
        if geometry and geometry["type"] == "LineString":
            check.true("a LineString has two or more positions", len(geometry["coordinates"]) >= 2)
        if geometry:
            positions = geometry["coordinates"] if geometry["type"] == "LineString" else [geometry["coordinates"]]
            check.true("positions are [longitude, latitude]",
                       all(len(p) == 2 and -180 <= p[0] <= 180 and -90 <= p[1] <= 90 for p in positions))
            check.equal("one time per position", len(feature["properties"]["times"]), len(positions))
    check.true("six decimals", b"[2.000000,1.000000]" in out)


# --- Trips, stops and fuel events -------------------------------------------

class Drive:
    """Records of a vehicle that goes north along the meridian 114 degrees
    east, one every 10 seconds of 2019-12-25 (and the days after)."""

    def __init__(self, hour, minute, lat, fuel, mileage=500_000):
        self.clock = (hour * 60 + minute) * 60
        self.lat, self.fuel, self.mileage = lat, fuel, mileage
        self.records = []

    def write(self, speed=0):
        day, second = divmod(self.clock, 86400)
        fields = (2019, 12, 25 + day, second // 3600, second // 60 % 60, second % 60)
        self.records.append(record(packed_time(*fields), speed_fuel(speed, self.fuel), self.mileage,
                                   114_000_000, self.lat))

    def drive(self, seconds, burn=0):
        """2,000 millionths of a degree (222 m) and 222 m of mileage a record."""
        for _ in range(seconds // 10):
            self.clock += 10
            self.lat += 2000
            self.mileage += 222
            self.fuel -= burn
            self.write(800)

    def park(self, seconds, levels=()):
        """Standing still; the fuel levels given first, one a record."""
        levels = list(levels)
        for _ in range(seconds // 10):
            self.clock += 10
            if levels:
                self.fuel = levels.pop(0)
            self.write()

    def data(self):
        return b"".join(self.records)


def day_with_a_fill():
    """Device 501 on 2019-12-25: 08:00 to 08:05 north at 80 km/h, burning
    0.10 a record; parked until 08:20, 33.00 filled at 08:10; then 5 minutes
    more. A record without a fix and one whose time goes back lie among the
    drives."""
    van = Drive(8, 0, 22_500_000, 3000)
    van.write(800)
    van.drive(150, burn=10)
    van.records.append(record(packed_time(2019, 12, 25, 8, 2, 30), speed_fuel(800, 0), 0, 0, 0))  # no fix
    van.drive(150, burn=10)
    van.park(290)                                         # 27.00 until 08:09:50
    van.park(610, [3500, 4500, 5500, 6000])               # 35, 45, 55, 60 from 08:10:00
    van.drive(150, burn=10)
    van.records.append(record(packed_time(2019, 12, 25, 8, 0, 0), speed_fuel(800, 5850), 0, 114_000_000,
                              23_000_000))                # backwards, 50 km away
    van.drive(150, burn=10)
    return van.data()


# Worked by hand. A trip of 30 legs of 2,000 millionths of a degree:
# 0.06 * pi / 180 * 6371.0088 km = 6.672 km in 300 s, 80.1 km/h; 30 * 222 m of
# mileage. The fuel is the median of five records around each point: the
# level as read wherever it only falls or only rises.
TRIPS_HEADER = ("path,devIDNO,kind,start,end,seconds,startLat,startLng,endLat,endLng,gpsKm,mileageKm,maxSpeed,"
                "avgSpeed,startFuel,endFuel,fuelUsed")
FILL_TRIPS = [
    ["trip", "2019-12-25 08:00:00", "2019-12-25 08:05:00", "300", "22.500000", "114.000000", "22.560000",
     "114.000000", "6.672", "6.660", "80.0", "80.1", "30.00", "27.00", "3.00"],
    ["stop", "2019-12-25 08:05:00", "2019-12-25 08:20:00", "900", "22.560000", "114.000000", "22.560000",
     "114.000000", "", "", "", "", "27.00", "60.00", ""],
    ["trip", "2019-12-25 08:20:00", "2019-12-25 08:25:00", "300", "22.560000", "114.000000", "22.620000",
     "114.000000", "6.672", "6.660", "80.0", "80.1", "60.00", "57.00", "3.00"],
]
FUEL_HEADER = "path,devIDNO,kind,start,end,lat,lng,before,after,change"
FILL_EVENTS = [["fill", "2019-12-25 08:09:50", "2019-12-25 08:10:30", "22.560000", "114.000000", "27.00", "60.00",
                "33.00"]]


def night_with_a_drain():
    """Device 502: to 23:55 on 2019-12-25, parked across midnight (two files),
    10.00 drained from 00:10 on 2019-12-26, away at 00:30."""
    van = Drive(23, 50, 30_000_000, 4000)
    van.write(800)
    van.drive(300)
    van.park(290)                                           # to 23:59:50
    first = van.data()
    van.records = []
    van.park(600)                                           # 00:00:00 to 00:09:50
    van.park(1210, [3900 - 100 * k for k in range(10)])     # 39.00 ... 30.00 from 00:10:00, to 00:30:00
    van.drive(300)
    return first, van.data()


DRAIN_TRIPS = [  # of the first file, of the first file, of the second
    ["trip", "2019-12-25 23:50:00", "2019-12-25 23:55:00", "300", "30.000000", "114.000000", "30.060000",
     "114.000000", "6.672", "6.660", "80.0", "80.1", "40.00", "40.00", "0.00"],
    ["stop", "2019-12-25 23:55:00", "2019-12-26 00:30:00", "2100", "30.060000", "114.000000", "30.060000",
     "114.000000", "", "", "", "", "40.00", "30.00", ""],
    ["trip", "2019-12-26 00:30:00", "2019-12-26 00:35:00", "300", "30.060000", "114.000000", "30.120000",
     "114.000000", "6.672", "6.660", "80.0", "80.1", "30.00", "30.00", "0.00"],
]
DRAIN_EVENTS = [["drain", "2019-12-26 00:09:50", "2019-12-26 00:11:30", "30.060000", "114.000000", "40.00",
                 "30.00", "-10.00"]]


def journey_files(program, work):
    """The two hand-worked journeys in a folder: paths as the program names them."""
    folder = os.path.join(work, "trk")
    os.mkdir(folder)
    write(folder, "501-20191225.dat", day_with_a_fill())
    first, second = night_with_a_drain()
    write(folder, "502-20191225.dat", first)
    write(folder, "502-20191226.dat", second)
    given = program.path(folder)
    return given, [program.join(given, n) for n in ("501-20191225.dat", "502-20191225.dat", "502-20191226.dat")]


def rows_of(out, separator=","):
    end = "\r\n" if separator == "," else "\n"
    return [line.split(separator) for line in out.decode("utf-8").split(end)]


def group_trips(program, work, check, _):
    """--trips: trips and stops worked out by hand, across files, with each rule's option."""
    given, (fill, night, morning) = journey_files(program, work)
    code, out, err = program.run("--trips", given)
    check.equal("status", (code, err), (0, ""))
    check.equal("trips and stops", rows_of(out), [TRIPS_HEADER.split(",")] + [
        [fill, "501"] + FILL_TRIPS[0], [fill, "501"] + FILL_TRIPS[1], [fill, "501"] + FILL_TRIPS[2],
        # The stop across midnight is one, in the file where it began.
        [night, "502"] + DRAIN_TRIPS[0], [night, "502"] + DRAIN_TRIPS[1], [morning, "502"] + DRAIN_TRIPS[2],
        [""]])

    # The second file given alone is a journey of its own.
    code, out, _ = program.run("--trips", "--no-header", morning)
    check.equal("the second file alone", [r[2:5] for r in rows_of(out)[:-1]],
                [["stop", "2019-12-26 00:00:00", "2019-12-26 00:30:00"],
                 ["trip", "2019-12-26 00:30:00", "2019-12-26 00:35:00"]])

    code, out, err = program.run("--trips", "-f", "tsv", "--no-header", fill)
    tsv = fill.replace("\\", "\\\\")
    check.equal("TSV", (code, rows_of(out, "\t")), (0, [[tsv, "501"] + row for row in FILL_TRIPS] + [[""]]))

    # Each rule has its option.
    cases = [
        (["--stop-minutes=20"], [["trip", "2019-12-25 08:00:00", "2019-12-25 08:25:00"]]),
        (["--stop-minutes", "14.5"], [r[:3] for r in FILL_TRIPS]),
        # 222 m steps lie within 300 m: the stop begins a record earlier.
        (["--stop-radius=300"], [["trip", "2019-12-25 08:00:00", "2019-12-25 08:04:50"],
                                 ["stop", "2019-12-25 08:04:50", "2019-12-25 08:20:00"],
                                 ["trip", "2019-12-25 08:20:00", "2019-12-25 08:25:00"]]),
        # Values of any length: the same numbers written longer.
        (["--stop-minutes=000000000000000000000000000000000020"], [["trip", "2019-12-25 08:00:00", "2019-12-25 08:25:00"]]),
        (["--stop-radius", "300." + "0" * 40], [["trip", "2019-12-25 08:00:00", "2019-12-25 08:04:50"],
                                              ["stop", "2019-12-25 08:04:50", "2019-12-25 08:20:00"],
                                              ["trip", "2019-12-25 08:20:00", "2019-12-25 08:25:00"]]),
    ]
    for options, expected in cases:
        code, out, err = program.run("--trips", "--no-header", *options, fill)
        check.equal(f"{options}", (code, err, [r[2:5] for r in rows_of(out)[:-1]]), (0, "", expected))


def group_fuel(program, work, check, _):
    """--fuel: a fill and a drain worked out by hand; the change that counts; no events while moving."""
    given, (fill, night, morning) = journey_files(program, work)
    code, out, err = program.run("--fuel", given)
    check.equal("fills and drains", (code, err, rows_of(out)),
                (0, "", [FUEL_HEADER.split(","), [fill, "501"] + FILL_EVENTS[0], [morning, "502"] + DRAIN_EVENTS[0],
                         [""]]))
    code, out, err = program.run("--fuel", "--no-header", "--fuel-change=33", given)
    check.equal("a change of 33.00 counts, 10.00 does not", [r[2] for r in rows_of(out)[:-1]], ["fill"])
    code, out, err = program.run("--fuel", "--no-header", "--fuel-change=33.01", given)
    check.equal("nor 33.00 with 33.01", out, b"")
    code, out, err = program.run("--fuel", "--no-header", "--fuel-change=0033.00999999999999999999999999999999", given)
    check.equal("nor with 33.00999... written long", (code, err, out), (0, "", b""))

    # Sloshing while driving: 30.00 drops to 20.00 for three records and back.
    van = Drive(9, 0, 10_000_000, 3000)
    van.write(800)
    for level in [3000, 3000, 2000, 2000, 2000, 3000, 3000, 3000]:
        van.fuel = level
        van.drive(10)
    code, out, err = program.run("--fuel", "--no-header", program.path(write(work, "503-1.dat", van.data())))
    check.equal("no event while moving", (code, out), (0, b""))

    # The summary counts them in the files where they began.
    code, out, err = program.run("--summary", "--no-header", given)
    check.equal("summary's journey cells", (code, [r[16:] for r in rows_of(out)[:-1]]), (0, [
        ["2", "1", "600", "900", "1", "33.00", "0", "0.00"],
        ["1", "1", "300", "2100", "0", "0.00", "0", "0.00"],
        ["1", "0", "300", "0", "0", "0.00", "1", "10.00"]]))
    code, out, err = program.run("--summary", "--no-header", "--stop-minutes=40", "--fuel-change=10.01", given)
    check.equal("the summary with other rules", [r[16:] for r in rows_of(out)[:-1]], [
        ["1", "0", "1500", "0", "0", "0.00", "0", "0.00"],
        ["1", "0", "2700", "0", "0", "0.00", "0", "0.00"],
        ["0", "0", "0", "0", "0", "0.00", "0", "0.00"]])


def group_journey_usage(program, work, check, _):
    """Values of the rules' options and the options that do not combine with --trips and --fuel."""
    track = program.path(write(work, "12345-20191201.dat", WORKED))
    cases = [
        (["--trips", "-f", "gpx"], "--trips writes csv, tsv or geojson only"),
        (["--fuel", "-f", "kml"], "--fuel writes csv, tsv or geojson only"),
        (["--trips", "--fuel"], "--summary, --trips and --fuel do not combine"),
        (["--summary", "--trips"], "--summary, --trips and --fuel do not combine"),
        (["--trips", "--utc-offset=Z"], "--utc-offset applies to gpx, kml and geojson only"),
        (["--trips", "-f", "geojson", "--no-header"], "--no-header applies to csv and tsv only"),
        (["--fuel", "-f", "geojson", "--bom"], "--bom does not apply to geojson"),
        (["--stop-radius=100"], "--stop-radius applies to --trips, --fuel, --summary, --daily, html and xlsx only"),
        (["-f", "geojson", "--fuel-change", "5"],
         "--fuel-change applies to --trips, --fuel, --summary, --daily, html and xlsx only"),
    ]
    # One reader of numbers serves the three options: every kind of bad text
    # for one, and what each option says of its unit for the others.
    for bad in ["0", "-5", "abc", "1e3", "", "5,5", "0.000", "nan", "inf", "+5", "1.2.3"]:
        cases.append((["--trips", f"--stop-radius={bad}"], f"invalid value '{bad}' for --stop-radius (metres"))
    for option, unit in (("--stop-minutes", "minutes"), ("--fuel-change", "the table's fuel units")):
        for bad in ["0", "abc", ""]:
            cases.append((["--trips", f"{option}={bad}"], f"invalid value '{bad}' for {option} ({unit}"))
    cases += [
        (["--fuel", "--stop-minutes=0.001"], "invalid value '0.001' for --stop-minutes"),   # under a second
        (["--fuel", "--fuel-change=0.004"], "invalid value '0.004' for --fuel-change"),    # under 0.01
    ]
    for arguments, message in cases:
        code, out, err = program.run(*arguments, track)
        check.equal(f"{arguments}", (code, out, err.split("\n")[0][:len("gorvane-export: " + message)]),
                    (2, b"", "gorvane-export: " + message))
    for arguments in (["--trips", "--no-header", "--bom", "--salvage"], ["--fuel", "-f", "tsv", "--fuel-change=2.5"],
                      ["--trips", "-f", "geojson", "--utc-offset=+08", "--stop-radius=50.5"],
                      ["--summary", "--stop-minutes=10"], ["--fuel", "-f", "geojson"],
                      # Decimals longer than a double holds, and beyond its range either way.
                      ["--trips", "--stop-radius=" + "9" * 400], ["--trips", "--stop-radius=0." + "0" * 400 + "1"],
                      ["--summary", "--stop-minutes=" + "1" * 40 + ".5"], ["--fuel", "--fuel-change=." + "9" * 40]):
        code, _, err = program.run(*arguments, track)
        check.equal(f"{arguments} is taken", (code, err), (0, ""))


def group_journey_geojson(program, work, check, _):
    """--trips and --fuel as GeoJSON: lines through every place, points, the table's cells as properties,
    UTC times; read back by GDAL."""
    given, (fill, night, morning) = journey_files(program, work)
    code, out, err = program.run("--trips", "-f", "geojson", "--utc-offset=+08:00", fill)
    check.equal("status", (code, err), (0, ""))
    try:
        features = json.loads(out.decode("utf-8"))["features"]
    except ValueError as error:
        check.true("GeoJSON is JSON", False, str(error))
        return

    def properties(columns, path, device, cells):
        values = [path, device] + [None if c == "" else c for c in cells]
        for i, name in enumerate(columns):
            if name in ("start", "end"):
                values[i] = (datetime.strptime(values[i], "%Y-%m-%d %H:%M:%S") - timedelta(hours=8)).strftime(
                    "%Y-%m-%dT%H:%M:%SZ")
            elif name not in ("path", "devIDNO", "kind") and values[i] is not None:
                values[i] = float(values[i])
        return dict(zip(columns, values))

    columns = TRIPS_HEADER.split(",")
    check.equal("properties are the table's cells", [f["properties"] for f in features],
                [properties(columns, fill, "501", row) for row in FILL_TRIPS])
    check.true("numbers as the table writes them", b'"gpsKm":6.672,"mileageKm":6.660,"maxSpeed":80.0' in out and
               b'"gpsKm":null' in out and b'"startFuel":27.00' in out)
    kinds = [(f["geometry"]["type"], len(f["geometry"]["coordinates"])) for f in features]
    check.equal("a line through every place of a trip, a point for a stop", kinds,
                [("LineString", 31), ("Point", 2), ("LineString", 31)])
    check.equal("the first trip's line", features[0]["geometry"]["coordinates"][:2] +
                features[0]["geometry"]["coordinates"][-1:], [[114, 22.5], [114, 22.502], [114, 22.56]])

    path = write(work, "trips.geojson", out)
    if not gdal_here("--trips and --fuel as GeoJSON"):
        return
    read = gdal_features(check, "the trips", path)
    check.equal("GDAL reads the trips", [(f["geometry"]["type"], f["properties"]["kind"], f["properties"]["gpsKm"],
                                          f["properties"]["start"]) for f in read],
                [("LineString", "trip", 6.672, "2019-12-25T00:00:00Z"), ("Point", "stop", None, "2019-12-25T00:05:00Z"),
                 ("LineString", "trip", 6.672, "2019-12-25T00:20:00Z")])

    code, out, err = program.run("--fuel", "-f", "geojson", given)
    check.equal("fuel status", (code, err), (0, ""))
    path = write(work, "fuel.geojson", out)
    read = gdal_features(check, "the fuel events", path)
    check.equal("GDAL reads the fuel events", [(f["geometry"], f["properties"]["kind"], f["properties"]["change"],
                                                f["properties"]["start"], f["properties"]["path"]) for f in read],
                [({"type": "Point", "coordinates": [114.0, 22.56]}, "fill", 33.0, "2019-12-25T08:09:50", fill),
                 ({"type": "Point", "coordinates": [114.0, 30.06]}, "drain", -10.0, "2019-12-26T00:09:50", morning)])
    code, out, err = run_tool(["ogrinfo", "-al", "-so", path])
    check.true("ogrinfo lists the columns", code == 0 and all(f"{name}: " in out.decode() for name in FUEL_HEADER.split(",")),
               out[-400:])


# --- Real readers: GDAL and GPSBabel ---------------------------------------

def run_tool(command):
    done = subprocess.run(command, capture_output=True, timeout=300)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def gdal_here(what):
    """Whether GDAL is on this machine. The guest that runs the 32-bit build has
    none: there `what` is read by GDAL only in the 64-bit build's run (the
    readers group hands its files over instead), and the log says so."""
    if shutil.which("ogr2ogr"):
        return True
    print(f"NOTE: no ogr2ogr here: GDAL's reading of {what} is left to the 64-bit build's run")
    return False


def gdal_features(check, what, path, skip=None, layer=None):
    """The features GDAL reads from `path`, converted by ogr2ogr to GeoJSON."""
    command = ["ogr2ogr"] + (["--config", "OGR_SKIP", skip] if skip else []) + ["-f", "GeoJSON", "/vsistdout/", path]
    code, out, err = run_tool(command + ([layer] if layer else []))
    check.equal(f"ogr2ogr reads {what}", (code, "ERROR" in err), (0, False))
    try:
        return json.loads(out)["features"]
    except ValueError:
        check.true(f"ogr2ogr's GeoJSON of {what}", False, out[:200])
        return []


def babel_points(check, what, fmt, path):
    """(kind, [(lat, lon, time)...]) per track, route and waypoint that GPSBabel reads."""
    out_path = path + ".babel.gpx"
    code, _, err = run_tool(["gpsbabel", "-i", fmt, "-f", path, "-o", "gpx,gpxver=1.1", "-F", out_path])
    check.equal(f"gpsbabel reads {what}", (code, err), (0, ""))
    if code != 0:
        return []
    root = ET.parse(out_path).getroot()
    ns = GPX_NS

    def point(element):
        time = element.find(ns + "time")
        return (round(float(element.get("lat")), 6), round(float(element.get("lon")), 6),
                None if time is None else time.text)
    result = [("wpt", [point(w)]) for w in root.findall(ns + "wpt")]
    result += [("rte", [point(p) for p in r.findall(ns + "rtept")]) for r in root.findall(ns + "rte")]
    result += [("trk", [point(p) for p in t.iter(ns + "trkpt")]) for t in root.findall(ns + "trk")]
    return result


def file_sha256(path):
    import hashlib
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def hand_over(folder, program, outputs):
    """Leaves the readers group's files, and which program wrote them, for its read-back on the build machine."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for fmt, path in outputs.items():
        shutil.copyfile(path, os.path.join(folder, "out." + fmt))
    with open(os.path.join(folder, "program.sha256"), "w") as f:  # written last: the files are complete
        f.write(file_sha256(program.exe))


def take_over(folder, program, work, check):
    """The files handed over by the readers group in the guest, once: they are moved out of the folder."""
    stamp = os.path.join(folder, "program.sha256")
    if not os.path.isfile(stamp):
        check.true("the guest's readers group left its files", False, f"no {stamp}: run export.wine.readers first")
        return None
    with open(stamp) as f:
        check.equal("the files were written by this very program", f.read(), file_sha256(program.exe))
    outputs = {}
    for fmt in ("gpx", "kml", "geojson"):
        outputs[fmt] = os.path.join(work, "out." + fmt)
        shutil.move(os.path.join(folder, "out." + fmt), outputs[fmt])
    shutil.rmtree(folder)
    return outputs


def group_readers_read_back(program, work, check, options):
    """The readers group's checks, on the files that it wrote in the guest (--hand-over)."""
    return group_readers(program, work, check, options, read_back=True)


def group_readers(program, work, check, options, read_back=False):
    """GDAL and GPSBabel read back every GPX, KML and GeoJSON: the same points, places and UTC times.

    With --hand-over FOLDER (the 32-bit guest, which has neither) the files are left in FOLDER, and the
    readers-read-back group reads them back on the build machine."""
    if (read_back or not options.hand_over) and (not shutil.which("ogr2ogr") or not shutil.which("gpsbabel")):
        print("SKIP readers: needs ogr2ogr (gdal-bin) and gpsbabel")
        return SKIPPED
    files = {  # name: [(fields, lat, lng)]
        "车辆-20200229.dat": [(f, lat, lng) for f, lat, lng in TIMED[:4]] +
                             [((2020, 3, 1, 3, 0, 7), 95_000_000, 0)],   # off the earth
        "7-mixed.dat": [((2019, 12, 25, 8, 0, 0), 1_000_000, 2_000_000), ((2019, 2, 29, 8, 0, 0), 1_000_100, 2_000_000),
                        ((2019, 12, 25, 8, 0, 20), 1_000_200, 2_000_000)],
        "8-single.dat": [((2019, 12, 25, 8, 0, 0), -45_000_000, -70_000_000)],
        "9-untimed.dat": [((2019, 2, 29, 8, 0, 0), 3_000_000, 4_000_000), ((2019, 13, 1, 8, 0, 0), 3_000_100, 4_000_000),
                          ((2019, 12, 25, 24, 0, 0), 3_000_200, 4_000_000)],
    }
    offset = 480
    paths = []
    expected = []  # per file: [(lat, lon, utc time or None)]
    for name, points in files.items():
        paths.append(program.path(write(work, name, b"".join(record(packed_time(*f), lat=lat, lng=lng)
                                                               for f, lat, lng in points))))
        expected.append([(lat / 1e6, lng / 1e6, utc_text(f, offset)) for f, lat, lng in points
                         if -90e6 <= lat <= 90e6 and -180e6 <= lng <= 180e6])
    if read_back:
        outputs = take_over(options.hand_over, program, work, check)
        if outputs is None:
            return None
    else:
        outputs = {}
        for fmt in ("gpx", "kml", "geojson"):
            code, out, err = program.run("-f", fmt, "--utc-offset=+08:00", *paths)
            check.equal(f"{fmt} exported", code, 0)
            outputs[fmt] = write(work, "out." + fmt, out)
        if options.hand_over:
            hand_over(options.hand_over, program, outputs)
            return None

    def places(points):
        return [(round(lat, 6), round(lon, 6)) for lat, lon, _ in points]

    # GPX: GDAL's track points, GPSBabel's tracks.
    gdal = gdal_features(check, "GPX", outputs["gpx"], layer="track_points")
    got = {}
    for f in gdal:
        lon, lat = f["geometry"]["coordinates"]
        got.setdefault(f["properties"]["track_fid"], []).append((round(lat, 6), round(lon, 6), f["properties"].get("time")))
    check.equal("GDAL reads the GPX", [got[k] for k in sorted(got)],
                [[(round(a, 6), round(o, 6), t) for a, o, t in e] for e in expected])
    check.equal("GPSBabel reads the GPX", babel_points(check, "GPX", "gpx", outputs["gpx"]),
                [("trk", [(round(a, 6), round(o, 6), t) for a, o, t in e]) for e in expected])

    # KML: the LIBKML driver reads every placemark with its time span or
    # stamp; GPSBabel every point with its own time. A file with some real
    # times keeps those places only, each with its time (7); one without any
    # is a line without times (9).
    in_kml = [e if all(t is None for _, _, t in e) else [p for p in e if p[2] is not None] for e in expected]
    gdal = gdal_features(check, "KML (LIBKML)", outputs["kml"], skip="KML")
    check.equal("GDAL (LIBKML) reads the places of the KML",
                [[(round(c[1], 6), round(c[0], 6)) for c in
                  (f["geometry"]["coordinates"] if f["geometry"]["type"] == "LineString" else [f["geometry"]["coordinates"]])]
                 for f in gdal], [places(e) for e in in_kml])
    times = [(f["properties"].get("begin"), f["properties"].get("end"), f["properties"].get("timestamp")) for f in gdal]
    check.equal("GDAL (LIBKML) reads the times of the KML", times, [
        (min(t for _, _, t in in_kml[0]), max(t for _, _, t in in_kml[0]), None),
        (min(t for _, _, t in in_kml[1]), max(t for _, _, t in in_kml[1]), None),
        (None, None, in_kml[2][0][2]),
        (None, None, None),  # a line without times: no date is real
    ])
    babel = babel_points(check, "KML", "kml", outputs["kml"])
    check.equal("GPSBabel reads the KML", sorted(babel, key=lambda kind_points: len(kind_points[1]), reverse=True), [
        ("trk", [(round(a, 6), round(o, 6), t) for a, o, t in in_kml[0]]),
        ("trk", [(round(a, 6), round(o, 6), None) for a, o, _ in in_kml[3]]),
        ("trk", [(round(a, 6), round(o, 6), t) for a, o, t in in_kml[1]]),
        ("wpt", [(round(a, 6), round(o, 6), t) for a, o, t in in_kml[2]]),
    ])
    # GDAL's own KML driver takes lines and points, not gx:Track.
    gdal = gdal_features(check, "KML (KML driver)", outputs["kml"], skip="LIBKML")
    check.equal("GDAL (KML driver) reads the point and the line",
                [f["properties"]["Name"] for f in gdal], ["8", "9"])

    # GeoJSON: GDAL reads places and every property; GPSBabel the places.
    gdal = gdal_features(check, "GeoJSON", outputs["geojson"])
    check.equal("GDAL reads the GeoJSON", [
        ([(round(c[1], 6), round(c[0], 6)) for c in
          (f["geometry"]["coordinates"] if f["geometry"]["type"] == "LineString" else [f["geometry"]["coordinates"]])],
         f["properties"]["times"], f["properties"]["devIDNO"]) for f in gdal],
        [(places(e), [t for _, _, t in e], d) for e, d in zip(expected, ["车辆", "7", "8", "9"])])
    babel = babel_points(check, "GeoJSON", "geojson", outputs["geojson"])
    check.equal("GPSBabel reads the GeoJSON", sorted([(k, [(a, o) for a, o, _ in p]) for k, p in babel],
                                                     key=lambda kind_points: -len(kind_points[1])),
                [("rte", places(expected[0])), ("rte", places(expected[1])), ("rte", places(expected[3])),
                 ("wpt", places(expected[2]))])


def report_data(html):
    """The two data scripts of a report page, parsed."""
    scripts = {}
    for name, kind in (("gorvane-data", "application/geo+json"), ("gorvane-series", "application/json")):
        opening = f'<script type="{kind}" id="{name}">'
        start = html.index(opening) + len(opening)
        scripts[name] = json.loads(html[start:html.index("</script>", start)])
    return scripts["gorvane-data"], plain_series(scripts["gorvane-series"])


def plain_series(series):
    """A fleet's series as a one-device page has it: the files' rows as
    objects, the columns written as steps ("deltas") as their values."""
    files = series["files"]
    if isinstance(files, dict):
        series["files"] = []
        for row in files["rows"]:
            cells = dict(zip(files["columns"], row))
            series["files"].append({"path": cells.pop("path"), "devIDNO": cells.pop("devIDNO"), "summary": cells})
    for device in series["devices"]:
        for columns in (device["track"], device["chart"]):
            for key in columns.pop("deltas", []):
                value, values = 0, []
                for step in columns[key]:
                    if step is not None:
                        value += step
                    values.append(None if step is None else value)
                columns[key] = values
    return series


def small_day(count=60, lat=22_543_123, lng=114_057_865, day=25):
    """A short drive, a record every 10 seconds from 2019-12-DAY 08:00:00."""
    records = []
    for i in range(count):
        t = 8 * 3600 + i * 10
        records.append(record(packed_time(2019, 12, day, t // 3600, t // 60 % 60, t % 60),
                              speed_fuel(300 + i, 4567 - i), 123_456_789 + 80 * i, lng + 900 * i, lat + 600 * i))
    return b"".join(records)


def report_day():
    """A day of 12345 as the report shows it: a drive, a stop at a station
    with a fill of 40.00, a drive; a record without a fix and one with a date
    that is not real in the first drive. 10 s apart from 08:00:00."""
    records = []
    lat, lng, mileage, fuel = 22_543_123, 114_057_865, 123_456_789, 2_500
    for k in range(250):
        t = 8 * 3600 + k * 10
        moving = not 90 <= k < 150
        if moving:
            lat += 250
            lng += 300
            mileage += 110
            fuel -= 1
        elif 110 <= k < 120:
            fuel += 400  # at the pump
        time = packed_time(2019, 12, 25, t // 3600, t // 60 % 60, t % 60)
        if k == 40:
            records.append(record(time, speed_fuel(400, fuel), mileage, 0, 0))  # no fix
        elif k == 41:
            records.append(record(packed_time(2019, 2, 30, 8, 0, 0), speed_fuel(400, fuel), mileage, lng, lat))
        else:
            records.append(record(time, speed_fuel(400 if moving else 0, fuel), mileage, lng, lat))
    return b"".join(records)


def report_run(program, check, what, *args):
    """Runs -f html with -o into a fresh file; the page's text, or None."""
    out = os.path.join(tempfile.mkdtemp(), "report.html")
    code, _, err = program.run("-f", "html", "-o", program.path(out), *args)
    check.equal(f"{what}: exit status", (code, err if code else ""), (0, ""))
    if not os.path.exists(out):
        check.true(f"{what}: the report is written", False, err)
        return None
    with open(out, encoding="utf-8") as f:
        return f.read()


def raw_script(html, name):
    opening = html.index(f'id="{name}">') + len(f'id="{name}">')
    return html[opening:html.index("</script>", opening)]


def delimited_rows(program, *args):
    """The rows of a CSV the program writes, as lists of cells; None when it refuses the options."""
    code, out, _ = program.run(*args)
    if code == 2:
        return None
    import csv as csv_module
    import io
    return list(csv_module.reader(io.StringIO(out.decode("utf-8"), newline="")))


def group_html(program, work, check, _):
    """The report page's data: every item, time and figure as the tables
    write them, GeoJSON that GDAL reads, nothing from a name as markup."""
    day = program.path(write(work, "12345-20191225.dat", report_day()))
    html = report_run(program, check, "a day", day)
    if html is None:
        return 0
    data, series = report_data(html)
    kinds = [f["properties"]["kind"] for f in data["features"]]
    check.equal("a day: its items in time order", kinds, ["trip", "stop", "fill", "trip"])
    check.equal("a day: geometries", [f["geometry"]["type"] for f in data["features"]],
                ["LineString", "Point", "Point", "LineString"])
    check.equal("a day: the file and its device", [(f["path"], f["devIDNO"]) for f in series["files"]], [(day, "12345")])
    check.equal("a day: times as recorded", (series["timeZone"], data["features"][0]["properties"]["start"]),
                (None, "2019-12-25T08:00:00"))
    device, = series["devices"]
    check.equal("a day: every record with a real date is on the chart, in order",
                (len(device["chart"]["t"]), device["chart"]["t"] == sorted(device["chart"]["t"])), (249, True))
    check.equal("a day: every place is on the track (no 0,0)", len(device["track"]["t"]), 248)
    check.true("a day: lat and lng are the records' millionths", device["track"]["lat"][0] == 22_543_373
               and device["track"]["lng"][0] == 114_058_165, (device["track"]["lat"][0], device["track"]["lng"][0]))
    check.equal("a day: chart columns of one length", {len(v) for v in device["chart"].values()}, {249})
    check.equal("a day: times are seconds of the recorded clock", device["chart"]["t"][0],
                epoch("2019-12-25T08:00:00"))
    trip = data["features"][0]
    start, end = epoch(trip["properties"]["start"]), epoch(trip["properties"]["end"])
    check.equal("a day: the first trip's line runs through every place of it",
                len(trip["geometry"]["coordinates"]), sum(1 for t in device["track"]["t"] if start <= t <= end))

    # The same texts as the tables: each property is its column's cell.
    texts = json.loads(raw_script(html, "gorvane-data"), parse_float=str, parse_int=str)["features"]
    for option, kinds_of in (("--trips", ("trip", "stop")), ("--fuel", ("fill", "drain"))):
        rows = delimited_rows(program, option, day)
        if rows is None:
            print(f"html: {option} is not there yet: its rows are not compared")
            continue
        header, rows = rows[0], rows[1:]
        items = [f["properties"] for f in texts if f["properties"]["kind"] in kinds_of]
        cells = [[("" if item[column] is None else str(item[column]).replace("T", " ")) for column in header]
                 for item in items]
        check.equal(f"a day: the {option} rows, cell for cell", cells, rows)

    # The rules of stops and fuel events apply to the report as to the tables.
    ruled = report_run(program, check, "--stop-minutes=20", "--stop-minutes=20", day)
    if ruled is not None:
        check.equal("--stop-minutes=20: a stand of ten minutes is no stop, and no fill without a stop",
                    [f["properties"]["kind"] for f in report_data(ruled)[0]["features"]], ["trip"])

    # GDAL reads the data as it stands in the page.
    if gdal_here("the report's data"):
        extracted = os.path.join(work, "report-data.geojson")
        with open(extracted, "w", encoding="utf-8") as f:
            f.write(raw_script(html, "gorvane-data"))
        features = gdal_features(check, "the report's data", extracted)
        check.equal("GDAL: every item, with its kind and start", [(f["properties"]["kind"], f["properties"]["start"])
                                                                 for f in features],
                    [(f["properties"]["kind"], f["properties"]["start"]) for f in data["features"]])

    # Names: nothing in them becomes markup.
    names = ["a&b'c-20191225.dat"]
    if not program.windows:  # names Windows does not allow
        names.append('<script>alert("x")<!--</script>-20191225.dat'.replace("/", "\u2215"))
    if not program.windows:
        # A folder named < puts </script> itself into the path.
        os.mkdir(os.path.join(work, "<"))
        names.append(os.path.join("<", "script><svg onload=alert(1)>-20191225.dat"))
    for name in names:
        path = program.path(write(work, name, small_day()))
        html = report_run(program, check, f"{name!r}", path)
        if html is None:
            continue
        check.true(f"{name!r}: no markup from the name", "alert" not in html.replace(
            raw_script(html, "gorvane-data"), "").replace(raw_script(html, "gorvane-series"), "").replace(
            raw_script(html, "gorvane-daily"), ""))
        for script in ("gorvane-data", "gorvane-series", "gorvane-daily"):
            body = raw_script(html, script)
            check.true(f"{name!r}: no <, > or & in {script}", not any(c in body for c in "<>&"))
        try:
            _, series = report_data(html)
        except ValueError as error:
            check.true(f"{name!r}: the data scripts parse", False, str(error))
            continue
        check.equal(f"{name!r}: the path and id read back", (series["files"][0]["path"], series["files"][0]["devIDNO"]),
                    (path, os.path.basename(name)[:os.path.basename(name).rindex("-")]))

    # The clock's zone: times in UTC, and the page told so.
    html = report_run(program, check, "--utc-offset", "--utc-offset=+08:00", day)
    if html is not None:
        data, utc = report_data(html)
        check.equal("--utc-offset: the zone and a time", (utc["timeZone"], data["features"][0]["properties"]["start"]),
                    ("+08:00", "2019-12-25T00:00:00Z"))
        check.equal("--utc-offset: chart and track times 8 hours earlier",
                    (utc["devices"][0]["chart"]["t"][0], utc["devices"][0]["track"]["t"][0]),
                    (device["chart"]["t"][0] - 8 * 3600, device["track"]["t"][0] - 8 * 3600))

    # Devices: the files of one id are one device, taken together in the
    # order given, whatever lies between them.
    folder = os.path.join(work, "devices")
    os.mkdir(folder)
    paths = [program.path(write(folder, name, small_day(lat=lat, day=day)))
             for name, lat, day in (("12345-20191201.dat", 22_000_000, 1), ("12345-20191202.dat", 22_100_000, 2),
                                    ("67890-20191201.dat", 23_000_000, 1))]
    later = program.path(write(work, "12345-20191203.dat", small_day(day=3)))
    broken = program.path(write(work, "12345-20191204.dat", small_day(day=4)[:100]))
    out = os.path.join(work, "devices.html")
    code, _, err = program.run("-f", "html", "-o", program.path(out), program.path(folder), broken, later)
    check.equal("a refused file among others: exit status", code, 1)
    if os.path.exists(out):
        with open(out, encoding="utf-8") as f:
            _, many = report_data(f.read())
        check.equal("devices in the order of their first files, each once; files without the refused one",
                    ([d["devIDNO"] for d in many["devices"]], [f["path"] for f in many["files"]]),
                    (["12345", "67890"], paths[:2] + [later, paths[2]]))
        check.equal("one device's three files are one track", len(many["devices"][0]["track"]["t"]), 180)
        # A fleet's page: its features one to a line, each device's counted;
        # its tracks and charts, written as steps, the same as on a page of
        # the device alone; its distance within the rounding of the devices'.
        with open(out, encoding="utf-8") as f:
            html = f.read()
        data, _ = report_data(html)
        lines = raw_script(html, "gorvane-data").split("\n")
        check.equal("a fleet: a feature to a line", len(lines), len(data["features"]) + 1)
        owners = [f["properties"]["devIDNO"] for f in data["features"]]
        counted = []
        for device in json.loads(raw_script(html, "gorvane-series"))["devices"]:
            counted += [device["devIDNO"]] * device["features"]
        check.equal("a fleet: each device's features counted, in the order of the devices", counted, owners)
        alone = report_run(program, check, "67890 alone", paths[2])
        if alone is not None:
            single = report_data(alone)[1]["devices"][0]
            check.equal("a fleet: a device's track and chart as on its own page",
                        (many["devices"][1]["track"], many["devices"][1]["chart"]), (single["track"], single["chart"]))
        totals = sum(round(float(d["totals"]["driveKm"]) * 1000) for d in many["devices"])
        check.true("a fleet: its distance, rounded once, within the devices' roundings",
                   abs(round(float(many["driveKm"]) * 1000) - totals) <= len(many["devices"]) // 2 + 1,
                   (many["driveKm"], totals))
    else:
        check.true("a refused file among others: the report is written", False, err)

    # A week: the chart reduced to bucket extremes, the track thinned.
    week = []
    for k in range(7 * 8640):
        t = k * 10
        day_, rest = divmod(t, 86400)
        week.append(record(packed_time(2019, 12, 1 + day_, rest // 3600, rest // 60 % 60, rest % 60),
                           speed_fuel(k * 7 % 1200, 5000 - k % 4000), 1_000 * k,
                           114_000_000 + round(2000 * math.sin(k / 50)), 22_500_000 + 3 * k))
    html = report_run(program, check, "a week", program.path(write(work, "12345-20191201.dat", b"".join(week))))
    if html is not None:
        _, series = report_data(html)
        chart, track = series["devices"][0]["chart"], series["devices"][0]["track"]
        check.true("a week: the chart is reduced", 2_000 < len(chart["t"]) < 25_000, len(chart["t"]))
        check.equal("a week: the chart keeps the extremes", (max(chart["speed"]), min(chart["speed"]),
                                                              max(chart["fuel"]), chart["mileage"][-1]),
                    (1199, 0, 5000, 1_000 * (len(week) - 1)))
        check.true("a week: the track is thinned", 1_000 < len(track["t"]) < 50_000, len(track["t"]))
        check.equal("a week: the track ends where the week ends", (track["t"][0], track["t"][-1] - track["t"][0]),
                    (chart["t"][0], 10 * (len(week) - 1)))
    return 0


def epoch(iso):
    """Seconds since 1970 of an ISO time as the report writes it, read as UTC."""
    return calendar.timegm(datetime.fromisoformat(iso.rstrip("Z")).timetuple())


def group_html_usage(program, work, check, _):
    """--tiles takes an http(s) template with {z}, {x} and {y}, --lang zh or
    en; html combines with none of the table options; a usage error writes no
    file."""
    track = program.path(write(work, "12345-20191225.dat", small_day()))
    out = os.path.join(work, "report.html")
    cases = [  # arguments, the start of the complaint
        (["--tiles=ftp://tiles.example/{z}/{x}/{y}.png"], "invalid tile URL"),
        (["--tiles=javascript:alert(1)//{z}/{x}/{y}"], "invalid tile URL"),
        (["--tiles=file:///tiles/{z}/{x}/{y}.png"], "invalid tile URL"),
        (["--tiles=https://tiles.example/{z}/{x}.png"], "invalid tile URL"),
        (["--tiles=https://tiles.example/{z}/{x}/{y}.png?a b"], "invalid tile URL"),
        (["--tiles=https:///{z}/{x}/{y}.png"], "invalid tile URL"),
        (["--tiles="], "invalid tile URL"),
        (["--tiles"], "invalid tile URL"),
        (["--lang=fr"], "invalid language 'fr' (zh or en)"),
        (["--lang=zh-CN"], "invalid language 'zh-CN' (zh or en)"),
        (["--lang="], "invalid language"),
        (["--lang"], "invalid language"),
        (["--summary"], "--summary writes csv or tsv only"),
        (["--bom"], "--bom does not apply to html"),
        (["--no-header"], "--no-header applies to csv and tsv only"),
    ]
    for arguments, complaint in cases:
        code, stdout, err = program.run("-f", "html", "-o", program.path(out), *arguments, track)
        check.equal(f"{arguments}", (code, err[:len("gorvane-export: ") + len(complaint)], stdout),
                    (2, "gorvane-export: " + complaint, b""))
        check.true(f"{arguments}: no file written", not os.path.exists(out))
    code, _, err = program.run("-f", "geojson", "--tiles=https://tiles.example/{z}/{x}/{y}.png", track)
    check.equal("--tiles with geojson", (code, err.startswith("gorvane-export: --tiles applies to html only")),
                (2, True))
    for fmt in ("csv", "geojson"):
        code, _, err = program.run("-f", fmt, "--lang=zh", track)
        check.equal(f"--lang with {fmt}", (code, err.startswith("gorvane-export: --lang applies to html only")),
                    (2, True))
    for arguments, lang, html_lang in (([], None, "en"), (["--lang=zh"], "zh", "zh-CN"), (["--lang", "en"], "en", "en")):
        html = report_run(program, check, f"the page's language {arguments}", *arguments, track)
        if html is not None:
            check.equal(f"{arguments}: the language reaches the page", report_data(html)[1]["lang"], lang)
            check.equal(f"{arguments}: <html lang>", re.search(r'<html lang="([^"]*)">', html).group(1), html_lang)
    html = report_run(program, check, "a tile server of one's own", "--tiles=http://tiles.example:8080/{z}/{y}/{x}",
                      track)
    if html is not None:
        check.equal("the tile server reaches the page", report_data(html)[1]["tiles"],
                    "http://tiles.example:8080/{z}/{y}/{x}")
    html = report_run(program, check, "the default tiles", track)
    if html is not None:
        check.equal("OpenStreetMap's tiles by default", report_data(html)[1]["tiles"],
                    "https://tile.openstreetmap.org/{z}/{x}/{y}.png")
        check.equal("the page is head, data, tail", (html.startswith("<!doctype html>") or html.startswith("<!DOCTYPE"),
                                                     html.rstrip().endswith("</html>")), (True, True))


def group_html_browser(program, work, check, _):
    """Reports that the real program wrote, opened in headless Chromium by the
    page's own browser checks (tests/report/report_test.js): the example
    van's days, a hostile file name with UTC times, and a week whose track
    and charts were thinned; and the examples' folder as a fleet's page
    (tests/report/fleet_test.js), its days those of --daily."""
    top = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    node = shutil.which("node")
    if program.windows or node is None:
        print("html-browser: natively, with node, only")
        return SKIPPED
    examples = os.path.join(work, "examples")
    subprocess.run([sys.executable, os.path.join(top, "scripts", "make-examples.py"), examples], check=True,
                   stdout=subprocess.DEVNULL)
    pages = []

    def report(name, *args, status=0):
        out = os.path.join(work, name)
        code, _, err = program.run("-f", "html", "-o", out, *args)
        check.equal(f"{name}: exit status", code, status)
        check.true(f"{name}: written", os.path.exists(out), err)
        pages.append(out)

    # The examples' folder holds several devices: a fleet's page, checked
    # apart below; the van's two days are one vehicle's page.
    report("van.html", os.path.join(examples, "24680-20191226.dat"), os.path.join(examples, "24680-20191227.dat"))
    hostile = write(work, "<b>&amp;\u2215'\"x-20191225.dat", report_day())
    report("hostile.html", "--utc-offset=-05:30", hostile)
    week = b"".join(record(packed_time(2019, 12, 1 + k * 10 // 86400, k * 10 % 86400 // 3600,
                                       k * 10 % 3600 // 60, k * 10 % 60),
                           speed_fuel(k * 7 % 1200, 5000 - k % 4000), 1_000 * k,
                           114_000_000 + round(2000 * math.sin(k / 50)), 22_500_000 + 3 * k)
                    for k in range(7 * 8640))
    report("week.html", write(work, "12345-20191201.dat", week))
    done = subprocess.run([node, os.path.join(top, "tests", "report", "report_test.js"),
                           "--screenshot", os.path.join(work, "shot.png")] + pages, cwd=top,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=500)
    text = done.stdout.decode("utf-8", "replace")
    if done.returncode == SKIPPED:
        print(text[-400:])
        return SKIPPED
    failures = [line for line in text.splitlines() if line.lstrip().startswith("not ok")]
    check.equal("the page's browser checks on reports of the real program", (done.returncode, failures), (0, []))
    if done.returncode != 0:
        print(text[-3000:])

    # Fleets: the examples' folder, and it again with its times in UTC; each
    # page's days must be the rows of --daily on the same files.
    fleets = []
    for name, args, status in (("examples.html", [examples], 1), ("examples-utc.html", ["--utc-offset=+08:00", examples], 1)):
        pages.clear()
        report(name, *args, status=status)
        daily = os.path.join(work, name + ".daily.csv")
        code, out, _ = program.run("--daily", "-o", daily, examples)
        check.equal(f"{name}: --daily exit status", code, 1)
        fleets.append(pages[0] + "=" + daily)
    # Two vans with a short drive and a stand a day for 260 days: more files
    # than a table shows at once, so that the table of files is finished
    # after the page is ready.
    many = os.path.join(work, "many-days")
    os.mkdir(many)
    for van, lat in (("13579", 22_400_000), ("24680", 22_600_000)):
        for k in range(260):
            day = datetime(2019, 1, 1) + timedelta(days=k)
            write(many, f"{van}-{day:%Y%m%d}.dat", b"".join(
                record(packed_time(day.year, day.month, day.day, 8, i // 6, i % 6 * 10),
                       speed_fuel(300 + i if i < 40 else 0, 4000 - min(i, 40) // 4), 1_000_000 + 100 * (k * 40 + min(i, 40)),
                       114_000_000 + 700 * min(i, 40) + 50_000 * (k % 8), lat + 500 * min(i, 40) + 40_000 * (k // 8))
                for i in range(60)))
    pages.clear()
    report("many-days.html", many)
    code, _, _ = program.run("--daily", "-o", os.path.join(work, "many-days.daily.csv"), many)
    check.equal("many-days.html: --daily exit status", code, 0)
    fleets.append(pages[0] + "=" + os.path.join(work, "many-days.daily.csv"))
    done = subprocess.run([node, os.path.join(top, "tests", "report", "fleet_test.js")] + fleets, cwd=top,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=500)
    text = done.stdout.decode("utf-8", "replace")
    failures = [line for line in text.splitlines() if line.lstrip().startswith("not ok")]
    check.equal("the fleet's browser checks on reports of the real program", (done.returncode, failures), (0, []))
    if done.returncode != 0:
        print(text[-3000:])
    return 0


def group_drop(program, work, check, options):
    """The release's report script, as Explorer starts it when files are
    dropped onto it: the report of every path, next to the first, whatever
    the names hold; a name that Windows cut short at an & makes no report and
    runs nothing."""
    if not program.windows or not options.drop_helper:
        print("drop: a Windows build only, with the Explorer stand-in (explorer_drop)")
        return SKIPPED
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows", "Gorvane report.cmd")
    # The zip unpacked into a folder whose name holds what cmd treats specially.
    app = os.path.join(work, "app & co (1) ^!")
    os.makedirs(app)
    shutil.copy(script, app)
    shutil.copy(program.exe, app)
    script_path = program.join(program.path(app), "Gorvane report.cmd")
    tracks = os.path.join(work, "tracks")
    more = os.path.join(tracks, "more & more (3)")
    os.makedirs(more)
    # Wine's cmd, unlike Windows', expands % again within an argument's value:
    # no % in these names.
    first = write(tracks, "Tom & Jerry ^x! (2)-20191225.dat", small_day())
    chinese = write(tracks, "车辆-0001.dat", small_day(lat=23_129_110))
    inner = write(more, "67890-20191225.dat", small_day(lng=113_264_385))

    def drop(*paths):
        command = [program.runner, options.drop_helper, script_path] + [program.path(p) for p in paths]
        done = subprocess.run(command, cwd=tracks, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=300)
        return done.returncode, done.stdout.decode("gbk", "replace")

    status, said = drop(first, chinese, more)
    check.equal("a drop of two files and a folder: exit status", status, 0)
    report = os.path.join(tracks, "Tom & Jerry ^x! (2)-20191225.html")
    check.true("the report is next to the first file, named like it", os.path.exists(report), said)
    if os.path.exists(report):
        with open(report, encoding="utf-8") as f:
            _, series = report_data(f.read())
        check.equal("the report holds every file dropped, in the order dropped",
                    [f["path"] for f in series["files"]],
                    [program.path(first), program.path(chinese), program.join(program.path(more),
                                                                           "67890-20191225.dat")])

    # Explorer quotes only names with a space: a&pwned.cmd reaches cmd as
    # two commands. The rest must not run, and no partial report be made.
    write(tracks, "pwned.cmd", b"@echo off\r\necho ran> pwned.txt\r\n")
    cut = write(tracks, "a&pwned.cmd", b"")
    good = write(tracks, "12345-20191225.dat", small_day())
    status, said = drop(good, cut)
    check.equal("a name cut at an &: exit status", status, 1)
    check.true("a name cut at an &: the rest of the name is not run",
               not os.path.exists(os.path.join(tracks, "pwned.txt")), said)
    check.true("a name cut at an &: no report", not os.path.exists(os.path.join(tracks, "12345-20191225.html")),
               said)
    check.true("a name cut at an &: it says which path it could not find", "Not found" in said, said)

    # Started the plain way, from a command line in the script's folder.
    os.remove(os.path.join(tracks, "a&pwned.cmd"))
    done = subprocess.run([program.runner, "cmd", "/c", "Gorvane report.cmd", program.path(good)], cwd=app,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    check.equal("cmd /c with one file: exit status", done.returncode, 0)
    check.true("cmd /c with one file: the report is written",
               os.path.exists(os.path.join(tracks, "12345-20191225.html")), done.stdout.decode("gbk", "replace"))

    before = sorted(os.listdir(tracks))
    status, _ = drop()
    check.equal("started with nothing dropped: exit status", status, 2)
    check.equal("started with nothing dropped: nothing written", sorted(os.listdir(tracks)), before)
    return 0



# --- Days ------------------------------------------------------------------

DAILY_HEADER = ("devIDNO,date,firstDatetime,lastDatetime,records,driveKm,mileageKm,maxSpeed,movingSeconds,"
                "stoppedSeconds,trips,fuelUsed,fills,fuelFilled,drains,fuelDrained")
DEGREES_KM = math.pi / 180 * 6371.0088   # along a meridian


def group_daily(program, work, check, _):
    """--daily on two vehicles in one folder, worked by hand: a day with a fill
    (and a record without a fix, one going back in time), and a night parked
    across midnight over two files with a drain; the days sum to the trips."""
    given, (fill, night, morning) = journey_files(program, work)
    code, out, err = program.run("--daily", given)
    check.equal("status", (code, err), (0, ""))
    check.equal("the days", rows_of(out), [DAILY_HEADER.split(",")] + [
        # Two trips of 0.06 degrees, 60 legs of 222 m on the odometer (the
        # record without a fix and the one back in time read 0: not the last).
        ["501", "2019-12-25", "2019-12-25 08:00:00", "2019-12-25 08:25:00", "153", f"{0.12 * DEGREES_KM:.3f}",
         "13.320", "80.0", "600", "900", "2", "6.00", "1", "33.00", "0", "0.00"],
        # The stop from 23:55 to 00:30 splits at midnight: 300 s and 1,800 s.
        ["502", "2019-12-25", "2019-12-25 23:50:00", "2019-12-25 23:59:50", "60", f"{0.06 * DEGREES_KM:.3f}",
         "6.660", "80.0", "300", "300", "1", "0.00", "0", "0.00", "0", "0.00"],
        ["502", "2019-12-26", "2019-12-26 00:00:00", "2019-12-26 00:35:00", "211", f"{0.06 * DEGREES_KM:.3f}",
         "6.660", "80.0", "300", "1800", "1", "0.00", "0", "0.00", "1", "10.00"],
        [""]])
    code, out, err = program.run("--daily", "-f", "tsv", "--no-header", "--stop-minutes=40", morning)
    check.equal("TSV, one file, another rule: no stop, one trip", (code, rows_of(out, "\t")), (0, [
        ["502", "2019-12-26", "2019-12-26 00:00:00", "2019-12-26 00:35:00", "211", f"{0.06 * DEGREES_KM:.3f}",
         "6.660", "80.0", "2100", "0", "1", "10.00", "0", "0.00", "0", "0.00"], [""]]))

    # A day parked with jitter, all day: no km, no trip, moving 0.
    van = Drive(0, 0, 22_000_000, 4000)
    for k in range(8640):
        van.lat = 22_000_000 + (k * 7919 % 61) - 30   # up to 3.3 m either way
        van.clock = k * 10
        van.write()
    van.records = van.records[:8640]
    code, out, err = program.run("--daily", "--no-header", program.path(write(work, "600-20191225.dat", van.data())))
    check.equal("a day parked with jitter", (code, rows_of(out)[:-1]), (0, [
        ["600", "2019-12-25", "2019-12-25 00:00:00", "2019-12-25 23:59:50", "8640", "0.000", "0.000", "0.0", "0",
         "86390", "0", "0.00", "0", "0.00", "0", "0.00"]]))
    code, out, err = program.run("--summary", "--no-header", program.path(os.path.join(work, "600-20191225.dat")))
    cells = rows_of(out)[0]
    check.true("its jitter is in gpsKm, not in driveKm", float(cells[5]) > 1 and cells[6] == "0.000", cells[5:7])

    for arguments, message in [(["--daily", "--trips"], "--daily does not combine with --summary, --trips or --fuel"),
                               (["--summary", "--daily"], "--daily does not combine with --summary, --trips or --fuel"),
                               (["--daily", "-f", "geojson"], "--daily writes csv or tsv only"),
                               (["--threads=0"], "invalid value '0' for --threads"),
                               (["--threads=x"], "invalid value 'x' for --threads"),
                               (["--threads", "257"], "invalid value '257' for --threads")]:
        code, out, err = program.run(*arguments, fill)
        check.equal(f"{arguments}", (code, out, err.split("\n")[0][:len("gorvane-export: " + message)]),
                    (2, b"", "gorvane-export: " + message))


def random_fleet(folder, seed, devices=4, days=3):
    """Vans with random drives, stops, gaps, fills and drains, a file a day;
    a refused file and a folder note among them. Returns the folders."""
    import random
    rnd = random.Random(seed)
    for d in range(devices):
        van = Drive(0, rnd.randrange(0, 600), 22_000_000 + d * 100_000, 5000, mileage=rnd.randrange(10**6, 10**7))
        van.clock = rnd.randrange(0, 3600) // 10 * 10
        files = []
        for day in range(days):
            while van.clock < (day + 1) * 86400 - 3600:
                what = rnd.random()
                if what < 0.4:
                    van.drive(rnd.randrange(1, 120) * 10, burn=rnd.choice([0, 1, 2]) if van.fuel > 300 else 0)
                elif what < 0.8:
                    levels = []
                    if rnd.random() < 0.15:
                        step = rnd.choice([-1, 1]) * rnd.randrange(100, 600)
                        levels = [max(0, van.fuel + step * (k + 1)) for k in range(6)]
                    van.park(rnd.randrange(6, 400) * 10, levels)
                else:
                    van.clock += rnd.randrange(60, 30000)   # asleep, perhaps past midnight
                    van.write()
            files.append(van.records)
            van.records = []
        for day, records in enumerate(files):
            if records:
                write(folder, f"{700 + d}-201912{25 + day:02d}.dat", b"".join(records))
        # Refused files among the van's own, in name order: one of another
        # device id (an empty file), one of the van's (not whole records).
        if rnd.random() < 0.75:
            write(folder, f"{700 + d}-20191225x-.dat", b"")
        if rnd.random() < 0.75:
            write(folder, f"{700 + d}-20191226y.dat", b"\0" * 100)
    write(folder, f"{700 + devices}-broken.dat", b"\0" * 100)


def group_threads(program, work, check, _):
    """Random fleets: every mode gives the same bytes (standard error and exit
    status too) on 1, 2 and 5 threads; per vehicle the days sum to the trips
    and fuel tables, and the summary's driveKm to the trips' km. (One fleet
    under Wine, where every start of the program costs a second.)"""
    for seed in range(1 if program.windows else 3):
        folder = os.path.join(work, f"fleet{seed}")
        os.mkdir(folder)
        random_fleet(folder, seed)
        empty = os.path.join(work, f"empty{seed}")
        os.mkdir(empty)
        given = program.path(folder)
        paths = [given, program.path(empty), program.join(given, "701-20191226.dat")]
        for mode in (["--daily"], ["--trips"], ["--fuel"], ["--summary"], [], ["-f", "tsv", "--bom"],
                     ["--daily", "-f", "tsv", "--salvage"], ["--trips", "-f", "geojson"], ["-f", "gpx"],
                     ["--summary", "-f", "tsv", "--salvage"], ["--trips", "-f", "tsv"], ["--fuel", "-f", "geojson"],
                     ["-f", "html"]):
            runs = [program.run(f"--threads={n}", *mode, *paths) for n in (1, 2, 5)]
            check.equal(f"fleet {seed} {mode}: the same on 1, 2 and 5 threads", runs[1:], [runs[0]] * 2)
            check.true(f"fleet {seed} {mode}: the refused file is named", "broken.dat" in runs[0][2], runs[0][2])

        def table(*args):
            _, out, _ = program.run(*args, given)
            lines = out.decode("utf-8").split("\r\n")
            head = lines[0].split(",")
            return [dict(zip(head, line.split(","))) for line in lines[1:] if line]
        days, items, fuel, summary = table("--daily"), table("--trips"), table("--fuel"), table("--summary")
        html = program.run("-f", "html", given)[1].decode("utf-8")   # its refusals are the tables'
        page_features, series = report_data(html) if html else ([], {"devices": []})
        page_features = page_features["features"] if page_features else []
        check.equal(f"fleet {seed}: the page's vehicles, once each, as the days'",
                    [d["devIDNO"] for d in series["devices"]], sorted({d["devIDNO"] for d in days}, key=int))
        if html:
            page_days = json.loads(raw_script(html, "gorvane-daily"), parse_float=str, parse_int=str)
            check.equal(f"fleet {seed}: the page's days are --daily's",
                        [{key: "" if value is None else value for key, value in row.items()} for row in page_days],
                        days)
        cents = lambda text: round(float(text or 0) * 100)
        for device in sorted({row["devIDNO"] for row in items}):
            mine = [d for d in days if d["devIDNO"] == device]
            trips = [t for t in items if t["devIDNO"] == device and t["kind"] == "trip"]
            stops = [t for t in items if t["devIDNO"] == device and t["kind"] == "stop"]
            events = [f for f in fuel if f["devIDNO"] == device]
            got = {
                "trips": sum(int(d["trips"]) for d in mine),
                "fuelUsed": sum(cents(d["fuelUsed"]) for d in mine),
                "moving": sum(int(d["movingSeconds"]) for d in mine),
                "stopped": sum(int(d["stoppedSeconds"]) for d in mine),
                "fills": (sum(int(d["fills"]) for d in mine), sum(cents(d["fuelFilled"]) for d in mine)),
                "drains": (sum(int(d["drains"]) for d in mine), sum(cents(d["fuelDrained"]) for d in mine)),
            }
            expected = {
                "trips": len(trips),
                "fuelUsed": sum(cents(t["fuelUsed"]) for t in trips),
                "moving": sum(int(t["seconds"]) for t in trips),
                "stopped": sum(int(t["seconds"]) for t in stops),
                "fills": (sum(1 for f in events if f["kind"] == "fill"),
                          sum(cents(f["change"]) for f in events if f["kind"] == "fill")),
                "drains": (sum(1 for f in events if f["kind"] == "drain"),
                           -sum(cents(f["change"]) for f in events if f["kind"] == "drain")),
            }
            check.equal(f"fleet {seed} device {device}: the days sum to the tables", got, expected)
            page_items = [(f["properties"]["kind"], f["properties"]["start"]) for f in page_features
                          if f["properties"]["devIDNO"] == device]
            table_items = [(t["kind"], t["start"]) for t in items + fuel if t["devIDNO"] == device]
            check.equal(f"fleet {seed} device {device}: the page's items are the tables'",
                        sorted(page_items), sorted((kind, start.replace(" ", "T")) for kind, start in table_items))
            # Kilometres are rounded to the metre row by row.
            day_km = sum(float(d["driveKm"]) for d in mine)
            trip_km = sum(float(t["gpsKm"]) for t in trips)
            summary_km = sum(float(r["driveKm"]) for r in summary if r["devIDNO"] == device)
            slack = 0.0005 * (len(mine) + len(trips)) + 1e-9
            check.true(f"fleet {seed} device {device}: days' km {day_km:.3f} = trips' {trip_km:.3f}",
                       abs(day_km - trip_km) <= slack)
            check.true(f"fleet {seed} device {device}: summary's km {summary_km:.3f} = trips' {trip_km:.3f}",
                       abs(summary_km - trip_km) <= 0.0005 * (len(summary) + len(trips)) + 1e-9)
            for d in mine:
                check.true(f"fleet {seed} {device} {d['date']}: at most a day's seconds",
                           int(d["movingSeconds"]) + int(d["stoppedSeconds"]) <= 86400)

    # Files of several blocks, whose rows are made a part of a block at a
    # time; in the second the device id is long enough that a part's rows
    # pass the buffer they are made in.
    big = os.path.join(work, "big")
    os.mkdir(big)
    records = b"".join(record(packed_time(2019, 12, 25, i // 3600 % 24, i // 60 % 60, i % 60),
                              speed_fuel(i % 1200, 4000 + i % 90), 100_000 + i, 114_000_000 + 7 * i, 22_000_000 - 3 * i,
                              i % 7) for i in range(40_000))
    write(big, "12345-20191225.dat", records)
    write(big, "D" * 120 + "-20191226.dat", records[:72 * 20_000])
    for mode in ([], ["-f", "tsv", "--no-header"], ["--bom"]):
        runs = [program.run(f"--threads={n}", *mode, program.path(big)) for n in (1, 2, 5)]
        lines = runs[0][1].count(b"\n")
        runs = [(status, hashlib.sha256(out).hexdigest(), err) for status, out, err in runs]
        check.equal(f"large files {mode}: the same on 1, 2 and 5 threads", runs[1:], [runs[0]] * 2)
        check.equal(f"large files {mode}: every row", lines, 60_000 + ("--no-header" not in mode))


def winding_fleet(folder, seed, devices=5, records=26_000):
    """Vans that wander a random walk, a record every 10 s over three days,
    long enough that a fleet's page thins their tracks and charts; a device
    whose only file is refused comes first, so that it holds no series."""
    import random
    rnd = random.Random(seed)
    write(folder, "600-20191225.dat", b"\0" * 100)
    for d in range(devices):
        lat, lng, fuel, mileage = 22_000_000 + d * 50_000, 114_000_000, 6000, 1_000_000
        for day in range(3):
            out = []
            for i in range(records // 3):
                t = i * 10
                moving = (i // 90) % 3 != 0
                if moving:
                    lat += rnd.randrange(-900, 1500)
                    lng += rnd.randrange(-1500, 1500)
                    mileage += 150
                    fuel -= rnd.choice([0, 1])
                elif rnd.random() < 0.01:
                    fuel += rnd.choice([-1, 1]) * 800
                out.append(record(packed_time(2019, 12, 25 + day, t // 3600 % 24, t // 60 % 60, t % 60),
                                  speed_fuel(rnd.randrange(0, 900) if moving else 0, max(fuel, 1)), mileage, lng, lat))
            write(folder, f"{601 + d}-201912{25 + day}.dat", b"".join(out))


def group_page_threads(program, work, check, _):
    """The page of a fleet is worked out a device at a time on the threads:
    the same bytes on 1, 2 and 5 threads, for fleets whose tracks and charts
    the page thins, with and without a device that holds no series, with
    places and a speed limit, and on the example fleet."""
    top = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    folder = os.path.join(work, "winding")
    os.mkdir(folder)
    winding_fleet(folder, 3)
    places = program.path(write(work, "places.csv", b"name,lat,lng,radius,speedLimit\n"
                                b"a,22.01,114.0,3000,40\nb,22.2,114.01,5000,\n"))
    given = program.path(folder)
    cases = [("winding fleet", [given]),
             ("winding fleet, the refused device last", [program.join(given, f"60{d}-201912{25 + day}.dat")
                                                         for d in range(1, 6) for day in range(3)]
              + [program.join(given, "600-20191225.dat")]),
             ("two winding vans", [program.join(given, f"60{d}-201912{25 + day}.dat")
                                   for d in (2, 1) for day in range(3)])]
    example = os.path.join(work, "example")
    subprocess.run([sys.executable, os.path.join(top, "scripts", "make-fleet.py"), example], check=True,
                   stdout=subprocess.DEVNULL)
    cases.append(("the example fleet", [program.path(example)]))
    for what, paths in cases:
        for mode in (["-f", "html"], ["-f", "html", "--lang=zh", f"--places={places}", "--speed-limit=50"]):
            runs = [program.run(f"--threads={n}", *mode, *paths) for n in (1, 2, 5)]
            page = runs[0][1].decode("utf-8")
            runs = [(status, hashlib.sha256(out).hexdigest(), err) for status, out, err in runs]
            check.equal(f"{what} {mode[2:]}: the same page on 1, 2 and 5 threads", runs[1:], [runs[0]] * 2)
            features, series = report_data(page)
            devices = len(series["devices"])
            check.true(f"{what}: vehicles", devices >= 2, devices)
            most = max(250, 60_000 // devices)
            check.true(f"{what}: each track within the page's share",
                       all(0 < len(d["track"]["t"]) <= most for d in series["devices"]),
                       [len(d["track"]["t"]) for d in series["devices"]])
            check.equal(f"{what}: every vehicle's features, in order",
                        sum(d["features"] for d in series["devices"]), len(features["features"]))


def group_part_memory(program, work, check, _):
    """A device written on the threads puts its output aside in bounded
    memory, however much it writes: a parked vehicle whose fuel reading swings
    (a fill or a drain every three records) peaks on two threads about where
    it peaks on one."""
    if program.windows or not os.path.exists("/usr/bin/time"):
        print("part-memory: natively, with GNU time, only")
        return SKIPPED
    count = 600_000
    start = datetime(2019, 12, 1)
    times = (start + timedelta(seconds=10 * k) for k in range(count))
    swing = b"".join(record(packed_time(t.year, t.month, t.day, t.hour, t.minute, t.second),
                            speed_fuel(0, 4000 if k // 3 % 2 == 0 else 6000), 1_000_000, 114_057_865, 22_543_123)
                     for k, t in enumerate(times))
    path = write(work, "4-20191201.dat", swing)
    del swing
    timing = os.path.join(work, "time")
    for mode in (["--fuel"], ["-f", "html"], ["--trips"]):
        peaks = []
        for threads in (1, 2):
            # GNU time: the peak of the program alone.
            done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", timing, program.exe, f"--threads={threads}",
                                   *mode, path], stdout=subprocess.DEVNULL)
            with open(timing) as f:
                peaks.append(int(f.read().split()[-1]) // 1024)
            check.equal(f"{mode} on {threads} threads: exit status", done.returncode, 0)
        check.true(f"{mode}: peak MiB on 1 and 2 threads {peaks}: within 8 MiB", peaks[1] <= peaks[0] + 8, peaks)


def parked(day, first_minute, minutes):
    """Device 7 parked at one place, a record a minute of 2019-12-DAY."""
    return b"".join(record(packed_time(2019, 12, day, m // 60, m % 60, 0), speed_fuel(0, 5000), 1_000_000,
                           114_057_865, 22_543_123) for m in range(first_minute, first_minute + minutes))


def group_devices(program, work, check, _):
    """Each device's files are taken together, in the order given, whatever
    lies between them: a refused file between two files of a device breaks no
    journey on any number of threads, and a vehicle given twice is one
    vehicle in the journeys' tables and the page; the records keep the order
    given."""
    folder = os.path.join(work, "one")
    os.mkdir(folder)
    write(folder, "7-20191201.dat", parked(1, 22 * 60, 120))
    write(folder, "7-20191201x-.dat", b"")   # refused, of device "7-20191201x"
    write(folder, "7-20191202.dat", parked(2, 0, 60))
    given = program.path(folder)
    refused = program.join(given, "7-20191201x-.dat")
    stop = [program.join(given, "7-20191201.dat"), "7", "stop", "2019-12-01 22:00:00", "2019-12-02 00:59:00", "10740"]
    for mode, expected in [(["--trips"], [stop]),
                           (["--daily"], [["7", "2019-12-01", "2019-12-01 22:00:00", "2019-12-01 23:59:00", "120"],
                                          ["7", "2019-12-02", "2019-12-02 00:00:00", "2019-12-02 00:59:00", "60"]]),
                           (["--summary"], [[program.join(given, "7-20191201.dat"), "7", "120"],
                                            [program.join(given, "7-20191202.dat"), "7", "60"]]),
                           (["--fuel"], [])]:
        runs = [program.run(f"--threads={n}", "--no-header", *mode, given) for n in (1, 2, 5)]
        check.equal(f"a refused file between: {mode} the same on 1, 2 and 5 threads", runs[1:], [runs[0]] * 2)
        code, out, err = runs[0]
        rows = [row[:len(expected[0])] if expected else row for row in rows_of(out)[:-1]]
        check.equal(f"a refused file between: {mode}", (code, rows, err.count(refused)), (1, expected, 1))
    code, out, _ = program.run("--summary", "--no-header", given)
    check.equal("one stop across the refused file and midnight: stoppedSeconds in the first file",
                [row[19] for row in rows_of(out)[:-1]], ["10740", "0"])
    html = program.run("-f", "html", given)[1].decode("utf-8")
    data, _ = report_data(html)
    check.equal("the page: the same one stop", [(f["properties"]["kind"], f["properties"]["seconds"])
                                               for f in data["features"]], [("stop", 10740)])

    # Vehicle 7 given twice, around vehicle 8; then 7's files in two folders.
    a, b, c = (os.path.join(work, name) for name in "abc")
    for name in (a, b, c):
        os.mkdir(name)
    a7 = program.path(write(a, "7-a.dat", parked(1, 22 * 60, 120)))
    b8 = program.path(write(b, "8-b.dat", small_day(day=1)))
    c7 = program.path(write(c, "7-c.dat", parked(2, 0, 60)))
    for paths in ([a7, b8, a7], [program.path(a), b8, a7], [a7, b8, c7], [program.path(a), b8, program.path(c)]):
        what = f"vehicle 7 around 8 {[os.path.basename(p) for p in paths]}"
        twice = paths[-1] == a7
        code, out, err = program.run("--daily", "--no-header", *paths)
        check.equal(f"{what}: one --daily row per device and day, 7 first", (code, err, [row[:5] for row in rows_of(out)[:-1]]),
                    (0, "", [["7", "2019-12-01", "2019-12-01 22:00:00", "2019-12-01 23:59:00", "120"]] +
                     ([] if twice else [["7", "2019-12-02", "2019-12-02 00:00:00", "2019-12-02 00:59:00", "60"]]) +
                     [["8", "2019-12-01", "2019-12-01 08:00:00", "2019-12-01 08:09:50", "60"]]))
        for mode in (["--daily"], ["--trips"], ["--summary"], ["--fuel"]):
            runs = [program.run(f"--threads={n}", *mode, *paths) for n in (1, 2, 5)]
            check.equal(f"{what}: {mode} the same on 1, 2 and 5 threads", runs[1:], [runs[0]] * 2)
        code, out, _ = program.run("--summary", "--no-header", *paths)
        check.equal(f"{what}: --summary, a row per file, by device", [row[:3] for row in rows_of(out)[:-1]],
                    [[a7, "7", "120"]] + ([] if twice else [[program.join(program.path(c), "7-c.dat"), "7", "60"]
                                                           if paths[-1] != c7 else [c7, "7", "60"]]) + [[b8, "8", "60"]])
        code, out, _ = program.run("--trips", "--no-header", *paths)
        check.equal(f"{what}: --trips, 7's stop joined across 8", [row[1:6] for row in rows_of(out)[:-1]
                                                                    if row[2] == "stop"],
                    [["7", "stop", "2019-12-01 22:00:00", "2019-12-01 23:59:00" if twice else "2019-12-02 00:59:00",
                      "7140" if twice else "10740"]])
        data, series = report_data(program.run("-f", "html", *paths)[1].decode("utf-8"))
        check.equal(f"{what}: the page's vehicles, once each", [d["devIDNO"] for d in series["devices"]], ["7", "8"])
        code, out, _ = program.run("--no-header", *paths)
        check.equal(f"{what}: the records in the order given", [row[1] for row in rows_of(out)[:-1]],
                    ["7"] * 120 + ["8"] * 60 + ["7"] * (120 if twice else 60))


# --- Places: visits and speeding ---------------------------------------------

VISITS_HEADER = "path,devIDNO,place,arrive,leave,seconds,stoppedSeconds"
SPEEDING_HEADER = "path,devIDNO,start,end,seconds,limit,maxSpeed,avgSpeed,gpsKm,maxLat,maxLng"
CUSTOMER = "仓库, 南门"
PLACES_CSV = ("\ufeffname,lat,lng,radius,speedLimit\r\n"
              f'"{CUSTOMER}",22.56,114,300,20\r\n').encode("utf-8")
PLACES_GEOJSON = json.dumps({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"name": CUSTOMER, "radius": 300, "speedLimit": 20},
     "geometry": {"type": "Point", "coordinates": [114, 22.56]}},
    # A yard with a building in it that is not part of it; 60 km/h inside.
    {"type": "Feature", "properties": {"name": "yard", "speedLimit": 60},
     "geometry": {"type": "Polygon", "coordinates": [
         [[113.99, 22.5795], [114.01, 22.5795], [114.01, 22.6405], [113.99, 22.6405], [113.99, 22.5795]],
         [[113.995, 22.5995], [114.005, 22.5995], [114.005, 22.6205], [113.995, 22.6205], [113.995, 22.5995]]]}},
]}, ensure_ascii=False).encode("utf-8")


def places_files(program, work):
    """Device 601 drives north at 80 km/h from 08:00, is parked 40 minutes at
    the customer's (22.56) and drives on through the yard and into the
    building at 08:45; device 602 is parked at the customer's from 23:50 to
    00:10 the next day, a file each day. Returns the folder and the places
    files as given."""
    folder = os.path.join(work, "places-fleet")
    os.mkdir(folder)
    van = Drive(8, 0, 22_500_000, 5000)
    van.drive(300)
    van.park(2400)
    van.drive(300)
    write(folder, "601-20191225.dat", van.data())
    van = Drive(23, 50, 22_560_000, 5000)
    van.park(590)
    write(folder, "602-20191225.dat", van.data())
    van.records = []
    van.park(600)
    van.drive(100)
    write(folder, "602-20191226.dat", van.data())
    return (program.path(folder), program.path(write(work, "places.csv", PLACES_CSV)),
            program.path(write(work, "places.geojson", PLACES_GEOJSON)))


def csv_rows(out, separator=","):
    """The rows of CSV as a reader of CSV takes them (quoted cells whole), or of TSV with its escapes
    (\\, \t, \n, \r) undone."""
    import csv
    import io
    text = out.decode("utf-8-sig")
    if separator == "\t":
        import re
        escapes = {"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}
        unescape = lambda cell: re.sub(r"\\(.)", lambda m: escapes.get(m.group(1), m.group(1)), cell)
        return [[unescape(c) for c in line.split("\t")] for line in text.split("\n") if line]
    return list(csv.reader(io.StringIO(text, newline=""), delimiter=separator))


def group_places(program, work, check, _):
    """--visits and --speeding worked out by hand: a visit with its stopped time, an area with a hole, a visit
    across midnight and two files; stretches under a place's own limit; GeoJSON read back by GDAL."""
    folder, csv_places, geojson_places = places_files(program, work)
    day1, day25, day26 = (program.join(folder, name) for name in
                          ("601-20191225.dat", "602-20191225.dat", "602-20191226.dat"))
    customer = [day1, "601", CUSTOMER, "2019-12-25 08:04:50", "2019-12-25 08:45:10", "2420", "2400"]
    yard = [day1, "601", "yard", "2019-12-25 08:46:40", "2019-12-25 08:48:10", "90", "0"]
    night = [day25, "602", CUSTOMER, "2019-12-25 23:50:10", "2019-12-26 00:10:00", "1190", "1180"]
    code, out, err = program.run("--visits", f"--places={csv_places}", folder)
    check.equal("visits of the CSV's circle", (code, err, out.decode("utf-8").split("\r\n")[0], csv_rows(out)[1:]),
                (0, "", VISITS_HEADER, [customer, night]))
    code, out, err = program.run("--visits", "--places", geojson_places, "-f", "tsv", folder)
    check.equal("visits of the GeoJSON's circle and area", (code, err, csv_rows(out, "\t")[1:]),
                (0, "", [customer, yard, night]))
    code, out, err = program.run("--visits", "--visit-minutes=2", f"--places={geojson_places}", "--no-header", folder)
    check.equal("shorter visits left out", (code, csv_rows(out)), (0, [customer, night]))

    code, out, err = program.run("--speeding", "--speed-limit=90", f"--places={geojson_places}", folder)
    rows = rows_of(out)[1:-1]
    # At the customer's the last record of the drive in is at 80 under 20;
    # in the yard 80 under 60, and none in its building.
    check.equal("speeding only under the places' own limits",
                (code, err, [r[:8] + r[9:] for r in rows]),
                (0, "", [[day1, "601", "2019-12-25 08:04:50", "2019-12-25 08:05:00", "10", "20.0", "80.0", "80.0",
                          "22.558000", "114.000000"],
                         [day1, "601", "2019-12-25 08:46:40", "2019-12-25 08:48:10", "90", "60.0", "80.0", "80.0",
                          "22.580000", "114.000000"]]))
    check.true("the stretches' km along their records", len(rows) == 2 and rows[0][8] == "0.222" and
               abs(float(rows[1][8]) - 9 * 0.2224) < 0.001, rows)
    code, out, err = program.run("--speeding", "--speed-limit=70", "--speeding-seconds=90", folder)
    stretches = [["2019-12-25 08:00:10", "2019-12-25 08:05:00", "290", "70.0"],
                 ["2019-12-25 08:45:10", "2019-12-25 08:50:00", "290", "70.0"],
                 ["2019-12-26 00:10:00", "2019-12-26 00:11:30", "90", "70.0"]]
    check.equal("stretches above 70 of 90 s or more", (code, [r[2:6] for r in rows_of(out)[1:-1]]), (0, stretches))
    code, out, err = program.run("--speeding", "--speed-limit=70", "--speeding-seconds=91", folder)
    check.equal("and of 91 s or more", (code, [r[2:6] for r in rows_of(out)[1:-1]]), (0, stretches[:2]))

    # The page carries the same features as the GeoJSON of the same run, the
    # places, and each vehicle's count and seconds of speeding.
    rules = ["--utc-offset=+08", f"--places={geojson_places}", "--speed-limit=70"]
    html = report_run(program, check, "the page with places", *rules, folder)
    for mode in ("visits", "speeding"):
        code, out, err = program.run(f"--{mode}", "-f", "geojson", *rules[:1 if mode == "speeding" else 2],
                                     *(rules[1:] if mode == "speeding" else []), folder)
        check.equal(f"the page's {mode} are --{mode}'s features", json.loads(raw_script(html, f"gorvane-{mode}")),
                    json.loads(out))
    places = json.loads(raw_script(html, "gorvane-places"))["features"]
    check.equal("the page's places", [(f["geometry"]["type"], f["properties"]["name"], f["properties"]["speedLimit"])
                                      for f in places], [("Point", CUSTOMER, 20.0), ("Polygon", "yard", 60.0)])
    series = json.loads(raw_script(html, "gorvane-series"))
    check.equal("the vehicles' speeding", (series["speedLimit"], [(d["totals"]["speeding"], d["totals"]["speedingSeconds"])
                                                                  for d in series["devices"]]),
                # 601: in to the customer's under 70, its last record under 20,
                # out under 70, through the yard under 60, in its building
                # under 70; 602: out under 70 until its last record, in the yard.
                ("70.0", [(5, 270 + 10 + 70 + 90 + 100), (1, 70)]))

    code, out, err = program.run("--visits", f"--places={geojson_places}", "-f", "geojson", "--utc-offset=+08", folder)
    check.equal("visits as GeoJSON", (code, err), (0, ""))
    path = write(work, "visits.geojson", out)
    code, out, err = program.run("--speeding", "--speed-limit=70", "-f", "geojson", folder)
    speeding = write(work, "speeding.geojson", out)
    if not gdal_here("--visits and --speeding as GeoJSON"):
        return
    read = gdal_features(check, "the visits", path)
    check.equal("GDAL reads the visits: points at the places' centres",
                [(f["geometry"]["type"], [round(c, 6) for c in f["geometry"]["coordinates"]], f["properties"]["place"],
                  f["properties"]["arrive"], f["properties"]["leave"], f["properties"]["stoppedSeconds"]) for f in read],
                [("Point", [114.0, 22.56], CUSTOMER, "2019-12-25T00:04:50Z", "2019-12-25T00:45:10Z", 2400),
                 ("Point", [114.0, 22.61], "yard", "2019-12-25T00:46:40Z", "2019-12-25T00:48:10Z", 0),
                 ("Point", [114.0, 22.56], CUSTOMER, "2019-12-25T15:50:10Z", "2019-12-25T16:10:00Z", 1180)])
    read = gdal_features(check, "the stretches", speeding)
    check.equal("GDAL reads the stretches: lines through their records",
                [(f["geometry"]["type"], len(f["geometry"]["coordinates"]), f["properties"]["seconds"],
                  f["properties"]["maxSpeed"]) for f in read],
                [("LineString", 30, 290, 80.0), ("LineString", 30, 290, 80.0), ("LineString", 10, 90, 80.0)])
    code, out, err = run_tool(["ogrinfo", "-al", "-so", speeding])
    check.true("ogrinfo lists the columns",
               code == 0 and all(f"{name}: " in out.decode() for name in SPEEDING_HEADER.split(",")), out[-400:])


def many_visits(cycles):
    """Device 603 goes in and out of the customer's circle every 150 s: two
    records inside at 120 km/h (a visit of 10 s, and a stretch above the
    place's 20), then 13 outside at 30 km/h, 1.1 km to the north."""
    van = Drive(0, 0, 22_560_000, 5000)
    for _ in range(cycles):
        for k in range(15):
            van.clock += 10
            van.lat = 22_560_000 if k < 2 else 22_570_000
            van.write(1200 if k < 2 else 300)
    return van.data()


def group_places_many(program, work, check, _):
    """A page of thousands of visits and stretches, more than the page keeps in memory: it puts them aside and
    still carries exactly the features of --visits and --speeding -f geojson of the same run."""
    cycles = 4000
    folder = os.path.join(work, "many")
    os.mkdir(folder)
    write(folder, "603-20191225.dat", many_visits(cycles))
    places = program.path(write(work, "places.geojson", PLACES_GEOJSON))
    rules = [f"--places={places}", "--speed-limit=100", "--visit-minutes=0"]
    html = report_run(program, check, "the page of many visits", *rules, program.path(folder))
    if html is None:
        return
    for mode, options in (("visits", rules[::2]), ("speeding", rules[:2])):
        page = raw_script(html, f"gorvane-{mode}")
        code, out, err = program.run(f"--{mode}", "-f", "geojson", *options, program.path(folder))
        features = json.loads(out)["features"] if code == 0 else []
        check.equal(f"the page's {mode}: as many as made, more than a MiB of them", (code, err, len(features),
                    len(page.encode()) > 1 << 20), (0, "", cycles, True))
        check.true(f"the page's {mode} are --{mode}'s features", json.loads(page) == json.loads(out))


def group_places_usage(program, work, check, _):
    """Places files that are not right, and the options of visits and speeding: usage errors, nothing written."""
    track = program.path(write(work, "12345-20191201.dat", WORKED))
    header = "name,lat,lng,radius,speedLimit\n"
    collection = '{"type":"FeatureCollection","features":['
    point = '{"type":"Feature","properties":{"name":"a","radius":5},"geometry":{"type":"Point","coordinates":[1,2]}}'
    files = [
        ("row.csv", header + "a,1,2,3\n,1,2,3\n", "line 3: no name"),
        ("lat.csv", header + "a,91,2,3\n", "line 2: latitude outside -90 to 90"),
        ("radius.csv", header + "a,1,2,0\n", "line 2: radius not above 0"),
        ("number.csv", header + "a,1,2,三\n", "line 2: radius is not a number: '三'"),
        ("limit.csv", header + "a,1,2,3,-20\n", "line 2: speedLimit is not a speed above 0 and at most 10000 km/h: '-20'"),
        ("header.csv", "name,lat,lng\na,1,2\n", "line 1: the header row has no radius column"),
        ("json.geojson", collection + point + ",]}", "line 1: not valid JSON: an unexpected character"),
        ("name.geojson", collection + point + "," + point.replace('"name":"a",', "") + "]}",
         "features[1]: no name"),
        ("ring.geojson", collection + '{"type":"Feature","properties":{"name":"p"},"geometry":{"type":"Polygon",'
         '"coordinates":[[[0,0],[1,1],[0,0]]]}}]}', "features[0]: a polygon ring of fewer than 3 distinct points"),
        ("missing.csv", None, "cannot read the places file"),
    ]
    output = os.path.join(work, "out.csv")
    for name, text, message in files:
        path = os.path.join(work, name)
        if text is not None:
            write(work, name, text.encode("utf-8"))
        code, out, err = program.run("--visits", f"--places={program.path(path)}", "-o", program.path(output), track)
        expected = f"gorvane-export: {program.path(path)}: {message}"
        check.equal(f"{name}", (code, out, err.split("\n")[0][:len(expected)]), (2, b"", expected))
        check.true(f"{name}: nothing written", not os.path.exists(output))
    places = program.path(write(work, "good.csv", (header + "a,1,2,3\n").encode()))
    cases = [
        (["--visits"], "--visits needs --places=FILE"),
        (["--speeding"], "--speeding needs --speed-limit=KMH"),
        (["--visits", "--speeding", f"--places={places}", "--speed-limit=90"],
         "--visits and --speeding do not combine: one of them at a time"),
        (["--visits", "--trips", f"--places={places}"], "--visits and --speeding do not combine with --summary"),
        (["--speeding", "--speed-limit=90", "-f", "kml"], "--speeding writes csv, tsv or geojson only"),
        (["--visits", f"--places={places}", "-f", "html"], "--visits writes csv, tsv or geojson only"),
        ([f"--places={places}"], "--places applies to --visits, --speeding, html and xlsx only"),
        (["--trips", "--speed-limit=90"], "--speed-limit applies to --speeding, html and xlsx only"),
        (["--speeding", "--speed-limit=90", "--visit-minutes=5"],
         "--visit-minutes applies to --visits, html and xlsx with --places only"),
        (["--visits", f"--places={places}", "--speeding-seconds=5"],
         "--speeding-seconds applies to --speeding, html and xlsx with --speed-limit only"),
        (["-f", "xlsx", "--visit-minutes=5"], "--visit-minutes applies to --visits, html and xlsx with --places only"),
        (["-f", "xlsx", f"--places={places}", "--speeding-seconds=5"],
         "--speeding-seconds applies to --speeding, html and xlsx with --speed-limit only"),
        (["-f", "xlsx", "--visits", f"--places={places}"], "--visits writes csv, tsv or geojson only"),
        (["--speeding", "--speed-limit=0"], "invalid value '0' for --speed-limit (km/h"),
        (["--speeding", "--speed-limit=fast"], "invalid value 'fast' for --speed-limit (km/h"),
        (["--speeding", "--speed-limit=90", "--speeding-seconds=0"], "invalid value '0' for --speeding-seconds"),
        (["--speeding", "--speed-limit=90", "--speeding-seconds=1.5"], "invalid value '1.5' for --speeding-seconds"),
        (["--visits", f"--places={places}", "--visit-minutes=-1"], "invalid value '-1' for --visit-minutes"),
        (["--speeding", "--speed-limit=90", "--stop-radius=50"], "--stop-radius applies to --trips"),
    ]
    for arguments, message in cases:
        code, out, err = program.run(*arguments, track)
        check.equal(f"{arguments}", (code, out, err.split("\n")[0][:len("gorvane-export: " + message)]),
                    (2, b"", "gorvane-export: " + message))
    for arguments in (["--visits", f"--places={places}", "--visit-minutes=0", "--stop-radius=50"],
                      ["--speeding", "--speed-limit=90.5", "--speeding-seconds=20", "-f", "geojson"],
                      ["-f", "html", f"--places={places}", "--speed-limit=90", "--visit-minutes=3"]):
        code, _, err = program.run(*arguments, track)
        check.equal(f"{arguments} is taken", (code, err), (0, ""))


def group_places_threads(program, work, check, _):
    """Random fleets with places along their roads: --visits and --speeding give the same bytes on 1, 2 and 5
    threads, and every visit's arrive and leave lie inside its place."""
    import random
    folder = os.path.join(work, "fleet")
    os.mkdir(folder)
    random_fleet(folder, 11)
    rnd = random.Random(5)
    lines = ["name,lat,lng,radius,speedLimit"]
    for i in range(300):
        lines.append(f"p{i},{22 + rnd.random() * 0.5:.6f},{114 + rnd.uniform(-0.002, 0.002):.6f},"
                     f"{rnd.randrange(100, 3000)},{rnd.choice(['', '30', '60'])}")
    places = program.path(write(work, "places.csv", "\n".join(lines).encode()))
    given = program.path(folder)
    for mode in (["--visits"], ["--visits", "-f", "geojson", "--visit-minutes=0"], ["--visits", "-f", "tsv"],
                 ["--speeding", "--speed-limit=50"], ["--speeding", "--speed-limit=50", "-f", "geojson"]):
        runs = [program.run(f"--threads={n}", f"--places={places}", *mode, given) for n in (1, 2, 5)]
        check.equal(f"{mode}: the same on 1, 2 and 5 threads", runs[1:], [runs[0]] * 2)
        check.true(f"{mode}: rows", runs[0][1].count(b"\n") > 5, runs[0][1][:200])


def group_places_browser(program, work, check, _):
    """The page written with places and a speed limit, opened in headless Chromium by
    tests/report/places_test.js: places drawn, the vehicles' speeding, a vehicle's Visits and Speeding tables,
    a visit and a stretch picked."""
    top = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    node = shutil.which("node")
    if program.windows or node is None:
        print("places-browser: natively, with node, only")
        return SKIPPED
    folder, _, geojson_places = places_files(program, work)
    out = os.path.join(work, "places.html")
    code, _, err = program.run("-f", "html", "-o", out, f"--places={geojson_places}", "--speed-limit=70", folder)
    check.equal("the page with places: exit status", (code, err), (0, ""))
    shot = os.environ.get("GORVANE_PLACES_SCREENSHOT") or os.path.join(work, "shot.png")
    done = subprocess.run([node, os.path.join(top, "tests", "report", "places_test.js"), "--screenshot", shot, out],
                          cwd=top, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    text = done.stdout.decode("utf-8", "replace")
    if done.returncode == SKIPPED:
        print(text[-400:])
        return SKIPPED
    failures = [line for line in text.splitlines() if line.lstrip().startswith("not ok")]
    check.equal("the page's browser checks of places", (done.returncode, failures), (0, []))
    if done.returncode != 0:
        print(text[-3000:])


def group_duckdb(program, work, check, _):
    """DuckDB (npm @duckdb/node-api) reads the --daily and --trips CSV of the
    small fleet with the right column types, and its sums per vehicle are ours."""
    top = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    node = shutil.which("node")
    if program.windows or node is None or not os.path.isdir(os.path.join(top, "node_modules", "@duckdb", "node-api")):
        print("duckdb: natively, with node and node_modules/@duckdb/node-api (npm ci), only")
        return SKIPPED
    fleet = os.path.join(work, "fleet")
    subprocess.run([sys.executable, os.path.join(top, "scripts", "make-fleet.py"), fleet], check=True,
                   stdout=subprocess.DEVNULL)
    outputs = {}
    for mode in ("daily", "trips"):
        outputs[mode] = os.path.join(work, f"{mode}.csv")
        code, _, err = program.run(f"--{mode}", "-o", outputs[mode], fleet)
        check.equal(f"--{mode}", (code, err), (0, ""))
    ours = {}
    with open(outputs["daily"], encoding="utf-8", newline="") as f:
        import csv
        for row in csv.DictReader(f):
            mine = ours.setdefault(row["devIDNO"], {"days": 0, "driveKm": 0.0, "fuelUsed": 0, "trips": 0})
            mine["days"] += 1
            mine["driveKm"] += float(row["driveKm"])
            mine["fuelUsed"] += round(float(row["fuelUsed"] or 0) * 100)
            mine["trips"] += int(row["trips"])
    done = subprocess.run([node, os.path.join(top, "tests", "fleet", "duckdb_read.js"), outputs["daily"],
                           outputs["trips"]], cwd=top, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if done.returncode != 0:
        check.equal("duckdb_read.js", done.stderr.decode("utf-8", "replace")[-2000:], "")
        return 0
    theirs = json.loads(done.stdout)
    check.equal("the daily table's column types", theirs["dailyTypes"], {
        "devIDNO": "BIGINT", "date": "DATE", "firstDatetime": "TIMESTAMP", "lastDatetime": "TIMESTAMP",
        "records": "BIGINT", "driveKm": "DOUBLE", "mileageKm": "DOUBLE", "maxSpeed": "DOUBLE",
        "movingSeconds": "BIGINT", "stoppedSeconds": "BIGINT", "trips": "BIGINT", "fuelUsed": "DOUBLE",
        "fills": "BIGINT", "fuelFilled": "DOUBLE", "drains": "BIGINT", "fuelDrained": "DOUBLE"})
    check.equal("the trips table's column types", {k: theirs["tripsTypes"][k] for k in
                                                   ("devIDNO", "kind", "start", "end", "seconds", "gpsKm", "fuelUsed")},
                {"devIDNO": "BIGINT", "kind": "VARCHAR", "start": "TIMESTAMP", "end": "TIMESTAMP",
                 "seconds": "BIGINT", "gpsKm": "DOUBLE", "fuelUsed": "DOUBLE"})
    check.equal("vehicles", sorted(theirs["perDevice"]), sorted(ours))
    for device, mine in ours.items():
        their = theirs["perDevice"].get(device, {})
        check.equal(f"{device}: days, trips and fuel used", (their.get("days"), their.get("trips"),
                                                            their.get("fuelUsedCents")),
                    (mine["days"], mine["trips"], mine["fuelUsed"]))
        check.true(f"{device}: km", abs(their.get("driveKm", -1) - mine["driveKm"]) < 1e-6,
                   (their.get("driveKm"), mine["driveKm"]))
        # The days add up to the trips, in DuckDB too.
        check.true(f"{device}: the trips' km in DuckDB", abs(their.get("tripKm", -1) - mine["driveKm"]) <=
                   0.0005 * (mine["days"] + their.get("trips", 0)), (their.get("tripKm"), mine["driveKm"]))
        check.equal(f"{device}: the trips' fuel used in DuckDB", their.get("tripFuelCents"), mine["fuelUsed"])


# --- The workbook (-f xlsx) --------------------------------------------------

XLSX_SHEETS = [("Records", []), ("Files", ["--summary"]), ("Daily", ["--daily"]), ("Trips", ["--trips"]),
               ("Fuel", ["--fuel"])]
XLSX_TEXT_COLUMNS = {"path", "devIDNO", "kind", "place"}


def openpyxl_module():
    """Debian's python3-openpyxl; None when it is not there. It is pure
    Python: another Python 3 than Debian's (a developer's own) takes it too."""
    try:
        import openpyxl
    except ImportError:
        sys.path.append("/usr/lib/python3/dist-packages")
        try:
            import openpyxl
        except ImportError:
            print("SKIP: no openpyxl (python3-openpyxl; scripts/setup installs it)")
            return None
    return openpyxl


def column_letter(number):
    """1 -> A, 27 -> AA."""
    letters = ""
    while number:
        number, rest = divmod(number - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


def xlsx_cell_check(check, where, cell, heading, text):
    """The cell against the CSV's text of the same place: empty, text, an
    Excel date-time or date of a real time, or a number with its decimals."""
    value, shown = cell.value, cell.number_format
    if text == "":
        check.equal(f"{where}: empty", value, None)
        return
    if heading in XLSX_TEXT_COLUMNS:
        check.equal(f"{where}: text", (cell.data_type, value), ("s", text))
        return
    for layout, number_format in (("%Y-%m-%d %H:%M:%S", "yyyy-mm-dd hh:mm:ss"), ("%Y-%m-%d", "yyyy-mm-dd")):
        if len(text) == len(datetime(2000, 1, 1).strftime(layout)) and text[4:5] == "-":
            try:
                expected = datetime.strptime(text, layout)
            except ValueError:
                check.equal(f"{where}: a time that is not real stays text", value, text)
                return
            check.equal(f"{where}: a date-time", (value, shown), (expected, number_format))
            return
    if text.endswith(" s"):
        check.equal(f"{where}: seconds, a number shown with s", (value, shown), (int(text[:-2]), '0" s"'))
        return
    decimals = len(text) - text.index(".") - 1 if "." in text else 0
    check.true(f"{where}: a number", isinstance(value, (int, float)) and not isinstance(value, bool), repr(value))
    check.equal(f"{where}: its value and decimals", (value, shown),
                (float(text), "0" if decimals == 0 else "0." + "0" * decimals))


def xlsx_sheet_check(check, sheet, name, code, rows, err, status=0, least=2):
    """A sheet against the CSV of the same table (the run's status, its rows
    of cells, the heading's among them, and standard error): heading row
    bold, frozen and filtered, widths that fit, every cell typed and equal."""
    check.true(f"{name}: the CSV has rows", code == status and len(rows) >= least, (code, err))
    cells = [list(row) for row in sheet.iter_rows()]
    check.equal(f"{name}: the heading row", [c.value for c in cells[0]], rows[0])
    check.true(f"{name}: the heading is bold", all(c.font.b for c in cells[0]))
    check.equal(f"{name}: rows", len(cells), len(rows))
    check.equal(f"{name}: the heading stays in view", sheet.freeze_panes, "A2")
    check.equal(f"{name}: the filter", sheet.auto_filter.ref, f"A1:{column_letter(len(rows[0]))}{len(rows)}")
    for column, heading in enumerate(rows[0]):
        width = sheet.column_dimensions[column_letter(column + 1)].width
        longest = max(len(r[column]) for r in rows if column < len(r))
        check.true(f"{name}: {heading} is wide enough for its texts", width >= longest, (width, longest))
    for number, (row, texts) in enumerate(zip(cells[1:], rows[1:]), start=2):
        padded = row + [None] * (len(texts) - len(row))
        for heading, cell, text in zip(rows[0], padded, texts):
            if cell is None:
                check.equal(f"{name}!{heading}{number}: empty", text, "")
            else:
                xlsx_cell_check(check, f"{name}!{heading}{number}", cell, heading, text)


def xlsx_files(program, work):
    """The hand-worked journeys, a device id with leading zeros whose records
    hold dates that are not real, and a Chinese file name."""
    given, paths = journey_files(program, work)
    odd = program.path(write(work, "0012345-20191225.dat", WORKED + ZERO + ONES))
    chinese = program.path(write(work, "车辆 粤B-20191225.dat", small_day(30)))
    return [given, odd, chinese]


def group_xlsx(program, work, check, _):
    """The workbook read back by openpyxl: its sheets in order, each heading
    row bold, frozen and filtered, and every cell typed and equal to the CSV
    of the same run, table by table."""
    openpyxl = openpyxl_module()
    if openpyxl is None:
        return SKIPPED
    paths = xlsx_files(program, work)
    saved = os.path.join(work, "工作簿.xlsx")
    code, out, err = program.run("-f", "xlsx", "--stop-minutes=2", "-o", program.path(saved), *paths)
    check.equal("status", (code, out, err), (0, b"", ""))
    with open(saved, "rb") as f:
        workbook_bytes = f.read()
    code, out, err = program.run("-f", "xlsx", "--stop-minutes=2", *paths)
    check.true("standard output (not a terminal) gets the same bytes: no time of the run in them",
               code == 0 and out == workbook_bytes, (code, len(out), len(workbook_bytes)))

    book = openpyxl.load_workbook(saved)
    check.equal("the sheets, in order", book.sheetnames, [name for name, _ in XLSX_SHEETS])
    xlsx_tables_check(program, check, book, paths, "")
    check.true("every table has rows", all(book[name].max_row > 1 for name, _ in XLSX_SHEETS))

    records = book["Records"]
    ids = {records.cell(row=r, column=2).value for r in range(2, records.max_row + 1)}
    check.true("a device id keeps its leading zeros, a Chinese one its characters",
               {"0012345", "车辆 粤B"} <= ids, ids)

    # One vehicle once: the tables take a device's files together, whatever
    # lies between them (another device, a refused file of its own) and a
    # file given twice once, as the CSV tables do; the Records sheet keeps
    # the order given, as the CSV of the records does.
    for folder in ("a", "b"):
        os.mkdir(os.path.join(work, folder))
    night = program.path(write(os.path.join(work, "a"), "7-20191201.dat", parked(1, 22 * 60, 120)))
    morning = program.path(write(os.path.join(work, "a"), "7-20191202.dat", parked(2, 0, 60)))
    refused = program.path(write(os.path.join(work, "a"), "7-20191201x-.dat", b""))
    other = program.path(write(os.path.join(work, "b"), "8-20191201.dat", small_day(40, day=1)))
    given = [night, other, refused, morning, night]
    saved = os.path.join(work, "devices.xlsx")
    code, out, err = program.run("-f", "xlsx", "-o", program.path(saved), *given)
    check.equal("a vehicle given twice: the refused file is named, once", (code, err.count("7-20191201x-.dat")), (1, 1))
    book = openpyxl.load_workbook(saved)
    xlsx_tables_check(program, check, book, given, "a vehicle given twice: ", status=1)
    daily = [[c.value for c in row][:2] for row in book["Daily"].iter_rows(min_row=2)]
    check.equal("a vehicle given twice: a Daily row per vehicle and day",
                daily, [["7", datetime(2019, 12, 1)], ["7", datetime(2019, 12, 2)], ["8", datetime(2019, 12, 1)]])
    check.equal("a vehicle given twice: the Records sheet as given",
                book["Records"].max_row, 1 + 120 + 40 + 60 + 120)
    return 0


def xlsx_tables_check(program, check, book, paths, what, status=0):
    """Every sheet of the workbook against the CSV of the same paths: its
    heading row bold, frozen and filtered, its widths, every cell typed."""
    for name, mode in XLSX_SHEETS:
        code, out, err = program.run(*(mode + ["--stop-minutes=2"] if mode else []), *paths)
        rows = [row for row in rows_of(out) if row != [""]]
        xlsx_sheet_check(check, book[name], what + name, code, rows, err, status=status, least=1)


def group_xlsx_places(program, work, check, _):
    """With --places the workbook gains Visits, with --speed-limit Speeding: each the CSV of --visits or --speeding
    of the same options, typed (a place's name stays text, even one that reads as a number); LibreOffice shows each
    as that CSV."""
    openpyxl = openpyxl_module()
    if openpyxl is None:
        return SKIPPED
    folder, _, geojson_places = places_files(program, work)
    numbered = program.path(write(work, "numbered.csv", (PLACES_CSV.decode("utf-8") + "0042,22.56,114,50,\r\n")
                                  .encode("utf-8")))
    for places, limit, sheets in ((geojson_places, ["--speed-limit=70"], ["Visits", "Speeding"]),
                                  (numbered, [], ["Visits"]), (None, ["--speed-limit=75"], ["Speeding"])):
        given = ([f"--places={places}"] if places else []) + limit
        saved = os.path.join(work, "places.xlsx")
        code, out, err = program.run("-f", "xlsx", "--stop-minutes=2", *(["--visit-minutes=0.5"] if places else []),
                                     *(["--speeding-seconds=20"] if limit else []), *given,
                                     "-o", program.path(saved), folder)
        check.equal(f"{given}: status", (code, out, err), (0, b"", ""))
        book = openpyxl.load_workbook(saved)
        check.equal(f"{given}: the sheets, in order", book.sheetnames, [name for name, _ in XLSX_SHEETS] + sheets)
        for name in sheets:
            mode = (["--visits", "--visit-minutes=0.5", "--stop-minutes=2"] if name == "Visits"
                    else ["--speeding", "--speeding-seconds=20"])
            code, out, err = program.run(*mode, *(given if name == "Speeding" else given[:1]), folder)
            rows = csv_rows(out)
            xlsx_sheet_check(check, book[name], f"{given} {name}", code, rows, err)
            if name == "Visits":
                check.true(f"{given}: visits of every place", {row[2] for row in rows[1:]} ==
                           ({CUSTOMER, "0042"} if places == numbered else {CUSTOMER, "yard"}), rows)
        book.close()
        soffice = shutil.which("soffice")
        if soffice is None or places != geojson_places:
            continue
        options = "44,34,76,1,,0,false,true,true,false,false,-1"
        done = subprocess.run([soffice, f"-env:UserInstallation=file://{work}/profile", "--headless", "--convert-to",
                               f"csv:Text - txt - csv (StarCalc):{options}", "--outdir", os.path.join(work, "lo"),
                               saved], stdin=subprocess.DEVNULL, capture_output=True, timeout=400)
        check.equal("LibreOffice's status", done.returncode, 0)
        for name in sheets:
            mode = (["--visits", "--visit-minutes=0.5", "--stop-minutes=2"] if name == "Visits"
                    else ["--speeding", "--speeding-seconds=20"])
            code, mine, err = program.run(*mode, *(given if name == "Speeding" else given[:1]), folder)
            try:
                with open(os.path.join(work, "lo", f"places-{name}.csv"), "rb") as f:
                    theirs = f.read().decode("utf-8")
            except OSError as error:
                check.true(f"{name}: LibreOffice wrote the sheet", False, error)
                continue
            check.equal(f"{name}: as LibreOffice shows it", csv_rows(theirs.encode("utf-8")), csv_rows(mine))
    return 0


def group_xlsx_libreoffice(program, work, check, _):
    """LibreOffice opens the workbook, and each sheet saved as CSV with its
    cells as shown is the CSV of the same table: the number formats show the
    table's decimals, times and ParkingTime's "s"."""
    soffice = shutil.which("soffice")
    if soffice is None:
        print("SKIP: no LibreOffice (libreoffice-calc-nogui; scripts/setup installs it)")
        return SKIPPED
    paths = xlsx_files(program, work)
    saved = os.path.join(work, "book.xlsx")
    code, out, err = program.run("-f", "xlsx", "-o", program.path(saved), *paths)
    check.equal("status", (code, err), (0, ""))
    # Comma, double quote, UTF-8, from line 1, ..., cells as shown, every sheet.
    options = "44,34,76,1,,0,false,true,true,false,false,-1"
    done = subprocess.run([soffice, f"-env:UserInstallation=file://{work}/profile", "--headless", "--convert-to",
                           f"csv:Text - txt - csv (StarCalc):{options}", "--outdir", os.path.join(work, "lo"), saved],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=400)
    check.equal("LibreOffice's status", done.returncode, 0)
    for name, mode in XLSX_SHEETS:
        code, csv_bytes, err = program.run(*mode, *paths)
        try:
            with open(os.path.join(work, "lo", f"book-{name}.csv"), "rb") as f:
                theirs = f.read().decode("utf-8")
        except OSError as error:
            check.true(f"{name}: LibreOffice wrote the sheet", False, error)
            continue
        mine = csv_bytes.decode("utf-8").replace("\r\n", "\n")
        check.equal(f"{name}: as LibreOffice shows it", theirs.splitlines(), mine.splitlines())
    return 0


def group_xlsx_usage(program, work, check, _):
    """The workbook holds every table: the tables' options are usage errors
    with it, as are the options of other formats; never onto a terminal."""
    path = program.path(write(work, "12345-20191225.dat", WORKED))
    for arguments, message in [
            (["--summary"], "--summary does not apply to xlsx: the workbook holds the records and every table"),
            (["--trips"], "--trips does not apply to xlsx: the workbook holds the records and every table"),
            (["--fuel"], "--fuel does not apply to xlsx: the workbook holds the records and every table"),
            (["--daily"], "--daily does not apply to xlsx: the workbook holds the records and every table"),
            (["--bom"], "--bom does not apply to xlsx"),
            (["--no-header"], "--no-header applies to csv and tsv only"),
            (["--utc-offset=+08:00"], "--utc-offset applies to gpx, kml and geojson only: xlsx keeps the tracker's"),
            (["--tiles=https://a/{z}/{x}/{y}.png"], "--tiles applies to html only")]:
        code, out, err = program.run("-f", "xlsx", *arguments, path)
        check.equal(f"{arguments}", (code, out, err.split("\n")[0][:len("gorvane-export: " + message)]),
                    (2, b"", "gorvane-export: " + message))
    code, out, err = program.run("-f", "xlsx", "--stop-radius=50", "--fuel-change=2", path)
    check.true("the journey's rules apply", code == 0 and out[:2] == b"PK", (code, err))
    code, out, err = program.run("-f", "xlsy", path)
    check.equal("an unknown format names xlsx among the known", (code, err.split("\n")[0]),
                (2, "gorvane-export: unknown format 'xlsy' (csv, tsv, gpx, kml, geojson, html or xlsx)"))
    if program.windows:
        return 0   # Wine gives the program no console of its own for a terminal

    # No temporary folder to make the workbook in: the output fails, and a
    # file named by -o stays as it was.
    old = write(work, "old.xlsx", b"old")
    done = subprocess.run([program.exe, "-f", "xlsx", "-o", old, path], stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60, env=dict(os.environ, TMPDIR=os.path.join(work, "none")))
    with open(old, "rb") as f:
        kept = f.read()
    check.equal("no temporary folder: a failure, the old file kept",
                (done.returncode, done.stderr.decode().split("\n")[0], kept),
                (1, "xlsx: cannot create the workbook in the temporary folder", b"old"))
    check.true("and the failure names the file", f"cannot write {old}" in done.stderr.decode(), done.stderr)

    import pty
    leader, follower = pty.openpty()
    try:
        done = subprocess.run([program.exe, "-f", "xlsx", path], stdin=subprocess.DEVNULL, stdout=follower,
                              stderr=subprocess.PIPE, timeout=60)
        os.close(follower)
        follower = None
        shown = b""
        try:
            while True:
                piece = os.read(leader, 65536)
                if not piece:
                    break
                shown += piece
        except OSError:
            pass   # the terminal's other end is closed: all read
    finally:
        if follower is not None:
            os.close(follower)
        os.close(leader)
    check.equal("onto a terminal: a usage error, nothing written there",
                (done.returncode, shown, done.stderr.decode().split("\n")[0]),
                (2, b"", "gorvane-export: xlsx is not written to a terminal: give -o FILE, or send standard "
                         "output to a file or a pipe"))
    return 0


XLSX_LARGE_RECORDS = 1_100_000


def group_xlsx_large(program, work, check, _):
    """1,100,000 records: "Records" holds the first 1,048,575 under its
    heading, "Records 2" the rest under its own, numbered on."""
    openpyxl = openpyxl_module()
    if openpyxl is None:
        return SKIPPED
    # A day of records ten seconds apart, over and over: the same bytes
    # repeated, made in a moment.
    day = small_day(4000, day=25)
    count = len(day) // 72
    path = os.path.join(work, "99999-20191225.dat")
    with open(path, "wb") as f:
        whole, rest = divmod(XLSX_LARGE_RECORDS, count)
        for _ in range(whole):
            f.write(day)
        f.write(day[:rest * 72])
    saved = os.path.join(work, "large.xlsx")
    code, out, err = program.run("-f", "xlsx", "-o", program.path(saved), program.path(path))
    check.equal("status", (code, err), (0, ""))
    book = openpyxl.load_workbook(saved, read_only=True)
    check.equal("the sheets", book.sheetnames, ["Records", "Records 2", "Files", "Daily", "Trips", "Fuel"])
    first = book["Records"]
    check.equal("Records: every row Excel has", first.max_row, 1_048_576)
    rows = list(book["Records 2"].iter_rows(values_only=True))
    check.equal("Records 2: its heading", list(rows[0]), HEADER.split(","))
    check.equal("Records 2: the rest, numbered on", (len(rows) - 1, rows[1][0], rows[-1][0]),
                (XLSX_LARGE_RECORDS - 1_048_575, 1_048_575, XLSX_LARGE_RECORDS - 1))
    files = list(book["Files"].iter_rows(values_only=True))
    check.equal("Files: the one file's records", files[1][2], XLSX_LARGE_RECORDS)
    book.close()
    return 0

GROUPS = {
    "places": group_places,
    "places-usage": group_places_usage,
    "places-threads": group_places_threads,
    "places-many": group_places_many,
    "page-threads": group_page_threads,
    "part-memory": group_part_memory,
    "places-browser": group_places_browser,
    "csv": group_csv,
    "folder": group_folder,
    "quoting": group_quoting,
    "gpx": group_gpx,
    "gpx-schema": group_gpx_schema,
    "output": group_output,
    "usage": group_usage,
    "unicode": group_unicode,
    "overwrite": group_overwrite,
    "large": group_large,
    "signals": group_signals,
    "names": group_names,
    "timezone": group_timezone,
    "offset-usage": group_offset_usage,
    "summary": group_summary,
    "salvage": group_salvage,
    "kml": group_kml,
    "geojson": group_geojson,
    "readers": group_readers,
    "trips": group_trips,
    "fuel": group_fuel,
    "journey-usage": group_journey_usage,
    "journey-geojson": group_journey_geojson,
    "daily": group_daily,
    "threads": group_threads,
    "devices": group_devices,
    "duckdb": group_duckdb,
    "html": group_html,
    "html-usage": group_html_usage,
    "html-browser": group_html_browser,
    "drop": group_drop,
    "readers-read-back": group_readers_read_back,
    "xlsx": group_xlsx,
    "xlsx-libreoffice": group_xlsx_libreoffice,
    "xlsx-places": group_xlsx_places,
    "xlsx-usage": group_xlsx_usage,
    "xlsx-large": group_xlsx_large,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--runner")
    parser.add_argument("--xsd")
    parser.add_argument("--drop-helper", help="explorer_drop.exe, for the drop group")
    parser.add_argument("--hand-over", metavar="FOLDER", help="readers: leave the files there (readers-read-back reads them)")
    parser.add_argument("groups", nargs="+", choices=sorted(GROUPS))
    options = parser.parse_args()
    program = Program(os.path.abspath(options.exe), options.runner)
    passed = failed = 0
    skipped = False
    for name in options.groups:
        check = Checks(name)
        with tempfile.TemporaryDirectory(prefix="gorvane-export-") as work:
            if GROUPS[name](program, work, check, options) == SKIPPED:
                skipped = True
        passed += check.passed
        failed += check.failed
    print(f"{passed} passed, {failed} failed")
    if failed:
        return 1
    return SKIPPED if skipped and not passed else 0


if __name__ == "__main__":
    sys.exit(main())
