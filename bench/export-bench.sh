#!/usr/bin/env bash
# Times gorvane-export on one year of records (one every 10 s: 3,153,600
# records, about 227 MB) in each format and as a summary, next to dd reading
# the same file, and CSV next to a plain Python struct reader that prints the
# same bytes; takes the peak memory on that file and on one ten times its size.
#
# The machine's speed drifts (other work shares it), so the two commands of a
# comparison run in turn, A B A B ..., and the ratio A/B is taken pair by pair;
# the table gives the median ratio with the smallest and largest. Output goes
# to /dev/null, on a warm cache. Prints a Markdown table.
#
#   bench/export-bench.sh [PATH/TO/gorvane-export]
#   PAIRS=9 PYTHON_PAIRS=2 bench/export-bench.sh
#
# Needs bash 5 (EPOCHREALTIME), python3 and GNU time (/usr/bin/time, Debian
# package "time"), and about 2.5 GB of free space in the temporary folder.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
exe=${1:-$here/../build/native/export/gorvane-export}
records=3153600
pairs=${PAIRS:-7}
python_pairs=${PYTHON_PAIRS:-1}

[ -x "$exe" ] || { echo "no program at $exe (build the native preset first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
[ -n "${EPOCHREALTIME:-}" ] || { echo "needs bash 5 or later" >&2; exit 2; }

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

# timed COMMAND...: one run, output to /dev/null. Sets $run_us (wall
# microseconds) and $run_kb (its peak resident set, from GNU time).
timed() {
  local start end
  start=${EPOCHREALTIME/[.,]/}
  /usr/bin/time -f '%M' -o "$work/rss" "$@" > /dev/null 2> "$work/stderr"
  end=${EPOCHREALTIME/[.,]/}
  run_us=$((end - start))
  run_kb=$(tail -n 1 "$work/rss")
}

# stats: the median, smallest and largest of the numbers on standard input.
stats() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s %s %s\n", m, v[1], v[NR] }'
}

# paired N "A" "B": runs A and B in turn N times (each a command line, split
# by the shell), after one run of each that is not counted. Sets a_s and b_s
# (median seconds), ratio, ratio_min, ratio_max (A/B, pair by pair) and a_kb
# (A's largest peak memory).
paired() {
  local n=$1 a=$2 b=$3 i ta tb
  local -a as=() bs=() rs=()
  a_kb=0
  eval "timed $a"; eval "timed $b"
  for ((i = 0; i < n; i++)); do
    eval "timed $a"; ta=$run_us
    if [ "$run_kb" -gt "$a_kb" ]; then a_kb=$run_kb; fi
    eval "timed $b"; tb=$run_us
    as+=("$ta"); bs+=("$tb")
    rs+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.4f", a / b }')")
  done
  read -r a_s _ _ < <(printf '%s\n' "${as[@]}" | stats)
  read -r b_s _ _ < <(printf '%s\n' "${bs[@]}" | stats)
  read -r ratio ratio_min ratio_max < <(printf '%s\n' "${rs[@]}" | stats)
  a_s=$(awk -v u="$a_s" 'BEGIN { printf "%.3f", u / 1e6 }')
  b_s=$(awk -v u="$b_s" 'BEGIN { printf "%.3f", u / 1e6 }')
}

q=$(printf '%q' "$track")
x=$(printf '%q' "$exe")
dd_cmd="dd if=$q of=/dev/null bs=1M"

echo "One year of records: $records rows, $bytes bytes, output to /dev/null ($(nproc) cores, warm cache)."
echo "Each ratio: $pairs pairs run in turn, median (smallest–largest)."
echo
echo "| Command (A) | A seconds | dd seconds | A / dd | Passes | A / dd per pass | Million rows/s | Peak memory (MiB) |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
vs_dd() {  # label passes arguments...
  local label=$1 passes=$2
  shift 2
  paired "$pairs" "$x $* $q" "$dd_cmd"
  awk -v l="$label" -v a="$a_s" -v b="$b_s" -v r="$ratio" -v lo="$ratio_min" -v hi="$ratio_max" \
      -v p="$passes" -v n="$records" -v kb="$a_kb" 'BEGIN {
    printf "| %s | %.3f | %.3f | %.2f (%.2f–%.2f) | %d | %.2f | %.1f | %.0f |\n",
           l, a, b, r, lo, hi, p, r / p, n / a / 1e6, kb / 1024 }'
}
vs_dd "gorvane-export FILE (CSV)" 1
vs_dd "gorvane-export -f tsv FILE" 1 -f tsv
vs_dd "gorvane-export -f gpx FILE" 1 -f gpx
vs_dd "gorvane-export -f gpx --utc-offset=+08:00 FILE" 1 -f gpx --utc-offset=+08:00
vs_dd "gorvane-export -f kml FILE" 3 -f kml
vs_dd "gorvane-export -f geojson FILE" 2 -f geojson
vs_dd "gorvane-export --summary FILE" 1 --summary

echo
paired "$python_pairs" "python3 $(printf '%q' "$here/export-bench.py") csv $q" "$x $q"
awk -v a="$a_s" -v b="$b_s" -v r="$ratio" -v lo="$ratio_min" -v hi="$ratio_max" -v n="$python_pairs" 'BEGIN {
  printf "The Python struct reader, the same CSV: %.3f s against %.3f s, %.0f times as long (%.0f–%.0f, %d pair%s).\n",
         a, b, r, lo, hi, n, n == 1 ? "" : "s" }'

# Ten years' worth in one file (the year file ten times over): the memory
# stays the same whatever the size.
big=$work/12345-big.dat
for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$track"; done > "$big"
rm -f "$track"
big_kb=0
for format in csv tsv gpx kml geojson; do
  timed "$exe" -f "$format" "$big"
  if [ "$run_kb" -gt "$big_kb" ]; then big_kb=$run_kb; fi
done
timed "$exe" --summary "$big"
if [ "$run_kb" -gt "$big_kb" ]; then big_kb=$run_kb; fi
paired 1 "$x $(printf '%q' "$big")" "dd if=$(printf '%q' "$big") of=/dev/null bs=1M"
awk -v kb="$big_kb" -v a="$a_s" -v r="$ratio" 'BEGIN {
  printf "Ten times the file: the largest peak memory of all formats %.0f MiB; CSV %.2f s, %.2f times dd (one pair).\n",
         kb / 1024, a, r }'
rm -f "$big"
