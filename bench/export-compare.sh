#!/usr/bin/env bash
# Times two builds of gorvane-export on the same input and options, next to
# reading the same bytes: dd bs=1M for a file, bench/read_bytes (1 MiB reads
# of its *.dat files in one process, built with the benchmarks) for a folder.
# The three run in turn, BEFORE AFTER READ, ROUNDS times on a warm cache,
# output to /dev/null, and each ratio is taken round by round (the machine's
# speed drifts while other work shares it). CPU seconds are user plus system
# as GNU time gives them (to 10 ms), steadier than wall time on a busy
# machine. Prints one Markdown row: medians (smallest–largest).
#
#   bench/export-compare.sh BEFORE AFTER INPUT [OPTION...]
#   ROUNDS=7 bench/export-compare.sh /tmp/gorvane-export.old build/native/export/gorvane-export year.dat -f gpx
#   READER=build/native/bench/read_bytes bench/export-compare.sh OLD NEW fleet/ --daily
#
# Needs bash 5 (EPOCHREALTIME) and GNU time (/usr/bin/time, Debian package
# "time").
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: $0 BEFORE AFTER INPUT [OPTION...]" >&2; exit 2; }
before=$1 after=$2 input=$3
shift 3
rounds=${ROUNDS:-7}
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
[ -n "${EPOCHREALTIME:-}" ] || { echo "needs bash 5 or later" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

here=$(cd "$(dirname "$0")" && pwd)
if [ -d "$input" ]; then
  read_bytes=${READER:-$here/../build/native/bench/read_bytes}
  [ -x "$read_bytes" ] || { echo "no reader at $read_bytes (build the native preset's read_bytes)" >&2; exit 2; }
  reader=("$read_bytes" "$input")
else
  reader=(dd "if=$input" of=/dev/null bs=1M)
fi
"${reader[@]}" > /dev/null 2>&1   # warm the page cache

# timed COMMAND...: one run. Sets run_us (wall microseconds), run_cpu
# (user + system seconds) and run_kb (peak memory).
timed() {
  local start end user system
  start=${EPOCHREALTIME/[.,]/}
  /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" > /dev/null 2> /dev/null || true
  end=${EPOCHREALTIME/[.,]/}
  run_us=$((end - start))
  read -r user system run_kb < <(tail -n 1 "$work/time")
  run_cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
}

stats() {  # the median (smallest–largest) of the numbers on standard input
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f (%.2f–%.2f)\n", m, v[1], v[NR] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f\n", a / b }'; }

timed "$after" "$@" "$input"; timed "${reader[@]}"
afterRead=() beforeRead=() afterBefore=() afterCpu=() beforeCpu=() readCpu=() afterUse=()
kb=0
for ((i = 0; i < rounds; i++)); do
  timed "$before" "$@" "$input"; wb=$run_us; beforeCpu+=("$run_cpu")
  timed "$after" "$@" "$input"; wa=$run_us; afterCpu+=("$run_cpu")
  afterUse+=("$(awk -v c="$run_cpu" -v w="$wa" 'BEGIN { printf "%.3f", c / (w / 1e6) }')")
  if [ "$run_kb" -gt "$kb" ]; then kb=$run_kb; fi
  timed "${reader[@]}"; wr=$run_us; readCpu+=("$run_cpu")
  afterRead+=("$(ratio "$wa" "$wr")"); beforeRead+=("$(ratio "$wb" "$wr")"); afterBefore+=("$(ratio "$wa" "$wb")")
done
printf '| %s | %s | %s | %s | %s | %s | %s | %s | %.0f |\n' "$*" \
  "$(printf '%s\n' "${afterRead[@]}" | stats)" "$(printf '%s\n' "${beforeRead[@]}" | stats)" \
  "$(printf '%s\n' "${afterBefore[@]}" | stats)" "$(printf '%s\n' "${afterCpu[@]}" | stats)" \
  "$(printf '%s\n' "${beforeCpu[@]}" | stats)" "$(printf '%s\n' "${readCpu[@]}" | stats)" \
  "$(printf '%s\n' "${afterUse[@]}" | stats)" "$((kb / 1024))"
