#!/usr/bin/env python3
"""scripts/tally.py on what this machine's ctest really prints.

    tally_test.py CMAKE CTEST

Makes a small ctest project whose tests pass, fail, fail once and then pass,
skip (by exit code and by output), time out, crash or are disabled; runs it as
scripts/test runs its suites (serially and with -j2, with --repeat
until-pass:2) and checks what the tally counts and names.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TALLY = os.path.join(HERE, "tally.py")

PROJECT = r"""
cmake_minimum_required(VERSION 3.25)
project(tally_fixture NONE)
enable_testing()
add_test(NAME ok COMMAND true)
add_test(NAME ok.with.dots COMMAND true)
add_test(NAME a_name_longer_than_the_column_of_dots_that_ctest_pads_the_names_with COMMAND true)
add_test(NAME flaky COMMAND sh -c "if [ -f once ]; then rm once; exit 0; fi; touch once; echo first run fails; exit 1")
add_test(NAME flaky.regex COMMAND sh -c "if [ -f once2 ]; then rm once2; echo fine; else touch once2; echo bad; fi")
set_tests_properties(flaky.regex PROPERTIES PASS_REGULAR_EXPRESSION "fine")
add_test(NAME bad COMMAND false)
add_test(NAME bad.regex COMMAND echo hello)
set_tests_properties(bad.regex PROPERTIES PASS_REGULAR_EXPRESSION "bye")
add_test(NAME skip.code COMMAND sh -c "echo SKIP; exit 77")
set_tests_properties(skip.code PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME skip.output COMMAND echo "SKIP: no tool")
set_tests_properties(skip.output PROPERTIES SKIP_REGULAR_EXPRESSION "SKIP:")
add_test(NAME slow COMMAND sleep 10)
set_tests_properties(slow PROPERTIES TIMEOUT 1)
add_test(NAME crash COMMAND sh -c "kill -SEGV $$")
add_test(NAME off COMMAND true)
set_tests_properties(off PROPERTIES DISABLED TRUE)
"""


class Checks:
    failed = 0

    def equal(self, what, actual, expected):
        if actual != expected:
            self.failed += 1
            print(f"FAIL {what}\n  expected: {expected!r}\n  actual:   {actual!r}")


def tally(totals, *args):
    done = subprocess.run([sys.executable, TALLY, totals, *args], capture_output=True, text=True)
    return done.returncode, done.stdout.splitlines()


def main():
    cmake, ctest = sys.argv[1:3]
    check = Checks()
    with tempfile.TemporaryDirectory(prefix="gorvane-tally-") as work:
        source, build = os.path.join(work, "src"), os.path.join(work, "build")
        os.mkdir(source)
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT)
        subprocess.run([cmake, "-S", source, "-B", build], check=True, capture_output=True)

        for jobs in ([], ["-j2"]):
            totals = os.path.join(work, "totals" + "".join(jobs))
            log = os.path.join(work, "log")
            with open(log, "wb") as f:
                subprocess.run([ctest, "--test-dir", build, "--output-on-failure", "--repeat", "until-pass:2", *jobs],
                               stdout=f, stderr=subprocess.STDOUT, cwd=build)
            status, lines = tally(totals, "ctest", "demo", log)
            check.equal(f"{jobs}: status of adding a run", status, 0)
            check.equal(f"{jobs}: the suite's lines", named(lines), {
                "demo: 3 skipped": {"skip.code", "skip.output", "off"},
                "demo: 4 failed": {"bad", "bad.regex", "slow", "crash"},
                "demo: 2 passed only on a second run": {"flaky", "flaky.regex"},
                "demo: 5 passed, 4 failed, 3 skipped": set(),
            })
            tally(totals, "pass", "fuzz", "load_fuzzer")
            status, lines = tally(totals, "close")
            check.equal(f"{jobs}: closing lines", named(lines), {
                "gorvane: 3 skipped": {"demo/skip.code", "demo/skip.output", "demo/off"},
                "gorvane: 2 tests passed only on a second run": {"demo/flaky", "demo/flaky.regex"},
                "gorvane: 6 passed, 4 failed, 3 skipped": set(),
            })
            check.equal(f"{jobs}: the second runs just before the closing line",
                        [line.split(":")[1] for line in lines[-2:]],
                        [" 2 tests passed only on a second run", " 6 passed, 4 failed, 3 skipped"])
            check.equal(f"{jobs}: exit status with failures", status, 1)

        # Only passes: the closing line has no skipped part and no line before it.
        totals = os.path.join(work, "clean")
        tally(totals, "pass", "fuzz", "load_fuzzer")
        check.equal("only passes", tally(totals, "close"), (0, ["gorvane: 1 passed, 0 failed"]))

        # A run that ended without ctest's summary (the guest ran out of time)
        # is a failure, and so is a log whose results do not add up to it.
        cut = os.path.join(work, "cut")
        with open(cut, "w") as f:
            f.write("Test project /x\n    Start 1: ok\n1/2 Test #1: ok ....   Passed    0.01 sec\n    Start 2: e2e\n")
        totals = os.path.join(work, "cut-totals")
        status, lines = tally(totals, "ctest", "guest", cut)
        check.equal("a cut run", lines[-1], "guest: 1 passed, 1 failed, 0 skipped")
        with open(cut, "a") as f:
            f.write("100% tests passed, 0 tests failed out of 2\n")
        status, lines = tally(totals, "ctest", "guest", cut)
        check.equal("a summary the results do not add up to", lines[-1], "guest: 1 passed, 1 failed, 0 skipped")
        check.equal("both count", tally(totals, "close")[1][-1], "gorvane: 2 passed, 2 failed")
    print("tally: " + ("FAILED" if check.failed else "every check passed"))
    return 1 if check.failed else 0


def named(lines):
    """{"suite: what": {names}} of lines like "demo: 2 failed: bad, slow"."""
    result = {}
    for line in lines:
        head, _, names = line.partition(": ")[2].partition(": ")
        result[line.partition(": ")[0] + ": " + head] = set(names.split(", ")) if names else set()
    return result


if __name__ == "__main__":
    sys.exit(main())
