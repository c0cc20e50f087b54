#!/usr/bin/env bash
# Runs one benchmark program under wine64 once for each measure count given and
# prints every figure it reports (lines "figure: <what> = <value> <unit>") side
# by side, with the growth factor from each count to the next.
#   bash bench/growth.sh <Program.exe> <count>...
# BUILD_DIR as for tools/test.sh; NO_BUILD=1 runs the programs as they are built;
# REPEAT=n runs each count n times and reports the median of each figure (on a
# shared machine single runs scatter). The load average is printed with each run.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$repo/build}/x86_64"
program=${1:?usage: growth.sh Program.exe count...}
shift
[ $# -gt 0 ] || { echo "usage: growth.sh Program.exe count..." >&2; exit 1; }
[ -n "${NO_BUILD:-}" ] || bash "$repo/tools/build.sh" x86_64 >/dev/null
exe=$(find "$build" -name "$program" | head -n 1)
[ -n "$exe" ] || { echo "no $program under $build" >&2; exit 1; }
. "$repo/tools/xvfb.sh"
figures=$(mktemp)
stv_start_display
trap 'stv_stop_display; rm -f "$figures"' EXIT
stv_prepare_prefix "$build"
repeat=${REPEAT:-1}
for count in "$@"; do
  for run in $(seq "$repeat"); do
    echo "== $count measures (run $run of $repeat, load average $(cut -d' ' -f1-3 /proc/loadavg))"
    "$build/wine-run.sh" "$exe" "$count" | tr -d '\r' | while IFS= read -r line; do
      echo "$line"
      case $line in figure:*) echo "$count|${line#figure: }" >>"$figures" ;; esac
    done
  done
done
echo
echo "== growth$( [ "$repeat" -gt 1 ] && echo " (medians of $repeat runs)")"
awk -F'|' -v counts="$*" '
  BEGIN { n = split(counts, c, " ") }
  {
    rest = $2
    at = index(rest, " = ")
    what = substr(rest, 1, at - 1)
    split(substr(rest, at + 3), v, " ")
    if (!(what in seen)) { seen[what] = 1; order[++k] = what; unit[what] = v[2] }
    runs[what, $1] = runs[what, $1] " " v[1]
  }
  function median(list,    n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; ++i)
      for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    if (n == 0) return ""
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  END {
    for (key in runs) value[key] = median(runs[key])
    for (i = 1; i <= k; ++i) {
      w = order[i]
      line = sprintf("%-52s", w)
      for (j = 1; j <= n; ++j) {
        x = value[w, c[j]]
        line = line sprintf("  %6s: %10s %s", c[j], x == "" ? "-" : x, unit[w])
        if (j > 1 && value[w, c[j - 1]] > 0 && x != "")
          line = line sprintf(" (x%.1f)", x / value[w, c[j - 1]])
      }
      print line
    }
  }' "$figures"
