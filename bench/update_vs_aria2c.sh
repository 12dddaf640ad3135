#!/bin/bash
# An update of the demo's sample game into an empty folder over single files (`corvane update`
# with "UpdateNow" 1, so the run fetches every entry as its own file) beside
# `aria2c -i LIST -j 5 -x 5` fetching the same published files from the same nginx on loopback,
# alternating which goes first, several runs. Every run of both sides is checked afterwards
# (untimed): ours must equal the sample game, aria2c's the published files. Prints the median wall
# and CPU (user + system) times and the ratios ours / aria2c. Ours also unpacks the archives and
# digests every file, which aria2c does not; so the same work is then timed on aria2c's files with
# unzip and md5sum -c, and a second ratio compares ours with aria2c plus that.
# The work folder is on disk (/var/tmp), where installations live, unless BENCH_TMPDIR names
# another place. On a disk that others are using, aria2c's syncs (about three per file) make its
# times vary by a factor of five; BENCH_TMPDIR=/dev/shm takes the disk out (then the run is bound
# by the processor: the digests alone take longer than aria2c's whole transfer on two cores).
# usage: [BENCH_TMPDIR=DIR] bench/update_vs_aria2c.sh [BIN_DIR [RUNS]]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bin}
runs=${2:-5}
corvane=$bin/corvane
[ -x "$corvane" ] || { echo "$corvane is missing; build first" >&2; exit 1; }
command -v aria2c > /dev/null || { echo "aria2c is missing: apt-get install -y aria2" >&2; exit 1; }

. scripts/loopback_nginx.sh
tmp=${BENCH_TMPDIR:-/var/tmp}
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=/tmp
work=$(mktemp -d "$tmp/corvane-update-bench.XXXXXX")
trap 'nginx_stop; rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

scripts/sample-game "$work/game" > /dev/null
"$corvane" publish "$work/game" "$work/www/client" > "$work/publish.out" 2>&1 || { cat "$work/publish.out" >&2; exit 1; }
nginx_start "$work/www" "$work/nginx"
base="http://127.0.0.1:$NGINX_PORT/client/"
find "$work/www" -type f -exec cat {} + > /dev/null  # both sides are served from the page cache
(cd "$work/game" && find . -type f -print0 | xargs -0 md5sum) > "$work/game.md5"

# aria2c's list: every published file but the manifest, its URL percent-encoded, saved under its path.
(cd "$work/www/client" && find . -type f ! -path ./update.json | sed 's|^\./||' | sort) |
  perl -ne 'chomp; (my $u = $_) =~ s/([^A-Za-z0-9._\/-])/sprintf("%%%02X", ord($1))/ge;
            print "'"$base"'$u\n  out=$_\n"' > "$work/aria2c.list"
files=$(grep -c '^  out=' "$work/aria2c.list")
bytes=$(find "$work/www/client" -type f ! -path '*/client/update.json' -printf '%s\n' | awk '{ s += $1 } END { print s }')

prepare_ours() {
  rm -rf "$work/ours"
  mkdir -p "$work/ours"
  printf '[Main]\r\nDomain=127.0.0.1\r\nClientCommon=%s\r\nDnsServers=none\r\n' "$base" > "$work/ours/launcher.dat"
  printf '[Main]\r\nUpdateNow=1\r\n' > "$work/ours/gameclient.ini"
}

# Appends "wall cpu" in seconds to the side's times file; the command's output goes to SIDE.out.
timed() {
  local side=$1 status=0
  shift
  local TIMEFORMAT='%R %U %S'
  { time "$@" > "$work/$side.out" 2>&1 || status=$?; } 2> "$work/one"
  [ "$status" -eq 0 ] || { echo "$side failed (exit $status):" >&2; tail -n 20 "$work/$side.out" >&2; exit 1; }
  awk '{ print $1, $2 + $3 }' "$work/one" >> "$work/$side.times"
}

run_ours() {
  prepare_ours
  timed ours "$corvane" update "$work/ours"
  diff -r -q -x launcher.dat -x gameclient.ini -x ErrorLog.txt -x update.json -x update.local \
    "$work/game" "$work/ours" || { echo "ours: the installation differs from the sample game" >&2; exit 1; }
}

run_peer() {
  rm -rf "$work/peer"
  timed peer aria2c -i "$work/aria2c.list" -j 5 -x 5 -d "$work/peer" --console-log-level=error \
    --summary-interval=0 --download-result=hide
  diff -r -q -x update.json "$work/www/client" "$work/peer" ||
    { echo "aria2c: its files differ from the published ones" >&2; exit 1; }
  timed check check_peer
}

# What ours does after each download, done to aria2c's files by the usual tools: unpack every
# archive where it lies (without its stored folders) and check every file against its digest.
check_peer() {
  (cd "$work/peer" && find . -name '*.zip' -print0 | while IFS= read -r -d '' archive; do
    unzip -o -q -j "$archive" -d "$(dirname "$archive")" && rm "$archive"
  done && md5sum -c --quiet "$work/game.md5")
}

i=0
while [ "$i" -lt "$runs" ]; do
  if [ $((i % 2)) -eq 0 ]; then run_ours; run_peer; else run_peer; run_ours; fi
  i=$((i + 1))
done

. bench/median.sh
ours_wall=$(cut -d' ' -f1 "$work/ours.times" | median)
peer_wall=$(cut -d' ' -f1 "$work/peer.times" | median)
ours_cpu=$(cut -d' ' -f2 "$work/ours.times" | median)
peer_cpu=$(cut -d' ' -f2 "$work/peer.times" | median)
check_wall=$(cut -d' ' -f1 "$work/check.times" | median)
check_cpu=$(cut -d' ' -f2 "$work/check.times" | median)
echo "work folder in $tmp; sample game published as $files files, $(awk -v b="$bytes" 'BEGIN { printf "%.1f MiB", b / 1048576 }') to fetch; runs: $runs"
echo "ours   wall times: $(cut -d' ' -f1 "$work/ours.times" | tr '\n' ' ')"
echo "aria2c wall times: $(cut -d' ' -f1 "$work/peer.times" | tr '\n' ' ')"
awk -v ow="$ours_wall" -v pw="$peer_wall" -v oc="$ours_cpu" -v pc="$peer_cpu" -v b="$bytes" \
    -v cw="$check_wall" -v cc="$check_cpu" 'BEGIN {
  m = b / 1048576
  printf "corvane update median: wall %6.2f s (%6.1f MiB/s), cpu %6.2f s\n", ow, m / ow, oc
  printf "aria2c         median: wall %6.2f s (%6.1f MiB/s), cpu %6.2f s\n", pw, m / pw, pc
  printf "ratio ours/aria2c: wall %.3f (goal: at most 1.1), cpu %.3f\n", ow / pw, oc / pc
  printf "then unzip + md5sum -c   median: wall %.2f s, cpu %.2f s\n", cw, cc
  printf "ratio ours/(aria2c + unzip + md5sum -c): wall %.3f, cpu %.3f\n", ow / (pw + cw), oc / (pc + cc) }'
