#!/usr/bin/env bash
# Times gorvane-export on one year of records (one every 10 s: 3,153,600
# records, about 227 MB), writing CSV to /dev/null, next to dd reading the same
# file and next to a plain Python struct reader that prints the same texts.
# Prints a Markdown table; figures are the best of a few runs, on a warm cache.
#
#   bench/export-bench.sh [PATH/TO/gorvane-export]
#
# Needs python3 and GNU time (/usr/bin/time, Debian package "time").
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
exe=${1:-$here/../build/native/export/gorvane-export}
records=3153600
runs=${RUNS:-3}

[ -x "$exe" ] || { echo "no program at $exe (build the native preset first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
track=$work/12345-20190101.dat

python3 "$here/export-bench.py" generate "$track" "$records"
bytes=$(stat -c %s "$track")
cat "$track" > /dev/null   # warm the page cache

# The same texts: the program's CSV and the Python reader's, byte for byte.
ours=$("$exe" "$track" | sha256sum)
theirs=$(python3 "$here/export-bench.py" csv "$track" | sha256sum)
if [ "$ours" != "$theirs" ]; then
  echo "gorvane-export and the Python reader disagree" >&2
  exit 1
fi

# best_of N COMMAND...: sets $seconds (best wall time of N runs) and $peak_kb
# (largest resident set of those runs, from GNU time).
best_of() {
  local n=$1; shift
  seconds=
  peak_kb=0
  for ((i = 0; i < n; i++)); do
    local start end elapsed rss
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/rss" "$@" > /dev/null 2> "$work/stderr"
    end=$(date +%s%N)
    elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    rss=$(tail -n 1 "$work/rss")
    if [ -z "$seconds" ] || awk -v a="$elapsed" -v b="$seconds" 'BEGIN { exit !(a < b) }'; then
      seconds=$elapsed
    fi
    if [ "$rss" -gt "$peak_kb" ]; then peak_kb=$rss; fi
  done
}

best_of "$runs" "$exe" "$track"
export_s=$seconds export_kb=$peak_kb
# The same with transparent huge pages for the file's block (glibc 2.35 and
# later): on a machine with THP in "madvise" mode this shows how much of the
# time goes to faulting in and walking 4 KiB pages.
best_of "$runs" env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$exe" "$track"
thp_s=$seconds thp_kb=$peak_kb
best_of "$runs" dd if="$track" of=/dev/null bs=1M
dd_s=$seconds dd_kb=$peak_kb
best_of 1 python3 "$here/export-bench.py" csv "$track"
py_s=$seconds py_kb=$peak_kb

row() {  # name seconds peak_kb
  awk -v name="$1" -v s="$2" -v kb="$3" -v base="$export_s" -v n="$records" -v bytes="$bytes" 'BEGIN {
    printf "| %s | %.3f | %.1f | %.0f | %.2f | %.0f |\n", name, s, n / s / 1e6, bytes / s / 1e6, s / base, kb / 1024 }'
}

echo "One year of records: $records rows, $bytes bytes, CSV to /dev/null ($(nproc) cores, best of $runs runs;"
echo "transparent huge pages: $(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null || echo unknown))"
echo
echo "| Command | Seconds | Million rows/s | MB/s read | Time vs gorvane-export | Peak memory (MiB) |"
echo "|---|---:|---:|---:|---:|---:|"
row "gorvane-export FILE > /dev/null" "$export_s" "$export_kb"
row "the same, GLIBC_TUNABLES=glibc.malloc.hugetlb=1" "$thp_s" "$thp_kb"
row "dd if=FILE of=/dev/null bs=1M" "$dd_s" "$dd_kb"
row "Python struct reader > /dev/null" "$py_s" "$py_kb"
