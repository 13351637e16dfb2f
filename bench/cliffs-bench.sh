#!/usr/bin/env bash
# Strange input against real input of the same size, in every mode: the
# files of bench/cliffs.py (a fuel sensor swinging every 30 s, all-zero
# records, one instant repeated, every position off the earth, every record
# earlier than the one before) next to a realistic file of as many records.
# The cost is counted in instructions (valgrind's callgrind; a shared,
# noisy machine makes wall time useless for this), the memory is the peak
# resident set of a run without valgrind (GNU time). A mode may cost at most
# three times on strange input what it costs on real input. Prints a
# Markdown table.
#
#   bench/cliffs-bench.sh [PATH/TO/gorvane-export]
#   RECORDS=1000000 bench/cliffs-bench.sh
#
# Needs python3, valgrind and GNU time (/usr/bin/time); about 6 * 72 bytes
# of free space a record in the temporary folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=${1:-$here/../build/native/export/gorvane-export}
records=${RECORDS:-200000}
[ -x "$exe" ] || { echo "no program at $exe (build the native preset first)" >&2; exit 2; }
command -v valgrind > /dev/null || { echo "needs valgrind (apt-get install valgrind)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/cliffs.py" "$work" "$records"

# instructions FILE MODE...: the instructions one run executes, every thread's.
instructions() {
  local file=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$exe" "$@" "$file" 2>&1 > /dev/null |
    awk '/Collected :/ { print $NF }'
}
# peak FILE MODE...: the peak resident set of one run, MiB.
peak() {
  local file=$1
  shift
  /usr/bin/time -f '%M' -o "$work/time" "$exe" "$@" "$file" > /dev/null 2>&1 || true
  awk '{ printf "%.0f", $1 / 1024 }' "$work/time"
}

modes=("" "-f tsv" "-f gpx" "-f kml" "-f geojson" "-f html" "--summary" "--trips" "--trips -f geojson"
       "--fuel" "--fuel -f geojson" "--daily")
strange=(zeros instant swing offearth backwards)
echo "$records records a file; load average $(cut -d' ' -f1-3 /proc/loadavg)."
echo "Each cell: instructions on the strange file / on the realistic one (mark 3), peak MiB."
echo
printf '| Mode | real (M instructions, MiB) |'
for s in "${strange[@]}"; do printf ' %s |' "$s"; done
printf '\n|---|---:|'
for s in "${strange[@]}"; do printf -- '---:|'; done
printf '\n'
for mode in "${modes[@]}"; do
  read -r -a args <<< "$mode"
  real=$(instructions "$work/1-real.dat" "${args[@]}")
  printf '| %s | %.0f, %s |' "${mode:-csv}" "$(awk -v n="$real" 'BEGIN { print n / 1e6 }')" \
    "$(peak "$work/1-real.dat" "${args[@]}")"
  for s in "${strange[@]}"; do
    file=$(echo "$work"/?-"$s".dat)
    n=$(instructions "$file" "${args[@]}")
    printf ' %s, %s |' "$(awk -v a="$n" -v b="$real" 'BEGIN { r = a / b; printf "%.2f%s", r, (r > 3 ? " (over)" : "") }')" \
      "$(peak "$file" "${args[@]}")"
  done
  printf '\n'
done
