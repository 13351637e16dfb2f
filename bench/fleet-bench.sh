#!/usr/bin/env bash
# Times gorvane-export on a fleet: 50 vans over 30 days, a file per van and
# day, 8,640 records a day (1,500 files, 12,960,000 records, 933 MB), next to
# reading the same files: bench/read_bytes (built with the benchmarks) reads
# them in one process with 1 MiB read calls and throws the bytes away, the
# part of an export that cannot be avoided. Both run on a warm page cache, in
# turn, A B A B ..., and the ratio is taken pair by pair. Also gives the CPU seconds over wall
# seconds (how many cores were at work) and the peak memory. Prints a
# Markdown table.
#
#   bench/fleet-bench.sh [PATH/TO/gorvane-export]
#   PAIRS=5 VANS=50 DAYS=30 FLEET=/tmp/fleet READER=build/native/bench/read_bytes bench/fleet-bench.sh
#
# The fleet is made by scripts/make-fleet.py in FLEET (a new folder in the
# temporary folder unless given; made only when it holds no *.dat) and
# removed at the end unless FLEET was given. Needs bash 5, python3 and GNU
# time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
exe=${1:-$here/../build/native/export/gorvane-export}
reader=${READER:-$(dirname "$exe")/../bench/read_bytes}
pairs=${PAIRS:-5}
vans=${VANS:-50}
days=${DAYS:-30}

[ -x "$exe" ] || { echo "no program at $exe (build the native preset first)" >&2; exit 2; }
[ -x "$reader" ] || { echo "no reader at $reader (build the native preset's read_bytes)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
[ -n "${EPOCHREALTIME:-}" ] || { echo "needs bash 5 or later" >&2; exit 2; }

work=$(mktemp -d)
if [ -n "${FLEET:-}" ]; then
  fleet=$FLEET
  trap 'rm -rf "$work"' EXIT
else
  fleet=$work/fleet
  trap 'rm -rf "$work"' EXIT
fi
if ! compgen -G "$fleet/*.dat" > /dev/null; then
  python3 "$here/../scripts/make-fleet.py" --vans "$vans" --days "$days" "$fleet" > /dev/null
fi
files=("$fleet"/*.dat)
bytes=$("$reader" "$fleet" 2>&1 >/dev/null | cut -d' ' -f1)   # and the page cache is warm

# timed COMMAND...: one run, output to /dev/null. Sets run_us (wall
# microseconds), run_cpu (user + system seconds) and run_kb (peak memory).
timed() {
  local start end
  start=${EPOCHREALTIME/[.,]/}
  /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" > /dev/null 2> "$work/stderr"
  end=${EPOCHREALTIME/[.,]/}
  run_us=$((end - start))
  read -r user system run_kb < <(tail -n 1 "$work/time")
  run_cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
}

stats() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s %s %s\n", m, v[1], v[NR] }'
}

echo "A fleet: ${#files[@]} files, $bytes bytes; output to /dev/null ($(nproc) cores, warm cache)."
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)."
echo "Each ratio: $pairs pairs run in turn, median (smallest–largest); the mark is the most the ratio may be."
echo
echo "| Command (A) | A seconds | read seconds | A / read | mark | met | CPU / wall | Peak memory (MiB) |"
echo "|---|---:|---:|---:|---:|---|---:|---:|"
vs_read() {  # label mark arguments...
  local label=$1 mark=$2 i ta tb
  shift 2
  local -a as=() bs=() rs=() us=()
  local kb=0
  timed "$exe" "$@" "$fleet"; timed "$reader" "$fleet"
  for ((i = 0; i < pairs; i++)); do
    timed "$exe" "$@" "$fleet"; ta=$run_us
    if [ "$run_kb" -gt "$kb" ]; then kb=$run_kb; fi
    us+=("$(awk -v c="$run_cpu" -v w="$ta" 'BEGIN { printf "%.3f", c / (w / 1e6) }')")
    timed "$reader" "$fleet"; tb=$run_us
    as+=("$ta"); bs+=("$tb")
    rs+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.4f", a / b }')")
  done
  read -r a _ _ < <(printf '%s\n' "${as[@]}" | stats)
  read -r b _ _ < <(printf '%s\n' "${bs[@]}" | stats)
  read -r r lo hi < <(printf '%s\n' "${rs[@]}" | stats)
  read -r u _ _ < <(printf '%s\n' "${us[@]}" | stats)
  awk -v l="$label" -v a="$a" -v b="$b" -v r="$r" -v lo="$lo" -v hi="$hi" -v u="$u" -v kb="$kb" -v m="$mark" 'BEGIN {
    printf "| %s | %.3f | %.3f | %.2f (%.2f–%.2f) | %s | %s | %.2f | %.0f |\n", l, a / 1e6, b / 1e6, r, lo, hi,
           m, m == "-" ? "-" : (r <= m ? "yes" : "no"), u, kb / 1024 }'
}
vs_read "gorvane-export --daily FLEET" 4 --daily
vs_read "gorvane-export --trips FLEET" 4 --trips
vs_read "gorvane-export --summary FLEET" 4 --summary
vs_read "gorvane-export --fuel FLEET" 4 --fuel
vs_read "gorvane-export FLEET (CSV)" 2
vs_read "gorvane-export -f html FLEET" 15 -f html
vs_read "gorvane-export --daily --threads=1 FLEET" - --daily --threads=1
vs_read "gorvane-export --threads=1 FLEET (CSV)" - --threads=1
echo
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)."
