#!/bin/bash
# tests/windows_e2e/run.sh LINUX_BIN WINDOWS_BIN [WORK_DIR]: `corvane.exe update` end to end through
# Wine. A small game is published by the Linux corvane (signed with a key corvane.exe made, so that
# a key and a signature cross between the two engines), served by the Linux nginx on 127.0.0.1, and
# brought into an empty installation by corvane.exe; then damaged and deleted files are repaired;
# then a file above 2 GiB (sparse on the server) is stopped part way and resumed.
# Run it under scripts/netless with the Wine server of WINEPREFIX started inside the same namespace
# (scripts/run-tests windows does). WORK_DIR (WINDOWS_BIN/../windows-e2e) is emptied first.
# Set CORVANE_E2E_LARGE=0 to leave the large file out.
set -euo pipefail
cd "$(dirname "$0")/../.."
linux_bin=$(cd "$1" && pwd)
windows_bin=$(cd "$2" && pwd)
work=${3:-$(dirname "$windows_bin")/windows-e2e}
wine=/usr/lib/wine/wine64

. scripts/loopback_nginx.sh

fail() {
  echo "windows e2e: FAILED: $*" >&2
  exit 1
}
trap 'nginx_stop' EXIT

# The Windows name of a path of this system (Wine maps the root to Z:).
win_path() { printf 'Z:%s' "${1//\//\\}"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
seconds_since() { awk -v ms=$(($(now_ms) - $1)) 'BEGIN { printf "%.1f s", ms / 1000 }'; }

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
game=$work/game
www=$work/www
install=$work/install

echo "== a small game"
mkdir -p "$game/bin" "$game/data/角色" "$game/data/maps/region1" "$game/config"
head -c 3000000 /dev/urandom > "$game/bin/game.exe"
head -c 700000 /dev/urandom > "$game/bin/module1.dll"
head -c 100 /dev/urandom > "$game/bin/tiny.bin"
for i in 1 2 3; do
  seq 1 $((20000 * i)) | sed 's/^/row /' > "$game/data/maps/region1/area$i.map"
done
printf '角色说明\r\n' > "$game/data/角色/说明.txt"
printf '[Main]\r\nVoice=1\r\n' > "$game/config/option.ini"
: > "$game/data/empty.dat"
touch -d @1700000000 $(find "$game" -type f)

echo "== a signing key made by corvane.exe, the tree published and signed by the Linux corvane"
update_key=$("$wine" "$windows_bin/corvane.exe" keygen "$(win_path "$work/operator.key")" | tr -d '\r')
case "$update_key" in p256:04*) ;; *) fail "corvane.exe keygen printed no public key: $update_key" ;; esac
"$linux_bin/corvane" publish "$game" "$www/client" --sign "$work/operator.key" > "$work/publish.out" 2>&1 || fail "publish failed: $(tail -n 5 "$work/publish.out")"

nginx_start "$www" "$work/nginx" || fail "could not start nginx"
base="http://127.0.0.1:$NGINX_PORT/client/"

# An empty installation that knows the server by address only; DnsServers=none so that a failing
# run can never turn to public resolvers.
make_installation() {
  local folder=$1 client=$2
  mkdir -p "$folder"
  printf '[Main]\r\nDomain=127.0.0.1\r\nClientCommon=%s\r\nAreaCommon=http://127.0.0.1:%s/zones/\r\nDnsServers=none\r\n' \
    "$client" "$NGINX_PORT" > "$folder/launcher.dat"
  printf 'UpdateKey=%s\r\n' "$update_key" >> "$folder/launcher.dat"
  printf '[Main]\r\nlastserver=1\r\n' > "$folder/gameclient.ini"
  cat > "$work/servers.json" <<'EOF'
{"server": [{"name": "演示一区", "alias": "Demo 1", "ip": "127.0.0.1", "port": 7001, "id": 1, "recommend": 2,
  "default": 1, "version": 1, "patchurl": ""}]}
EOF
  "$linux_bin/corvane" config pack "$work/servers.json" "$folder/config.dat" > /dev/null
}

# Runs corvane.exe update on an installation; fails with its log when it does not succeed.
run_update() {
  local folder=$1 status=0
  "$wine" "$windows_bin/corvane.exe" update "$(win_path "$folder")" < /dev/null > "$work/update.out" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 20 "$work/update.out" >&2
    iconv -f GBK -t UTF-8 "$folder/ErrorLog.txt" 2>/dev/null | tail -n 20 >&2 || true
    fail "corvane.exe update ended with status $status"
  fi
}

# The installation holds every file of the game with the same bytes.
compare_with_game() {
  local differences
  differences=$(diff -r -q -x launcher.dat -x config.dat -x gameclient.ini -x ErrorLog.txt \
    -x update.json -x update.local -x update.local.version "$game" "$1" 2>&1) || true
  [ -z "$differences" ] || fail "the installation differs from the game:"$'\n'"$differences"
}

# The paths below /client/ that the access log lines after line $1 show as fetched, sorted.
fetched_since() {
  tail -n +"$(($1 + 1))" "$work/nginx/access.log" | awk '{ print $2 }' | sed 's|^/client/*||' |
    grep -v -x -e update.json -e update.json.sig | while IFS= read -r path; do printf '%b\n' "${path//%/\\x}"; done |
    sed 's/\.zip$//' | sort -u
}

