#!/bin/bash
# A game of many files, each step beside a peer doing the same work, for 10 000 and 50 000 files
# (about 5 KiB each; COUNTS overrides):
#   publish      `corvane publish`                 beside `zip -r -6` of the game
#   package      `corvane publish --package` (the tree and the full package of the whole game)
#                                                  beside the same `zip -r -6`
#   full update  `corvane update` of an empty installation over single files ("UpdateNow" 1)
#                                                  beside `aria2c -i LIST -j 16 -x 5`
#   re-check     `corvane update` of the up-to-date installation (a check run)
#                                                  beside `rsync -a -n` from the game
#   repair       ten files damaged, `corvane update` beside `rsync -a` from the game
# from nginx on loopback. Every run is checked afterwards (untimed). Prints the median wall time
# of each side, the ratio ours / peer, and the peak memory of our full update.
# Needs: nginx and zip (scripts/install-deps), aria2c (apt-get install aria2), rsync
# (apt-get install rsync), GNU time (/usr/bin/time, apt-get install time), perl.
# Everything stays on 127.0.0.1; run it under scripts/netless to be sure.
# usage: [COUNTS="10000 50000"] bench/update_many_files.sh [BIN_DIR [RUNS]]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
runs=${2:-3}
counts=${COUNTS:-10000 50000}
corvane=$(realpath "$bin/corvane")
[ -x "$corvane" ] || { echo "$corvane is missing; build first" >&2; exit 1; }
for tool in aria2c rsync zip unzip; do
  command -v "$tool" > /dev/null || { echo "$tool is missing: apt-get install -y ${tool/aria2c/aria2}" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: apt-get install -y time" >&2; exit 1; }

. scripts/loopback_nginx.sh
. bench/median.sh
work=$(mktemp -d "${BENCH_TMPDIR:-/var/tmp}/corvane-many-bench.XXXXXX")
trap 'nginx_stop; rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Appends the wall seconds to NAME.times; the command's output goes to NAME.out.
timed() {
  local name=$1 status=0
  shift
  local TIMEFORMAT='%R'
  { time "$@" > "$work/$name.out" 2>&1 || status=$?; } 2> "$work/one"
  [ "$status" -eq 0 ] || { echo "$name failed (exit $status):" >&2; tail -n 20 "$work/$name.out" >&2; exit 1; }
  cat "$work/one" >> "$work/$name.times"
}

same_as_game() {
  diff -r -q -x launcher.dat -x gameclient.ini -x ErrorLog.txt -x update.json -x update.local \
    "$work/game" "$1" || { echo "$1 differs from the game" >&2; exit 1; }
}

new_installation() {
  rm -rf "$1"
  mkdir -p "$1"
  printf '[Main]\r\nDomain=127.0.0.1\r\nClientCommon=%s\r\nDnsServers=none\r\n' "$base" > "$1/launcher.dat"
  printf '[Main]\r\nUpdateNow=1\r\n' > "$1/gameclient.ini"
}

# Ten files of the installation get other bytes.
damage() {
  find "$1/data" -type f -name '*.bin' | sort | awk 'NR % 997 == 1' | head -n 10 |
    while read -r f; do printf 'damaged' | dd of="$f" conv=notrunc status=none; touch -d '2001-01-01' "$f"; done
}

report() {
  local what=$1 ours peer
  ours=$(median < "$work/$2.times")
  peer=$(median < "$work/$3.times")
  awk -v w="$what" -v o="$ours" -v p="$peer" -v g="$4" -v n="$5" \
    'BEGIN { printf "%-12s ours %7.2f s  %-22s %7.2f s  ratio %.2f (goal: at most %s)\n", w, o, n, p, o / p, g }'
}

for count in $counts; do
  rm -rf "$work"/{game,www,package,ours,peer,zip.zip,*.times,nginx}
  perl bench/many_files_game.pl "$work/game" "$count" $((count * 5120)) > /dev/null
  for i in $(seq "$runs"); do
    rm -rf "$work/www" "$work/zip.zip"
    timed publish "$corvane" publish "$work/game" "$work/www/client"
    rm -rf "$work/package"
    timed package "$corvane" publish "$work/game" "$work/package" --package
    unzip -q -t "$work/package/complete/package.zip" > /dev/null || { echo "the full package is damaged" >&2; exit 1; }
    timed zip bash -c "cd '$work/game' && zip -r -6 -q '$work/zip.zip' ."
  done
  nginx_start "$work/www" "$work/nginx"
  base="http://127.0.0.1:$NGINX_PORT/client/"
  find "$work/www" -type f -exec cat {} + > /dev/null
  (cd "$work/www/client" && find . -type f ! -path ./update.json | sed 's|^\./||' | sort) |
    awk -v base="$base" '{ print base $0; print "  out=" $0 }' > "$work/aria2c.list"
  for i in $(seq "$runs"); do
    new_installation "$work/ours"
    /usr/bin/time -f '%M' -o "$work/peak" "$corvane" update "$work/ours" > "$work/full.out" 2>&1 || true
    new_installation "$work/ours"
    timed full "$corvane" update "$work/ours"
    same_as_game "$work/ours"
    rm -rf "$work/peer"
    timed aria2c aria2c -i "$work/aria2c.list" -j 16 -x 5 -d "$work/peer" --console-log-level=error \
      --summary-interval=0 --download-result=hide
    diff -r -q -x update.json "$work/www/client" "$work/peer" > /dev/null || { echo "aria2c's files differ" >&2; exit 1; }
    timed recheck "$corvane" update "$work/ours"
    same_as_game "$work/ours"
    rm -rf "$work/peer"
    cp -a "$work/game" "$work/peer"
    timed rsync_n rsync -a -n "$work/game/" "$work/peer/"
    damage "$work/ours"
    timed repair "$corvane" update "$work/ours"
    same_as_game "$work/ours"
    damage "$work/peer"
    timed rsync rsync -a "$work/game/" "$work/peer/"
    diff -r -q "$work/game" "$work/peer" > /dev/null || { echo "rsync's copy differs" >&2; exit 1; }
  done
  nginx_stop
  echo "== $count files, $(du -sh "$work/game" | cut -f1) in the game; runs: $runs"
  report publish publish zip 1.5 "zip -r -6"
  report package package zip 1.5 "zip -r -6"
  report "full update" full aria2c 1.0 "aria2c -j 16 -x 5"
  report re-check recheck rsync_n 1.0 "rsync -a -n"
  report repair repair rsync 1.5 "rsync -a"
  echo "peak memory of a full update: $(awk '{ printf "%.0f MiB", $1 / 1024 }' "$work/peak") (goal: under 128 MiB)"
done
