#!/bin/bash
# One file from nginx on loopback by `corvane download` (5 connections) beside `aria2c -x5 -s5`
# and `curl` (one connection), alternating which goes first, several runs; every result is
# compared with the served file (untimed). Two scenarios:
#   unlimited  a MIB file at full loopback speed;
#   limited    a LIMITED_MIB file while nginx limits each connection to RATE bytes per second,
#              which shows what five connections buy.
# Prints the median wall time and peak resident memory (GNU time) of each side and the ratios.
# Goals: unlimited ours/aria2c wall <= 1.0; limited throughput >= 4.5 x curl's and above
# aria2c's; peak memory of ours <= 128 MiB.
# nginx's limit_rate lets each request send one second's worth at once before it throttles, so a
# client that makes more requests (ours: 16 ranges, aria2c: 5 segments, curl: 1) gets more of
# that head start; the file is large enough for the limit to dominate all the same.
# usage: bench/download_vs_peers.sh [BIN_DIR [RUNS [MIB [LIMITED_MIB [RATE]]]]]
# BASELINE=path/to/another/corvane adds that build as a fourth side ("base"), run in turn with the
# others, for before-and-after figures taken under the same load.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
runs=${2:-5}
mib=${3:-512}
limited_mib=${4:-256}
rate=${5:-8388608}
corvane=$bin/corvane
[ -x "$corvane" ] || { echo "$corvane is missing; build first" >&2; exit 1; }
for tool in aria2c curl nginx; do
  command -v "$tool" > /dev/null || [ -x "/usr/sbin/$tool" ] || { echo "$tool is missing (apt-get install -y aria2 curl nginx-light)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: apt-get install -y time" >&2; exit 1; }

. scripts/loopback_nginx.sh

work=$(mktemp -d /tmp/corvane-download-bench.XXXXXX)
trap 'nginx_stop; rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# timed SIDE SCENARIO COMMAND...: appends "wall_seconds peak_kib" to $work/SCENARIO.SIDE.
timed() {
  local side=$1 scenario=$2 status=0
  shift 2
  /usr/bin/time -f "%e %M" -o "$work/one" "$@" > "$work/$side.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { echo "$side failed (exit $status):" >&2; tail -n 20 "$work/$side.out" >&2; exit 1; }
  cat "$work/one" >> "$work/$scenario.$side"
}

# run_side SIDE SCENARIO NAME: one download of NAME into a fresh folder, then the check.
run_side() {
  local side=$1 scenario=$2 name=$3 out=$work/out
  local url=http://127.0.0.1:$NGINX_PORT/$name
  rm -rf "$out"
  mkdir -p "$out"
  case "$side" in
    ours) timed ours "$scenario" "$corvane" download "$url" "$out" --connections 5 ;;
    base) timed base "$scenario" "$BASELINE" download "$url" "$out" --connections 5 ;;
    aria2c) timed aria2c "$scenario" aria2c -x5 -s5 --file-allocation=none --allow-overwrite=true \
              --console-log-level=warn --summary-interval=0 --download-result=hide -d "$out" -o "$name" "$url" ;;
    curl) timed curl "$scenario" curl -sS -o "$out/$name" "$url" ;;
  esac
  cmp -s "$work/www/$name" "$out/$name" || { echo "$side: $name differs from the served file" >&2; exit 1; }
  rm -rf "$out"
}

scenario() {
  local scenario=$1 name=$2 limit=$3 i=0
  rm -rf "$work/nginx"
  nginx_start "$work/www" "$work/nginx" "$limit"
  cat "$work/www/$name" > /dev/null  # served from the page cache
  while [ "$i" -lt "$runs" ]; do
    case $((i % 3)) in
      0) order="ours aria2c curl" ;;
      1) order="aria2c curl ours" ;;
      *) order="curl ours aria2c" ;;
    esac
    if [ -n "${BASELINE:-}" ]; then
      if [ $((i % 2)) -eq 0 ]; then order="base $order"; else order="$order base"; fi
    fi
    for side in $order; do run_side "$side" "$scenario" "$name"; done
    i=$((i + 1))
  done
  nginx_stop
}

. bench/median.sh
wall() { cut -d' ' -f1 "$work/$1.$2" | median; }
peak_mib() { cut -d' ' -f2 "$work/$1.$2" | sort -n | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'; }

report() {
  local scenario=$1 size_mib=$2
  echo "== $scenario: $size_mib MiB, $runs runs (median wall, highest peak memory)"
  for side in ${BASELINE:+base} ours aria2c curl; do
    awk -v s="$side" -v w="$(wall "$scenario" "$side")" -v m="$(peak_mib "$scenario" "$side")" -v n="$size_mib" \
      'BEGIN { printf "  %-7s wall %7.3f s  %8.1f MiB/s  peak %7.1f MiB\n", s, w, n / w, m }'
  done
  awk -v o="$(wall "$scenario" ours)" -v a="$(wall "$scenario" aria2c)" -v c="$(wall "$scenario" curl)" \
    'BEGIN { printf "  wall ratio ours/aria2c %.3f, ours/curl %.3f; throughput ours/curl %.2f x, ours/aria2c %.2f x\n", o / a, o / c, c / o, a / o }'
  [ -z "${BASELINE:-}" ] || awk -v b="$(wall "$scenario" base)" -v a="$(wall "$scenario" aria2c)" \
    'BEGIN { printf "  wall ratio base/aria2c %.3f\n", b / a }'
}

mkdir -p "$work/www"
head -c $((mib * 1048576)) /dev/urandom > "$work/www/big.bin"
head -c $((limited_mib * 1048576)) /dev/urandom > "$work/www/limited.bin"

scenario unlimited big.bin 0
scenario limited limited.bin "$rate"
echo "corvane download vs aria2c -x5 -s5 vs curl, nginx on loopback"
report unlimited "$mib"
report limited "$limited_mib"
echo "  (limited: nginx limit_rate $rate bytes/s per connection)"
