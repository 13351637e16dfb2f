#!/usr/bin/env python3
"""The release zip of one Windows build: made from the executables built and
tested here, and made again from a second, fresh build of the same sources,
it must come out byte for byte the same, and hold exactly those executables,
the report script, the readme and the right sums.

    check_release.py --source DIR --toolchain FILE --version V --arch win64 Gorvane.exe gorvane-export.exe
"""
import argparse
import hashlib
import io
import os
import pathlib
import subprocess
import sys
import tempfile
import zipfile

failures = []


def check(condition: bool, what: str) -> None:
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def sha256(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--toolchain", type=pathlib.Path, required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--arch", required=True)
    parser.add_argument("program", type=pathlib.Path)
    parser.add_argument("export", type=pathlib.Path)
    args = parser.parse_args()
    make_release = args.source / "scripts" / "make-release.py"
    readme = args.source / "docs" / "README-Windows.txt"

    with tempfile.TemporaryDirectory(prefix="gorvane-release-") as scratch:
        scratch = pathlib.Path(scratch)
        # A second build of the two programs, from nothing, elsewhere.
        build = scratch / "build"
        subprocess.run(["cmake", "-S", str(args.source), "-B", str(build), "-G", "Ninja",
                        f"-DCMAKE_TOOLCHAIN_FILE={args.toolchain}", "-DCMAKE_BUILD_TYPE=Release",
                        "-DGORVANE_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(build), "-j", "2", "--target", "Gorvane", "gorvane-export"],
                       check=True, stdout=subprocess.DEVNULL)
        again = (build / "shell" / "Gorvane.exe", build / "export" / "gorvane-export.exe")
        for first, second in zip((args.program, args.export), again):
            check(first.read_bytes() == second.read_bytes(), f"{first.name}: a second build gives the same bytes")

        zips = []
        for n, (program, export) in enumerate(((args.program, args.export), again)):
            out = scratch / f"{n}" / f"Gorvane-{args.version}-{args.arch}.zip"
            subprocess.run([sys.executable, str(make_release), "--version", args.version, "--arch", args.arch,
                            "--readme", str(readme), "--out", str(out), str(program), str(export)], check=True)
            zips.append(out.read_bytes())
        check(zips[0] == zips[1], "the zips of both builds are the same bytes")

    archive = zipfile.ZipFile(io.BytesIO(zips[0]))
    names = archive.namelist()
    check(names == ["Gorvane.exe", "gorvane-export.exe", "Gorvane report.cmd", "README.txt", "SHA256SUMS.txt"],
          f"entries {names}")
    check(archive.testzip() is None, "every entry reads back intact")
    files = {name: archive.read(name) for name in names}
    check(files.get("Gorvane.exe") == args.program.read_bytes(), "Gorvane.exe is the one built and tested here")
    check(files.get("gorvane-export.exe") == args.export.read_bytes(),
          "gorvane-export.exe is the one built and tested here")
    sums = files.get("SHA256SUMS.txt", b"").decode("ascii").splitlines()
    want = [f"{sha256(files[name])}  {name}"
            for name in ("Gorvane.exe", "gorvane-export.exe", "Gorvane report.cmd", "README.txt")]
    check(sums == want, "SHA256SUMS.txt holds the sum of each other entry")
    script = files.get("Gorvane report.cmd", b"")
    check(script == (args.source / "export" / "windows" / "Gorvane report.cmd").read_bytes(),
          "Gorvane report.cmd is the one in the sources")
    # cmd reads a script in the console's code page and splits lines on CR LF
    # (a label after a bare LF can be missed): plain ASCII, CR LF, no BOM.
    check(script.isascii() and script.startswith(b"@echo off\r\n") and b"\n" not in script.replace(b"\r\n", b""),
          "the report script is ASCII with CR LF line ends and no byte-order mark")
    text = files.get("README.txt", b"").decode("utf-8-sig")
    check(text.startswith(f"Gorvane {args.version} for Windows ({args.arch})"), "the readme names version and build")
    check("\r\n" in text and "\n" not in text.replace("\r\n", ""), "the readme has Windows line ends")
    check("Gorvane report.cmd" in text, "the readme tells of the report script")
    check("另存为" in text and "在地图上显示" in text
          and text.find("在地图上显示") < text.find("A report in the browser"),
          "the readme tells of the window's Save as and Show on a map, before the report script")
    check(all(info.date_time == archive.infolist()[0].date_time and info.external_attr == 0o100644 << 16
              for info in archive.infolist()), "every entry has the same date and permissions")

    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
