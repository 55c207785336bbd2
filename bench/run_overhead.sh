#!/bin/sh
# ./run's own cost on an up-to-date build: `./run korvex version` and
# `build/bin/korvex version` (with build/lib on the library path) alternate
# RUNS times (default 21); shown are the median of each, and the median of
# the per-pair differences with their spread (aim: ./run adds at most 50 ms).
#   sh bench/run_overhead.sh [RUNS]
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
RUNS=${1:-21}
"$ROOT/run" korvex version >/dev/null || { echo "run_overhead: ./run korvex version failed" >&2; exit 1; }
now() { date +%s%N; }
T=$(mktemp -d /tmp/korvex-run-overhead-XXXXXX) || exit 1
trap 'rm -rf "$T"' EXIT
i=0
while [ "$i" -lt "$RUNS" ]; do
    a=$(now)
    "$ROOT/run" korvex version >/dev/null
    b=$(now)
    LD_LIBRARY_PATH="$ROOT/build/lib" "$ROOT/build/bin/korvex" version >/dev/null
    c=$(now)
    echo $(((b - a) / 1000)) >>"$T/run"
    echo $(((c - b) / 1000)) >>"$T/direct"
    echo $(((b - a - (c - b)) / 1000)) >>"$T/diff"
    i=$((i + 1))
done
# median (min..max) of a file of microseconds, in milliseconds
stats() {
    sort -n "$1" | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.1f ms (%.1f..%.1f)", m / 1000, v[1] / 1000, v[NR] / 1000 }'
}
echo "over $RUNS alternating pairs, median (min..max):"
echo "  ./run korvex version:            $(stats "$T/run")"
echo "  build/bin/korvex version:        $(stats "$T/direct")"
echo "  ./run's own cost, pair by pair:  $(stats "$T/diff")  aim: at most 50 ms"
