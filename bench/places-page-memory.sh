#!/usr/bin/env bash
# Peak memory of the report page (-f html) of a track that makes a visit and
# a stretch of speeding every 150 seconds (bench/many-visits.py): the page
# puts its visits' and stretches' features aside as it does its other items,
# so its peak stays the same however many there are. For each count of
# cycles: the features' bytes in the page and the peak memory (GNU time).
# Not a timing: one run each.
#
#   bench/places-page-memory.sh [PATH/TO/gorvane-export]
#   CYCLES="5000 50000" bench/places-page-memory.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
exe=${1:-$here/../build/native/export/gorvane-export}
cycles=${CYCLES:-5000 50000 200000}
[ -x "$exe" ] || { echo "no program at $exe (build the native preset first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "| cycles | records | visits' and stretches' features in the page (MB) | peak memory (MiB) |"
echo "|---:|---:|---:|---:|"
for n in $cycles; do
  rm -rf "$work/track"
  python3 "$here/many-visits.py" --cycles "$n" "$work/track"
  /usr/bin/time -f '%M' -o "$work/time" "$exe" -f html --places="$work/track/places.geojson" --speed-limit=100 \
    --visit-minutes=0 -o "$work/page.html" "$work/track/603-20191225.dat"
  bytes=$(python3 - "$work/page.html" <<'PY'
import sys
html = open(sys.argv[1], encoding="utf-8").read()
total = 0
for name in ("gorvane-visits", "gorvane-speeding"):
    at = html.index(f'id="{name}">')
    total += html.index("</script>", at) - at
print(total)
PY
)
  awk -v n="$n" -v b="$bytes" -v kb="$(tail -n 1 "$work/time")" 'BEGIN {
    printf "| %d | %d | %.1f | %.0f |\n", n, n * 15, b / 1e6, kb / 1024 }'
done
