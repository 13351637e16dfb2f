#!/usr/bin/env bash
# Times gorvane-export on one year of records (one every 10 s: 3,153,600
# records, about 227 MB) in each format and as a summary to /dev/null, next to dd reading the
# same file and a plain Python struct reader that prints the same CSV, and
# takes its peak memory on that file and on one ten times its size.
# Prints a Markdown table; figures are medians of a few runs, on a warm cache.
#
#   bench/export-bench.sh [PATH/TO/gorvane-export]
#
# Needs python3 and GNU time (/usr/bin/time, Debian package "time"), and
# about 2.5 GB of free space in the temporary folder for the large file.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
exe=${1:-$here/../build/native/export/gorvane-export}
records=3153600
runs=${RUNS:-5}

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

# median_of N COMMAND...: sets $seconds (median wall time of N runs) and
# $peak_kb (largest resident set of those runs, from GNU time).
median_of() {
  local n=$1; shift
  local times=()
  peak_kb=0
  for ((i = 0; i < n; i++)); do
    local start end rss
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/rss" "$@" > /dev/null 2> "$work/stderr"
    end=$(date +%s%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')")
    rss=$(tail -n 1 "$work/rss")
    if [ "$rss" -gt "$peak_kb" ]; then peak_kb=$rss; fi
  done
  seconds=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
}

median_of "$runs" "$exe" "$track"
csv_s=$seconds csv_kb=$peak_kb
median_of "$runs" "$exe" -f tsv "$track"
tsv_s=$seconds tsv_kb=$peak_kb
median_of "$runs" "$exe" -f gpx "$track"
gpx_s=$seconds gpx_kb=$peak_kb
median_of "$runs" "$exe" -f kml "$track"
kml_s=$seconds kml_kb=$peak_kb
median_of "$runs" "$exe" -f geojson "$track"
geojson_s=$seconds geojson_kb=$peak_kb
median_of "$runs" "$exe" -f gpx --utc-offset=+08:00 "$track"
gpxutc_s=$seconds gpxutc_kb=$peak_kb
median_of "$runs" "$exe" --summary "$track"
summary_s=$seconds summary_kb=$peak_kb
median_of "$runs" dd if="$track" of=/dev/null bs=1M
dd_s=$seconds dd_kb=$peak_kb
median_of 1 python3 "$here/export-bench.py" csv "$track"
py_s=$seconds py_kb=$peak_kb

# Ten years' worth in one file (the year file ten times over): the memory
# stays the same whatever the size.
big=$work/12345-big.dat
for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$track"; done > "$big"
median_of 1 "$exe" "$big"
big_s=$seconds big_kb=$peak_kb
rm -f "$big"

row() {  # name seconds peak_kb [records]
  awk -v name="$1" -v s="$2" -v kb="$3" -v base="$csv_s" -v n="${4:-$records}" 'BEGIN {
    printf "| %s | %.3f | %.1f | %.2f | %.0f |\n", name, s, n / s / 1e6, s / base, kb / 1024 }'
}

echo "One year of records: $records rows, $bytes bytes, to /dev/null ($(nproc) cores, median of $runs runs, warm cache)"
echo
echo "| Command | Seconds | Million rows/s | Time vs CSV | Peak memory (MiB) |"
echo "|---|---:|---:|---:|---:|"
row "gorvane-export FILE (CSV)" "$csv_s" "$csv_kb"
row "gorvane-export -f tsv FILE" "$tsv_s" "$tsv_kb"
row "gorvane-export -f gpx FILE" "$gpx_s" "$gpx_kb"
row "gorvane-export -f gpx --utc-offset=+08:00 FILE" "$gpxutc_s" "$gpxutc_kb"
row "gorvane-export -f kml FILE (three passes)" "$kml_s" "$kml_kb"
row "gorvane-export -f geojson FILE (two passes)" "$geojson_s" "$geojson_kb"
row "gorvane-export --summary FILE" "$summary_s" "$summary_kb"
row "gorvane-export on ten times the file (CSV, one run)" "$big_s" "$big_kb" $((records * 10))
row "dd if=FILE of=/dev/null bs=1M" "$dd_s" "$dd_kb"
row "Python struct reader, the same CSV (one run)" "$py_s" "$py_kb"
echo
awk -v c="$csv_s" -v p="$py_s" -v d="$dd_s" 'BEGIN {
  printf "CSV is %.0f times as fast as the Python reader and takes %.1f times as long as dd.\n", p / c, c / d }'
