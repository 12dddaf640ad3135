#!/bin/sh
# The MD5 text of a 1 GiB file by bench_md5 beside md5sum of the same file, alternating which goes
# first, several runs. Prints the median wall and CPU (user + system) times and their ratios
# (ours / md5sum); on a busy machine the CPU ratio is the steadier one.
# usage: bench/md5_vs_md5sum.sh [BIN_DIR [RUNS [MIB]]]
set -eu
bin=${1:-build/bin}
runs=${2:-7}
mib=${3:-1024}
work=$(mktemp -d /tmp/corvane-md5-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
file=$work/data.bin

head -c $((mib * 1048576)) /dev/urandom > "$file"
cat "$file" > /dev/null  # both read from the page cache

# Appends "wall cpu" in seconds to the times file of the side.
timed() {
  side=$1
  shift
  /usr/bin/time -f "%e %U %S" -o "$work/one" "$@" > "$work/$side.out"
  awk '{ print $1, $2 + $3 }' "$work/one" >> "$work/$side.times"
}

i=0
while [ "$i" -lt "$runs" ]; do
  if [ $((i % 2)) -eq 0 ]; then
    timed ours "$bin/bench_md5" "$file"
    timed peer md5sum "$file"
  else
    timed peer md5sum "$file"
    timed ours "$bin/bench_md5" "$file"
  fi
  cmp -s "$work/ours.out" "$work/peer.out" || { echo "digests differ:"; cat "$work/ours.out" "$work/peer.out"; exit 1; }
  i=$((i + 1))
done

. "$(dirname "$0")/median.sh"
ours_wall=$(cut -d' ' -f1 "$work/ours.times" | median)
peer_wall=$(cut -d' ' -f1 "$work/peer.times" | median)
ours_cpu=$(cut -d' ' -f2 "$work/ours.times" | median)
peer_cpu=$(cut -d' ' -f2 "$work/peer.times" | median)
echo "file: ${mib} MiB, runs: $runs, digest: $(cut -d' ' -f1 "$work/ours.out")"
awk -v ow="$ours_wall" -v pw="$peer_wall" -v oc="$ours_cpu" -v pc="$peer_cpu" -v m="$mib" 'BEGIN {
  printf "bench_md5 median: wall %6.2f s (%6.1f MiB/s), cpu %6.2f s\n", ow, m / ow, oc
  printf "md5sum    median: wall %6.2f s (%6.1f MiB/s), cpu %6.2f s\n", pw, m / pw, pc
  printf "ratio ours/md5sum: wall %.3f, cpu %.3f\n", ow / pw, oc / pc }'