echo "== the empty installation brought up to date by corvane.exe"
make_installation "$install" "$base"
started=$(now_ms)
run_update "$install"
first_time=$(seconds_since "$started")
compare_with_game "$install"
iconv -f GBK -t UTF-8 "$install/ErrorLog.txt" | grep -q '更新数据签名有效' ||
  fail "the run log does not say that the signature was checked"
files=$(find "$game" -type f | wc -l)
echo "all $files files equal the game's ($first_time)"

echo "== two files damaged, two deleted, one emptied: repaired, and only those fetched"
sleep 2  # a later modification stamp than the update's own writes (2-second steps)
printf 'broken row\n' >> "$install/data/maps/region1/area2.map"
dd if=/dev/zero of="$install/bin/game.exe" bs=4096 seek=10 count=4 conv=notrunc status=none
rm -- "$install/data/角色/说明.txt" "$install/bin/tiny.bin"
: > "$install/config/option.ini"
before=$(wc -l < "$work/nginx/access.log")
run_update "$install"
compare_with_game "$install"
expected=$(printf '%s\n' bin/game.exe bin/tiny.bin config/option.ini data/maps/region1/area2.map data/角色/说明.txt | sort)
actual=$(fetched_since "$before")
[ "$actual" = "$expected" ] || fail "the repair fetched other files than the five changed ones:"$'\n'"$actual"
echo "repaired: $(echo "$actual" | tr '\n' ' ')"

large=${CORVANE_E2E_LARGE:-1}
big_size=$(((1 << 31) + (1 << 20) + 12345))  # past the 2 GiB line
free_kib=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$large" = 0 ]; then
  echo "== the large file: left out (CORVANE_E2E_LARGE=0)"
elif [ "$free_kib" -lt $(((big_size >> 10) + (2 << 20))) ]; then
  echo "== the large file: SKIPPED, $((free_kib >> 20)) GiB free beside $work; the installed copy needs 2 GiB and a margin of 2"
else
  echo "== a file of $big_size bytes (sparse on the server), stopped part way and resumed"
  big_game=$work/big-game
  mkdir -p "$big_game"
  truncate -s "$big_size" "$big_game/big.pak"
  # Bytes of their own at the start, across the 2 GiB line and at the end, so that a range
  # written at a wrong offset shows.
  for offset in 0 $(((1 << 31) - 2048)) $((big_size - 4096)); do
    head -c 4096 /dev/urandom | dd of="$big_game/big.pak" bs=1 seek="$offset" conv=notrunc status=none
  done
  printf 'small' > "$big_game/small.txt"
  # Above --zip-min the file is published as it is.
  "$linux_bin/corvane" publish "$big_game" "$www/big" --zip-min $((big_size + 1)) --sign "$work/operator.key" > "$work/publish.out" 2>&1 || fail "publish failed: $(tail -n 5 "$work/publish.out")"
  big_install=$work/big-install
  make_installation "$big_install" "http://127.0.0.1:$NGINX_PORT/big/"
  # A slow server first, so that the stop comes part way.
  nginx_stop
  nginx_start "$www" "$work/nginx" $((16 << 20)) || fail "could not start nginx"
  sed -i "s|127.0.0.1:[0-9]*/|127.0.0.1:$NGINX_PORT/|g" "$big_install/launcher.dat"
  "$wine" "$windows_bin/corvane.exe" update "$(win_path "$big_install")" < /dev/null > "$work/stopped.out" 2>&1 &
  update_pid=$!
  for _ in $(seq 100); do
    [ -e "$big_install/big.pak.!dl" ] && break
    sleep 0.2
  done
  [ -e "$big_install/big.pak.!dl" ] || fail "the large download did not begin (no big.pak.!dl)"
  sleep 10
  # The process ends as at a power cut: what the resume file says is all that is known.
  kill -KILL "$update_pid" 2>/dev/null || true
  wait "$update_pid" 2>/dev/null || true
  [ -e "$big_install/big.pak.!dl" ] || fail "no resume file after the stop"
  nginx_stop
  nginx_start "$www" "$work/nginx" || fail "could not start nginx"
  sed -i "s|127.0.0.1:[0-9]*/|127.0.0.1:$NGINX_PORT/|g" "$big_install/launcher.dat"
  before=$(wc -l < "$work/nginx/access.log")
  started=$(now_ms)
  run_update "$big_install"
  resume_time=$(seconds_since "$started")
  cmp "$big_game/big.pak" "$big_install/big.pak" || fail "the large file differs after the resume"
  cmp "$big_game/small.txt" "$big_install/small.txt" || fail "small.txt differs"
  [ ! -e "$big_install/big.pak.!dl" ] || fail "the resume file stayed"
  # The resumed run asks for ranges only, and for less than the whole file.
  sent=$(tail -n +"$((before + 1))" "$work/nginx/access.log" | awk '$2 ~ /big\.pak$/ { s += $4 } END { printf "%d", s }')
  [ "$sent" -lt "$big_size" ] || fail "the resumed run fetched the whole file again ($sent bytes)"
  echo "resumed: $((big_size - sent)) bytes kept from before the stop, $sent fetched ($resume_time)"
  rm -f "$big_install/big.pak"
fi
nginx_stop
echo "windows e2e: passed"
