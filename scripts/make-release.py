#!/usr/bin/env python3
"""Packs one release zip: the two executables, the script that makes a report
of the track files dropped onto it, the readme for Windows users and the
SHA-256 sums of the four.

The zip's bytes depend only on its inputs: entries in a fixed order, every
entry dated with the given time (the commit's), fixed permissions, fixed
compression.

    make-release.py --version V --arch win64 [--time EPOCH] --readme README-Windows.txt \
                    [--report-script "Gorvane report.cmd"] --out Gorvane-V-win64.zip Gorvane.exe gorvane-export.exe

The report script is export/windows/Gorvane report.cmd of this tree unless
given; it goes in byte for byte (ASCII, CR LF, no byte-order mark, as cmd
reads a script).

Without --time, the time is that of the checked-out commit (or
SOURCE_DATE_EPOCH, or 1980 outside a git checkout).
"""
import argparse
import hashlib
import os
import pathlib
import subprocess
import sys
import time
import zipfile

TOP = pathlib.Path(__file__).resolve().parent.parent

# The names inside the zip, in their order there.
PROGRAM, EXPORT, REPORT, README, SUMS = ("Gorvane.exe", "gorvane-export.exe", "Gorvane report.cmd", "README.txt",
                                         "SHA256SUMS.txt")
NAMES = [PROGRAM, EXPORT, REPORT, README, SUMS]
REPORT_SCRIPT = TOP / "export" / "windows" / REPORT


def windows_text(text: str) -> bytes:
    """Text as Notepad reads it everywhere: UTF-8 with a byte-order mark, CR LF."""
    return b"\xef\xbb\xbf" + text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def commit_time() -> int:
    try:
        out = subprocess.run(["git", "-C", str(TOP), "log", "-1", "--format=%ct"], capture_output=True, text=True,
                             check=True).stdout.strip()
        return int(out)
    except (OSError, subprocess.CalledProcessError, ValueError):
        return int(os.environ.get("SOURCE_DATE_EPOCH", "0"))


def zip_date(epoch: int):
    # A zip stores local dates from 1980 on, in two-second steps; UTC here.
    return time.gmtime(max(epoch, 315532800))[:6]


def contents(version: str, arch: str, readme: str, program: bytes, export: bytes, report: bytes) -> dict:
    files = {
        PROGRAM: program,
        EXPORT: export,
        REPORT: report,
        README: windows_text(readme.replace("@VERSION@", version).replace("@ARCH@", arch)),
    }
    # The format sha256sum writes and Get-FileHash's hex, lower case.
    sums = "".join(f"{hashlib.sha256(files[name]).hexdigest()}  {name}\n" for name in (PROGRAM, EXPORT, REPORT, README))
    files[SUMS] = sums.replace("\n", "\r\n").encode("ascii")
    return files


def write_zip(out: pathlib.Path, files: dict, epoch: int) -> None:
    with zipfile.ZipFile(out, "w") as archive:
        for name in NAMES:
            info = zipfile.ZipInfo(name, date_time=zip_date(epoch))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # permissions in Unix form, as below
            info.external_attr = 0o100644 << 16
            archive.writestr(info, files[name], compresslevel=9)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--arch", required=True)
    parser.add_argument("--time", type=int, help="seconds since 1970, UTC: the date of every entry")
    parser.add_argument("--readme", type=pathlib.Path, required=True)
    parser.add_argument("--report-script", type=pathlib.Path, default=REPORT_SCRIPT)
    parser.add_argument("--out", type=pathlib.Path, required=True)
    parser.add_argument("program", type=pathlib.Path)
    parser.add_argument("export", type=pathlib.Path)
    args = parser.parse_args()

    files = contents(args.version, args.arch, args.readme.read_text(encoding="utf-8"),
                     args.program.read_bytes(), args.export.read_bytes(), args.report_script.read_bytes())
    args.out.parent.mkdir(parents=True, exist_ok=True)
    partial = args.out.with_name(args.out.name + ".part")
    write_zip(partial, files, commit_time() if args.time is None else args.time)
    partial.replace(args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
