#!/usr/bin/env bash
# Times --visits and --speeding against --trips on a fleet (50 vans over 30
# days, scripts/make-fleet.py) with 10,000 places (bench/make-places.py:
# circles and polygons, some with holes and limits). --trips is the journey
# alone; --visits and --speeding are the same journey with every record
# looked up among the places. The runs go in turn, trips then the other, and
# each ratio is taken pair by pair; also the CPU seconds over wall seconds
# (cores at work) and the peak memory. Next to them, the yardstick: the
# same bytes read with 1 MiB reads (bench/read_bytes, built with the
# benchmarks). Prints a Markdown table.
#
#   bench/places-bench.sh [PATH/TO/gorvane-export]
#   PAIRS=5 VANS=50 DAYS=30 PLACES=10000 FLEET=/tmp/fleet READER=build/native/bench/read_bytes bench/places-bench.sh
#
# The fleet is made in FLEET (a new temporary folder unless given; made only
# when it holds no *.dat) and removed at the end unless FLEET was given.
# Needs bash 5, python3 and GNU time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
exe=${1:-$here/../build/native/export/gorvane-export}
pairs=${PAIRS:-5}
vans=${VANS:-50}
days=${DAYS:-30}
count=${PLACES:-10000}
reader=${READER:-$(dirname "$exe")/../bench/read_bytes}

[ -x "$exe" ] || { echo "no program at $exe (build the native preset first)" >&2; exit 2; }
[ -x "$reader" ] || { echo "no reader at $reader (build the native preset's read_bytes)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
[ -n "${EPOCHREALTIME:-}" ] || { echo "needs bash 5 or later" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fleet=${FLEET:-$work/fleet}
if ! compgen -G "$fleet/*.dat" > /dev/null; then
  python3 "$here/../scripts/make-fleet.py" --vans "$vans" --days "$days" "$fleet" > /dev/null
fi
places=$work/places.geojson
python3 "$here/make-places.py" --count "$count" --vans "$vans" "$places"
files=("$fleet"/*.dat)
bytes=$(cat "${files[@]}" | wc -c)   # and the page cache is warm

# timed COMMAND...: one run, output to /dev/null. Sets run_us (wall
# microseconds), run_cpu (user + system seconds) and run_kb (peak memory).
timed() {
  local start end user system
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

echo "A fleet: ${#files[@]} files, $bytes bytes; $count places; output to /dev/null ($(nproc) cores, warm cache,"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg))."
echo "Each ratio: $pairs pairs run in turn, median (smallest–largest)."
echo
echo "| Command (A) | A seconds | --trips seconds | A / --trips | A / read | CPU / wall | Peak memory (MiB) |"
echo "|---|---:|---:|---:|---:|---:|---:|"
vs_trips() {  # label arguments...
  local label=$1 i ta tb tc
  shift
  local -a as=() bs=() rs=() cs=() us=()
  local kb=0
  timed "$exe" "$@" "$fleet"; timed "$exe" --trips "$fleet"
  for ((i = 0; i < pairs; i++)); do
    timed "$exe" "$@" "$fleet"; ta=$run_us
    if [ "$run_kb" -gt "$kb" ]; then kb=$run_kb; fi
    us+=("$(awk -v c="$run_cpu" -v w="$ta" 'BEGIN { printf "%.3f", c / (w / 1e6) }')")
    timed "$exe" --trips "$fleet"; tb=$run_us
    timed "$reader" "$fleet"; tc=$run_us
    as+=("$ta"); bs+=("$tb")
    rs+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.4f", a / b }')")
    cs+=("$(awk -v a="$ta" -v c="$tc" 'BEGIN { printf "%.4f", a / c }')")
  done
  read -r a _ _ < <(printf '%s\n' "${as[@]}" | stats)
  read -r b _ _ < <(printf '%s\n' "${bs[@]}" | stats)
  read -r r lo hi < <(printf '%s\n' "${rs[@]}" | stats)
  read -r c _ _ < <(printf '%s\n' "${cs[@]}" | stats)
  read -r u _ _ < <(printf '%s\n' "${us[@]}" | stats)
  awk -v l="$label" -v a="$a" -v b="$b" -v r="$r" -v lo="$lo" -v hi="$hi" -v c="$c" -v u="$u" -v kb="$kb" 'BEGIN {
    printf "| %s | %.3f | %.3f | %.2f (%.2f–%.2f) | %.1f | %.2f | %.0f |\n", l, a / 1e6, b / 1e6, r, lo, hi, c, u, kb / 1024 }'
}
vs_trips "gorvane-export --visits --places=PLACES FLEET" --visits "--places=$places"
vs_trips "gorvane-export --speeding --speed-limit=60 --places=PLACES FLEET" --speeding --speed-limit=60 "--places=$places"
vs_trips "gorvane-export --speeding --speed-limit=60 FLEET (no places)" --speeding --speed-limit=60
echo
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)."
