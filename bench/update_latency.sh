#!/bin/bash
# Many small files over a distant link: 2 000 files of about 8 KiB (16 MiB) published with
# `corvane publish`, served by nginx on loopback behind bench/delay_proxy.py, which delays every
# byte by DELAY_MS (default 25) in each direction. `corvane update` of an empty installation over
# single files ("UpdateNow" 1) beside `aria2c -i LIST -j 16 -x 5` fetching the same published
# files through the same proxy, alternating which goes first, several runs. Every run is checked
# afterwards (untimed): ours must equal the game, aria2c's the published files. Prints the median
# wall times and the ratio ours / aria2c (goal: at most 1.0).
# Needs: nginx (scripts/install-deps), aria2c (apt-get install aria2), python3, perl.
# Everything stays on 127.0.0.1; run it under scripts/netless to be sure.
# usage: [DELAY_MS=25] [FILES=2000] bench/update_latency.sh [BIN_DIR [RUNS]]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
runs=${2:-3}
delay=${DELAY_MS:-25}
count=${FILES:-2000}
corvane=$bin/corvane
[ -x "$corvane" ] || { echo "$corvane is missing; build first" >&2; exit 1; }
command -v aria2c > /dev/null || { echo "aria2c is missing: apt-get install -y aria2" >&2; exit 1; }
command -v python3 > /dev/null || { echo "python3 is missing: apt-get install -y python3" >&2; exit 1; }

. scripts/loopback_nginx.sh
work=$(mktemp -d "${BENCH_TMPDIR:-/var/tmp}/corvane-latency-bench.XXXXXX")
proxy_pid=""
trap '[ -n "$proxy_pid" ] && kill "$proxy_pid" 2> /dev/null; nginx_stop; rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

perl bench/many_files_game.pl "$work/game" "$count" $((count * 8192)) > /dev/null
"$corvane" publish "$work/game" "$work/www/client" > "$work/publish.out" 2>&1 || { cat "$work/publish.out" >&2; exit 1; }
nginx_start "$work/www" "$work/nginx"
python3 bench/delay_proxy.py 0 "$NGINX_PORT" "$delay" "$work/proxy.port" &
proxy_pid=$!
for _ in $(seq 100); do [ -s "$work/proxy.port" ] && break; sleep 0.05; done
[ -s "$work/proxy.port" ] || { echo "the delay proxy did not start" >&2; exit 1; }
base="http://127.0.0.1:$(cat "$work/proxy.port")/client/"
find "$work/www" -type f -exec cat {} + > /dev/null

(cd "$work/www/client" && find . -type f ! -path ./update.json | sed 's|^\./||' | sort) |
  awk -v base="$base" '{ print base $0; print "  out=" $0 }' > "$work/aria2c.list"
files=$(grep -c '^  out=' "$work/aria2c.list")
bytes=$(find "$work/www/client" -type f ! -path '*/client/update.json' -printf '%s\n' | awk '{ s += $1 } END { print s }')

timed() {
  local side=$1 status=0
  shift
  local TIMEFORMAT='%R'
  { time "$@" > "$work/$side.out" 2>&1 || status=$?; } 2> "$work/one"
  [ "$status" -eq 0 ] || { echo "$side failed (exit $status):" >&2; tail -n 20 "$work/$side.out" >&2; exit 1; }
  cat "$work/one" >> "$work/$side.times"
}

run_ours() {
  rm -rf "$work/ours"
  mkdir -p "$work/ours"
  printf '[Main]\r\nDomain=127.0.0.1\r\nClientCommon=%s\r\nDnsServers=none\r\n' "$base" > "$work/ours/launcher.dat"
  printf '[Main]\r\nUpdateNow=1\r\n' > "$work/ours/gameclient.ini"
  timed ours "$corvane" update "$work/ours"
  diff -r -q -x launcher.dat -x gameclient.ini -x ErrorLog.txt -x update.json -x update.local \
    "$work/game" "$work/ours" || { echo "ours: the installation differs from the game" >&2; exit 1; }
}

run_peer() {
  rm -rf "$work/peer"
  timed peer aria2c -i "$work/aria2c.list" -j 16 -x 5 -d "$work/peer" --console-log-level=error \
    --summary-interval=0 --download-result=hide
  diff -r -q -x update.json "$work/www/client" "$work/peer" ||
    { echo "aria2c: its files differ from the published ones" >&2; exit 1; }
}

i=0
while [ "$i" -lt "$runs" ]; do
  if [ $((i % 2)) -eq 0 ]; then run_ours; run_peer; else run_peer; run_ours; fi
  i=$((i + 1))
done

. bench/median.sh
ours=$(median < "$work/ours.times")
peer=$(median < "$work/peer.times")
echo "$files files, $(awk -v b="$bytes" 'BEGIN { printf "%.1f MiB", b / 1048576 }') through a proxy adding ${delay} ms each way; runs: $runs"
echo "ours   wall times: $(tr '\n' ' ' < "$work/ours.times")"
echo "aria2c wall times: $(tr '\n' ' ' < "$work/peer.times")"
awk -v o="$ours" -v p="$peer" 'BEGIN {
  printf "corvane update median %.2f s, aria2c -j 16 -x 5 median %.2f s\n", o, p
  printf "ratio ours/aria2c: %.2f (goal: at most 1.0)\n", o / p }'
