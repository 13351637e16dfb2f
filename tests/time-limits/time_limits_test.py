#!/usr/bin/env python3
"""Checks the time limits that ctest gives this build's tests, as listed by
`ctest --show-only=json-v1`, with and without GORVANE_TEST_TIME_SCALE.

Usage: time_limits_test.py CTEST BUILD_DIR
"""
import json
import os
import subprocess
import sys


def limits(ctest, build, env):
    """Each test's TIMEOUT (None when it has none) as ctest reads it."""
    run_env = {k: v for k, v in os.environ.items() if not k.startswith("GORVANE_TEST_TIME_")}
    run_env.update(env)
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], env=run_env,
                             check=True, capture_output=True, text=True).stdout
    found = {}
    for test in json.loads(listing)["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        found[test["name"]] = properties.get("TIMEOUT")
    return found


def main():
    ctest, build = sys.argv[1:3]
    base = limits(ctest, build, {})
    timed = {name: seconds for name, seconds in base.items() if seconds is not None}
    failures = []
    if not timed:
        failures.append("the build has no test with a TIMEOUT to check")

    def scaled(scale, ceiling):
        return {name: (min(seconds * scale, ceiling) if seconds <= ceiling else seconds) if seconds is not None
                else None for name, seconds in base.items()}

    cases = [
        ("no scale", {}, base),
        ("scale 1", {"GORVANE_TEST_TIME_SCALE": "1"}, base),
        ("a scale that is no whole number", {"GORVANE_TEST_TIME_SCALE": "2.5x"}, base),
        ("scale 7, the default ceiling", {"GORVANE_TEST_TIME_SCALE": "7"}, scaled(7, 1800)),
        ("scale 7, ceiling 1000", {"GORVANE_TEST_TIME_SCALE": "7", "GORVANE_TEST_TIME_CEILING": "1000"},
         scaled(7, 1000)),
        # A limit of its own above the ceiling is kept, never lowered.
        ("scale 3, ceiling 100", {"GORVANE_TEST_TIME_SCALE": "3", "GORVANE_TEST_TIME_CEILING": "100"},
         scaled(3, 100)),
    ]
    for label, env, want in cases:
        got = limits(ctest, build, env)
        wrong = sorted(name for name in want if got.get(name) != want[name])
        if set(got) != set(want):
            failures.append(f"{label}: the tests listed differ from those without a scale")
        for name in wrong[:10]:
            failures.append(f"{label}: {name}: TIMEOUT {got.get(name)}, want {want[name]}")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(base)} tests, {len(timed)} with a limit of their own, {len(cases)} cases:",
          "failed" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
