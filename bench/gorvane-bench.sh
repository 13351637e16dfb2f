#!/usr/bin/env bash
# Times a load in the real program under Wine, from the open-file dialog's OK
# to the last row, for 1,000, 10,000 and 100,000 records, next to a bare list
# control filled with the same rows; then a drop of the 100,000-record file on
# the window (to the last row) and a copy of all its rows (Ctrl+A, then Ctrl+C
# until the clipboard holds the text). Each figure is the best of three runs,
# so that other work on the machine weighs less. Prints tables in Markdown.
#   bench/gorvane-bench.sh [build dir, default build/win64]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/win64}
cd "$top"
cmake --build "$build" -j "$(nproc)" --target Gorvane list_bench >/dev/null
"$top/scripts/wine-prefix"
. "$top/scripts/wine-env"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import struct, sys
record = struct.Struct("<III28xii4xi16x")
for n in (1000, 10000, 100000):
    with open(f"{sys.argv[1]}/12345-{n}.dat", "wb") as out:
        out.write(b"".join(record.pack(19 | 12 << 6 | 25 << 10 | (k % 60) << 20, k % 16384, k, 114057865 + k,
                                       22543123 - k, k % 600) for k in range(n)))
PY

bench() {
  for _ in 1 2 3; do
    xvfb-run -a -s "-screen 0 1280x1024x24" wine "$build/bench/list_bench.exe" "$@" 2>/dev/null | tr -d '\r'
  done | sort -g | head -n 1
}

echo "| records | Gorvane, OK to last row (ms) | bare list (ms) | Gorvane / bare |"
echo "|---:|---:|---:|---:|"
for n in 1000 10000 100000; do
  g=$(bench gorvane "$build/shell/Gorvane.exe" "$work/12345-$n.dat" "$n")
  b=$(bench bare "$n")
  echo "| $n | $g | $b | $(python3 -c "print(f'{$g / $b:.2f}')") |"
done

echo
echo "| 100,000 rows | ms |"
echo "|---|---:|"
echo "| dropped on the window, to the last row | $(bench drop "$build/shell/Gorvane.exe" "$work/12345-100000.dat" 100000) |"
echo "| copied: Ctrl+C to the text on the clipboard | $(bench copy "$build/shell/Gorvane.exe" "$work/12345-100000.dat" 100000) |"
