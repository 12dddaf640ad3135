#!/bin/sh
# The start-up check (LoadRecords + ScanManifest) over a tree of 20 000 files with valid records,
# beside a plain stat walk of the same tree by find, alternating, several runs; prints the medians,
# their ratio (ours / find) and how many files the check digested (must be 0).
# usage: bench/scan_vs_find.sh [BIN_DIR [RUNS [FILES]]]
set -eu
bin=${1:-build/bin}
runs=${2:-9}
files=${3:-20000}
dir=$(mktemp -d /tmp/corvane-scan-bench.XXXXXX)
times=$(mktemp /tmp/corvane-scan-times.XXXXXX)
trap 'rm -rf "$dir" "$times" "$times.ours" "$times.peer" "$times.inner"' EXIT INT TERM

"$bin/bench_scan" make "$dir" "$files"
find "$dir" -printf '%T@ %s %p\n' > /dev/null  # warm the caches for both

now() { date +%s%N; }
run_ours() {
  t0=$(now)
  "$bin/bench_scan" scan "$dir" >> "$times.inner"
  echo $(( $(now) - t0 )) >> "$times.ours"
}
run_peer() { t0=$(now); find "$dir" -printf '%T@ %s %p\n' > /dev/null; echo $(( $(now) - t0 )) >> "$times.peer"; }

i=0
while [ "$i" -lt "$runs" ]; do
  if [ $((i % 2)) -eq 0 ]; then run_ours; run_peer; else run_peer; run_ours; fi
  i=$((i + 1))
done

. "$(dirname "$0")/median.sh"
ours=$(median < "$times.ours")
peer=$(median < "$times.peer")
load=$(cut -d' ' -f1 "$times.inner" | median)
check=$(cut -d' ' -f2 "$times.inner" | median)
digested=$(cut -d' ' -f3 "$times.inner" | sort -n | tail -1)
decisions=$(cut -d' ' -f4 "$times.inner" | sort -u | tr '\n' ' ')
echo "files: $files, runs: $runs"
awk -v o="$ours" -v p="$peer" -v l="$load" -v c="$check" 'BEGIN {
  printf "bench_scan process median: %7.1f ms  (manifest load %.1f ms, LoadRecords+ScanManifest %.1f ms)\n", o / 1e6, l, c
  printf "find stat walk median:     %7.1f ms\n", p / 1e6
  printf "ratio ours/find: %.2f (process), %.2f (check alone)\n", o / p, c * 1e6 / p }'
echo "files digested (most in a run): $digested; decisions: $decisions"
