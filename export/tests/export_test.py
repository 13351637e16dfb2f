#!/usr/bin/env python3
"""Runs the real gorvane-export on small track files and checks what it writes.

    export_test.py --exe PROGRAM [--runner WINE-RUN] [--xsd GPX-XSD] GROUP...

With --runner the program is a Windows build: it is started through the runner
(Wine) and is given Windows paths (Z:\\...). Each GROUP is one function below;
exit status 0 when every check passed, 77 when a group had to be skipped.
"""

import argparse
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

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
            done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=300,
                                  preexec_fn=limit)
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
    (record(packed_time(2019, 4, 31, 8, 0, 0)), ("0.000000", "0.000000", None)),
    (record(packed_time(2019, 4, 30, 24, 0, 0)), ("0.000000", "0.000000", None)),
    (record(packed_time(2019, 4, 30, 23, 59, 60)), ("0.000000", "0.000000", None)),
    (ZERO, ("0.000000", "0.000000", None)),  # month 0, day 0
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
                f"{first}: 3 records left out: latitude or longitude out of range\n"
                f"{first}: 7 records written without a time: not a real date and time\n"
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
    _, out, _ = program.run("-f", "gpx", *paths)
    gpx = os.path.join(work, "out.gpx")
    with open(gpx, "wb") as f:
        f.write(out)
    done = subprocess.run(["xmllint", "--noout", "--schema", options.xsd, gpx], capture_output=True, text=True)
    check.equal("xmllint --schema", (done.returncode, done.stderr.strip()), (0, f"{gpx} validates"))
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
        (["--format", "xml", track], 2, b"", "gorvane-export: unknown format 'xml' (csv, tsv, gpx, kml or geojson)\n"),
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


GROUPS = {
    "csv": group_csv,
    "folder": group_folder,
    "quoting": group_quoting,
    "gpx": group_gpx,
    "gpx-schema": group_gpx_schema,
    "output": group_output,
    "usage": group_usage,
    "unicode": group_unicode,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--runner")
    parser.add_argument("--xsd")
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
