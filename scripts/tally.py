#!/usr/bin/env python3
"""Keeps the counts of one run of scripts/test and writes its closing lines.

    tally.py TOTALS ctest SUITE LOG    adds one ctest run (its output in LOG)
    tally.py TOTALS pass SUITE WHAT    adds one check that passed (the fuzz run)
    tally.py TOTALS fail SUITE WHAT    adds one failure (a build, a run that never finished)
    tally.py TOTALS close              the closing lines; exit status 1 when anything failed

TOTALS is a file of one result a line (suite, name, outcome, runs). A test is
passed, failed or skipped, never two of these: ctest reckons a skipped test
among its "tests passed", here it is counted apart. A test that failed and then
passed when ctest ran it again (--repeat until-pass) counts as passed and is
named, with its suite, in the line before the closing line.
"""

import json
import re
import sys

# "  3/36 Test  #7: e2e.StartsWith ......   Passed    4.12 sec" and, for a
# test's later runs under --repeat, the same without the "3/36".
RESULT = re.compile(r"^\s*(?:\d+/\d+\s+)?Test\s+#(\d+): (.+?) \.+\s*(\*\*\*)?(\S.*)$")
SUMMARY = re.compile(r"^\d+% tests passed, (\d+) tests? failed out of (\d+)")


def outcome(status):
    if status.startswith("Passed"):
        return "passed"
    if status.startswith(("Skipped", "Not Run (Disabled)")):
        return "skipped"
    return "failed"


def read_ctest(text):
    """Per test, in the order of their first result: (name, [ctest's status of each run]); then the summary."""
    runs, order, summary = {}, [], None
    for line in text.replace("\r", "").split("\n"):
        match = RESULT.match(line)
        if match:
            number, name, _, status = match.groups()
            if number not in runs:
                runs[number] = (name, [])
                order.append(number)
            runs[number][1].append(status)
            continue
        match = SUMMARY.match(line)
        if match:
            summary = (int(match.group(1)), int(match.group(2)))
    return [runs[n] for n in order], summary


def results_of_ctest(suite, text):
    """One result per test of the run, and one failure more when the log does not add up."""
    tests, summary = read_ctest(text)
    results = [{"suite": suite, "name": name, "outcome": outcome(statuses[-1]), "runs": len(statuses)}
               for name, statuses in tests]
    disabled = {name for name, statuses in tests if statuses[-1].startswith("Not Run (Disabled")}
    if summary is None:
        results.append({"suite": suite, "name": "(the run ended without ctest's summary)", "outcome": "failed",
                        "runs": 1})
        return results
    failed, total = summary
    # ctest leaves disabled tests out of its total and counts skipped ones in it.
    counted = [r for r in results if r["name"] not in disabled]
    mine_failed = sum(r["outcome"] == "failed" for r in counted)
    if (len(counted), mine_failed) != (total, failed):
        results.append({"suite": suite, "name": f"(the log's {len(counted)} results, {mine_failed} failed, do not match "
                                                f"ctest's {total}, {failed} failed)", "outcome": "failed", "runs": 1})
    return results


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def add(path, results):
    with open(path, "a", encoding="utf-8") as f:
        for result in results:
            f.write(json.dumps(result, ensure_ascii=False) + "\n")


def names(results):
    return ", ".join(r["name"] for r in results)


def report_suite(suite, results):
    """The lines written into the log after a suite: which tests were skipped, failed or needed a second run."""
    lines = []
    for label, chosen in (("skipped", [r for r in results if r["outcome"] == "skipped"]),
                          ("failed", [r for r in results if r["outcome"] == "failed"]),
                          ("passed only on a second run",
                           [r for r in results if r["outcome"] == "passed" and r["runs"] > 1])):
        if chosen:
            lines.append(f"{suite}: {len(chosen)} {label}: {names(chosen)}")
    counts = {k: sum(r["outcome"] == k for r in results) for k in ("passed", "failed", "skipped")}
    lines.append(f"{suite}: {counts['passed']} passed, {counts['failed']} failed, {counts['skipped']} skipped")
    return lines


def closing_lines(results):
    passed = sum(r["outcome"] == "passed" for r in results)
    failed = sum(r["outcome"] == "failed" for r in results)
    skipped = [r for r in results if r["outcome"] == "skipped"]
    retried = [r for r in results if r["outcome"] == "passed" and r["runs"] > 1]

    def qualified(chosen):
        return ", ".join(f"{r['suite']}/{r['name']}" for r in chosen)
    lines = []
    if skipped:
        lines.append(f"gorvane: {len(skipped)} skipped: {qualified(skipped)}")
    if retried:
        lines.append(f"gorvane: {len(retried)} {'test' if len(retried) == 1 else 'tests'} "
                     f"passed only on a second run: {qualified(retried)}")
    last = f"gorvane: {passed} passed, {failed} failed"
    if skipped:
        last += f", {len(skipped)} skipped"
    lines.append(last)
    return lines, failed


def main(argv):
    if len(argv) == 3 and argv[2] == "close":
        lines, failed = closing_lines(load(argv[1]))
        print("\n".join(lines))
        return 1 if failed else 0
    if len(argv) == 5 and argv[2] in ("ctest", "pass", "fail"):
        totals, kind, suite, what = argv[1:]
        if kind == "ctest":
            with open(what, encoding="utf-8", errors="replace") as f:
                results = results_of_ctest(suite, f.read())
        else:
            results = [{"suite": suite, "name": what, "outcome": "passed" if kind == "pass" else "failed", "runs": 1}]
        add(totals, results)
        print("\n".join(report_suite(suite, results)))
        return 0
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
