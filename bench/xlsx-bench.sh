#!/usr/bin/env bash
# Times gorvane-export -f xlsx (the workbook) against -f csv of the same file,
# and each against dd reading the same bytes: on the example day
# (examples/24680-20191226.dat, 2,921 records) and on its year
# (bench/year-of-days.py: 365 copies, 1,066,165 records, so "Records 2" too).
# Takes each one's peak memory and the workbook's size.
#
# The machine's speed drifts (other work shares it), so the commands of a
# comparison run in turn, A B A B ..., and the ratio A/B is taken pair by pair;
# the table gives the median ratio with the smallest and largest. Output goes
# to a file in the temporary folder (the workbook is not written onto a
# terminal or /dev/null alike: both go to a file), on a warm cache.
#
#   bench/xlsx-bench.sh [PATH/TO/gorvane-export]
#   PAIRS=7 bench/xlsx-bench.sh
#
# Needs bash 5 (EPOCHREALTIME), python3 and GNU time (/usr/bin/time).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
exe=${1:-$here/../build/native/export/gorvane-export}
pairs=${PAIRS:-5}

[ -x "$exe" ] || { echo "no program at $exe (build the native preset first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
[ -n "${EPOCHREALTIME:-}" ] || { echo "needs bash 5 or later" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/../scripts/make-examples.py" "$work/examples" > /dev/null
day=$work/examples/24680-20191226.dat
year=$work/24680-20190101.dat
python3 "$here/year-of-days.py" "$day" "$year" > /dev/null

# timed COMMAND...: one run. Sets $run_us (wall microseconds) and $run_kb
# (its peak resident set, from GNU time).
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

# paired N "A" "B": A and B in turn N times, after one run of each that is not
# counted. Sets a_s, b_s (median seconds), ratio, ratio_min, ratio_max (A/B,
# pair by pair), a_kb and b_kb (the largest peak memory of each).
paired() {
  local n=$1 a=$2 b=$3 i ta tb
  local -a as=() bs=() rs=()
  a_kb=0 b_kb=0
  eval "timed $a"; eval "timed $b"
  for ((i = 0; i < n; i++)); do
    eval "timed $a"; ta=$run_us
    if [ "$run_kb" -gt "$a_kb" ]; then a_kb=$run_kb; fi
    eval "timed $b"; tb=$run_us
    if [ "$run_kb" -gt "$b_kb" ]; then b_kb=$run_kb; fi
    as+=("$ta"); bs+=("$tb")
    rs+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.4f", a / b }')")
  done
  read -r a_s _ _ < <(printf '%s\n' "${as[@]}" | stats)
  read -r b_s _ _ < <(printf '%s\n' "${bs[@]}" | stats)
  read -r ratio ratio_min ratio_max < <(printf '%s\n' "${rs[@]}" | stats)
  a_s=$(awk -v u="$a_s" 'BEGIN { printf "%.3f", u / 1e6 }')
  b_s=$(awk -v u="$b_s" 'BEGIN { printf "%.3f", u / 1e6 }')
}

x=$(printf '%q' "$exe")
out=$(printf '%q' "$work/out")

echo "gorvane-export -f xlsx against -f csv, $pairs pairs each run in turn, median ratio (smallest–largest);"
echo "$(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg) at the start."
echo
echo "| File | records | xlsx s | csv s | xlsx / csv | xlsx / dd | csv / dd | xlsx peak MiB | csv peak MiB | workbook MB | CSV MB |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for which in day year; do
  file=${!which}
  q=$(printf '%q' "$file")
  cat "$file" > /dev/null   # warm the page cache
  paired "$pairs" "$x -f xlsx -o $out.xlsx $q" "$x -o $out.csv $q"
  xs=$a_s cs=$b_s r=$ratio rlo=$ratio_min rhi=$ratio_max xkb=$a_kb ckb=$b_kb
  paired "$pairs" "$x -f xlsx -o $out.xlsx $q" "dd if=$q of=/dev/null bs=1M"
  xd=$ratio
  paired "$pairs" "$x -o $out.csv $q" "dd if=$q of=/dev/null bs=1M"
  cd_=$ratio
  awk -v f="$which" -v n="$(($(stat -c %s "$file") / 72))" -v xs="$xs" -v cs="$cs" -v r="$r" -v lo="$rlo" \
      -v hi="$rhi" -v xd="$xd" -v cd="$cd_" -v xkb="$xkb" -v ckb="$ckb" \
      -v xb="$(stat -c %s "$work/out.xlsx")" -v cb="$(stat -c %s "$work/out.csv")" 'BEGIN {
    printf "| %s | %d | %.3f | %.3f | %.1f (%.1f–%.1f) | %.0f | %.1f | %.0f | %.0f | %.1f | %.1f |\n",
           f, n, xs, cs, r, lo, hi, xd, cd, xkb / 1024, ckb / 1024, xb / 1e6, cb / 1e6 }'
done
echo
echo "Load average $(cut -d ' ' -f 1-3 /proc/loadavg) at the end."
