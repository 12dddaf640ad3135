#!/bin/bash
# tests/window_e2e/cases.sh MODE BIN_DIR WORK_DIR: the window's end-to-end cases on the display
# in DISPLAY (run.sh gives each mode a fresh Xvfb). MODE: plain (no compositing manager: the
# window is shaped from its face) or composited (xcompmgr runs: per-pixel alpha). Writes
# "PASSED FAILED" to WORK_DIR/counts and each layout's screenshot to WORK_DIR/shot-NAME.png.
set -uo pipefail
mode=$1
bin=$2
work=$3
cd "$(dirname "$0")/../.."
. scripts/loopback_nginx.sh
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

class='kv Launcher - YY'
passed=0
failed=0
pass() { echo "ok   $mode: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $mode: $1" >&2; failed=$((failed + 1)); }
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# wait_until SECONDS COMMAND...: true once COMMAND succeeds, false when it has not after SECONDS.
wait_until() {
  local end=$(($(now_ms) + $1 * 1000))
  shift
  until "$@"; do
    [ "$(now_ms)" -lt "$end" ] || return 1
    sleep 0.05
  done
}

launchers=()
compositor=""
servers=()
finish() {
  local pid
  for pid in "${launchers[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  [ -z "$compositor" ] || kill "$compositor" 2>/dev/null
  for pid in "${servers[@]}"; do
    NGINX_PID=$pid
    nginx_stop
  done
  echo "$passed $failed" > "$work/counts"
}
trap finish EXIT

if [ "$mode" = composited ]; then
  xcompmgr > "$work/xcompmgr.log" 2>&1 &
  compositor=$!
  # The manager owns the compositing selection once it draws; give it that moment.
  sleep 1
fi
screen_w=$(xwininfo -root | awk '/Width:/ { print $2 }')
screen_h=$(xwininfo -root | awk '/Height:/ { print $2 }')

# A game, published, with three servers: one that answers at 1 byte/s (the check stays in
# progress), one at 64 KiB/s per connection (a fetch takes seconds) and none at all (port 1).
game=$work/game
mkdir -p "$game/data"
printf 'MZ game' > "$game/game.exe"
head -c 4000000 /dev/urandom > "$game/data/base.pak"
head -c 1500000 /dev/urandom > "$game/data/patch.pak"
"$bin/corvane" publish "$game" "$work/www/client" > "$work/publish.log" || { fail "publish"; exit 1; }
nginx_start "$work/www" "$work/nginx-slow" 1 || { fail "nginx"; exit 1; }
servers+=("$NGINX_PID")
slow_base="http://127.0.0.1:$NGINX_PORT/client/"
nginx_start "$work/www" "$work/nginx-rate" 65536 || { fail "nginx"; exit 1; }
servers+=("$NGINX_PID")
rate_base="http://127.0.0.1:$NGINX_PORT/client/"
down_base="http://127.0.0.1:1/client/"

# make_install NAME BASE: an installation of the game without data/patch.pak, and the launcher.
make_install() {
  local dir=$work/$1
  mkdir -p "$dir/data"
  cp "$game/game.exe" "$dir/"
  cp "$game/data/base.pak" "$dir/data/"
  cp "$bin/launcher.exe" "$bin/imgdata.dll" "$dir/"
  printf '[Main]\r\nDomain=127.0.0.1\r\nClientCommon=%s\r\nAreaCommon=%szones/\r\nDnsServers=none\r\n' "$2" "$2" \
    > "$dir/launcher.dat"
  printf '[Main]\r\nlastserver=1\r\nVoice=1\r\n' > "$dir/gameclient.ini"
}

# start_launcher NAME: starts launcher.exe in that installation, its trace in NAME.trace; sets pid.
start_launcher() {
  local dir=$work/$1
  (cd "$dir" && CORVANE_WINDOW_TRACE="$work/$1.trace" exec ./launcher.exe) > "$work/$1.out" 2>&1 &
  pid=$!
  launchers+=("$pid")
}
traced() { grep -qxF -- "$2" "$work/$1.trace" 2>/dev/null; }
traced_prefix() { grep -q -- "^$2" "$work/$1.trace" 2>/dev/null; }
# A child that ended stays a zombie until it is waited for.
running() { [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2> /dev/null; }
ended() { ! running "$1"; }
launcher_windows() { xdotool search --onlyvisible --class "^$class\$" 2>/dev/null; }
one_window() { [ "$(launcher_windows | wc -l)" -eq 1 ]; }
# Sets win, win_x, win_y, win_w, win_h, win_depth from the one visible launcher window.
read_window() {
  win=$(launcher_windows | head -n 1)
  [ -n "$win" ] || return 1
  local info
  info=$(xwininfo -id "$win")
  win_x=$(awk '/Absolute upper-left X:/ { print $4 }' <<< "$info")
  win_y=$(awk '/Absolute upper-left Y:/ { print $4 }' <<< "$info")
  win_w=$(awk '/Width:/ { print $2 }' <<< "$info")
  win_h=$(awk '/Height:/ { print $2 }' <<< "$info")
  win_depth=$(awk '/Depth:/ { print $2 }' <<< "$info")
}
# shot NAME: the screen around the window (8 pixels of what is below on each side).
shot() {
  import -window root -crop "$((win_w + 16))x$((win_h + 16))+$((win_x - 8))+$((win_y - 8))" +repage \
    "$work/shot-$1.png" 2> /dev/null
}
# The colour of the screen at (x, y) of the last shot of that name, window coordinates.
shot_pixel() {
  convert "$work/shot-$1.png" -format "%[fx:int(255*p{$(($2 + 8)),$(($3 + 8))}.r)],%[fx:int(255*p{$(($2 + 8)),$(($3 + 8))}.g)],%[fx:int(255*p{$(($2 + 8)),$(($3 + 8))}.b)]" info: 2> /dev/null
}
root_pixel() {
  import -window root -crop "1x1+$1+$2" +repage "$work/pixel.png" 2> /dev/null &&
    convert "$work/pixel.png" -format '%[fx:int(255*p{0,0}.r)],%[fx:int(255*p{0,0}.g)],%[fx:int(255*p{0,0}.b)]' info: 2> /dev/null
}
window_under_pointer() {
  xdotool mousemove --sync "$1" "$2" 2> /dev/null
  xdotool getmouselocation --shell | awk -F= '/^WINDOW=/ { print $2 }'
}
stop_launcher() {
  kill -TERM "$1" 2> /dev/null
  wait_until 5 ended "$1" || kill -KILL "$1" 2> /dev/null
  wait "$1" 2> /dev/null
}

echo "== $mode: the window while the check is in progress (slow server)"
make_install checking "$slow_base"
start_launcher checking
if wait_until 20 one_window && read_window && wait_until 10 traced checking "prompt 正在检查更新"; then
  pass "the window maps with class \"$class\""
  check "it is centred on the ${screen_w}x$screen_h screen ($win_x,$win_y ${win_w}x$win_h)" \
    [ "$win_x" -eq $(((screen_w - win_w) / 2)) -a "$win_y" -eq $(((screen_h - win_h) / 2)) ]
  if [ "$mode" = composited ]; then
    check "it has an alpha channel (depth $win_depth)" [ "$win_depth" -eq 32 ]
  else
    check "it is an ordinary window cut to its face (depth $win_depth)" [ "$win_depth" -eq 24 ]
  fi
  sleep 0.5
  shot checking
  below=$(root_pixel 0 0)
  check "the transparent corner shows what is below ($(shot_pixel checking 0 0), screen $below)" \
    [ "$(shot_pixel checking 0 0)" = "$below" ]
  # (300, 150): the face between the link buttons and the news page.
  check "the face is drawn ($(shot_pixel checking 300 150))" [ "$(shot_pixel checking 300 150)" != "$below" ]
  # The server's pointer window: the root where the launcher lets clicks through, else not.
  root=$(printf '%d' "$(xwininfo -root | awk '/Window id:/ { print $4 }')")
  check "a click on the transparent corner does not reach the launcher (it goes to the root)" \
    [ "$(window_under_pointer "$((win_x + 1))" "$((win_y + 1))")" = "$root" ]
  check "a click on the face does not go to the root" \
    [ "$(window_under_pointer "$((win_x + win_w / 2))" "$((win_y + win_h / 2))")" != "$root" ]

  # A drag from the face where there is no control (nor the news page) moves the window by the
  # pointer's way.
  grab_x=$((win_x + 300))
  grab_y=$((win_y + 150))
  start_x=$win_x
  start_y=$win_y
  xdotool mousemove --sync "$grab_x" "$grab_y" mousedown 1
  sleep 0.3
  for step in 1 2 3 4 5 6; do
    xdotool mousemove --sync "$((grab_x + step * 10))" "$((grab_y + step * 5))"
    sleep 0.05
  done
  sleep 0.2
  xdotool mouseup 1
  moved() { read_window && [ "$win_x" -eq $((start_x + 60)) ] && [ "$win_y" -eq $((start_y + 30)) ]; }
  check "a drag from an empty point moves the window by (60,30)" wait_until 5 moved
  read_window

  # The close button at (766, 90), 36 x 35.
  xdotool mousemove --sync "$((win_x + 784))" "$((win_y + 107))" click 1
  if wait_until 5 ended "$pid"; then
    wait "$pid"
    code=$?
    check "a click on the close button ends the program (status $code)" [ "$code" -eq 0 ]
    check "it said so in its trace" traced checking "end"
  else
    fail "a click on the close button ends the program"
    stop_launcher "$pid"
  fi
else
  fail "the window maps with class \"$class\" and shows 正在检查更新"
  stop_launcher "$pid"
fi

echo "== $mode: a second start while the launcher runs"
make_install single "$slow_base"
start_launcher single
first=$pid
if wait_until 20 one_window; then
  started=$(now_ms)
  (cd "$work/single" && exec ./launcher.exe) > "$work/single-second.out" 2>&1 &
  second=$!
  launchers+=("$second")
  if wait_until 1 ended "$second"; then
    wait "$second"
    code=$?
    check "a second start exits within a second (status $code after $(($(now_ms) - started)) ms)" [ "$code" -eq 0 ]
  else
    fail "a second start exits within a second"
  fi
  sleep 0.5
  check "one window remains" one_window
  check "the first launcher goes on" running "$first"
else
  fail "the first launcher's window maps"
fi
stop_launcher "$first"

echo "== $mode: two starts 50 ms apart"
make_install twins "$slow_base"
(cd "$work/twins" && exec ./launcher.exe) > "$work/twins-1.out" 2>&1 &
twin1=$!
sleep 0.05
(cd "$work/twins" && exec ./launcher.exe) > "$work/twins-2.out" 2>&1 &
twin2=$!
launchers+=("$twin1" "$twin2")
wait_until 20 one_window
sleep 1
check "two starts 50 ms apart give one window ($(launcher_windows | wc -l))" [ "$(launcher_windows | wc -l)" -eq 1 ]
check "and one of the two has ended" eval 'ended "$twin1" || ended "$twin2"'
stop_launcher "$twin1"
stop_launcher "$twin2"

echo "== $mode: an update (64 KiB/s server)"
make_install updating "$rate_base"
start_launcher updating
if wait_until 20 traced updating "layout updating" && wait_until 10 one_window && read_window; then
  pass "a missing file brings the updating layout"
  wait_until 10 traced_prefix updating "status " && sleep 1
  shot updating
  # The check's result 2 shows 最新版本 for a moment before the fetching run: wait for its result.
  if wait_until 120 traced updating "result 1 mode 0" && wait_until 5 eval '[ "$(grep "^prompt" "$work/updating.trace" | tail -n 1)" = "prompt 最新版本" ]'; then
    pass "the update ends with 最新版本"
    check "the fetched file is the game's" cmp -s "$game/data/patch.pak" "$work/updating/data/patch.pak"
    sleep 0.5
    read_window && shot ready
    # The start button at (569, 424), 103 x 102: the zone layout.
    xdotool mousemove --sync "$((win_x + 620))" "$((win_y + 475))" click 1
    check "the start button opens the zone layout" wait_until 5 traced updating "layout zone"
    sleep 0.5
    read_window && shot zone
  else
    fail "the update ends with 最新版本"
  fi
else
  fail "a missing file brings the updating layout"
fi
stop_launcher "$pid"

. tests/window_e2e/game_cases.sh

echo "== $mode: the update server and the news page are down"
make_install failed "$down_base"
printf 'NewsPage=http://127.0.0.1:1/news.html\r\n' >> "$work/failed/launcher.dat"
start_launcher failed
if wait_until 60 traced failed "prompt 更新失败" && read_window; then
  pass "a run against a closed port shows 更新失败"
  sleep 0.5
  shot failed
  news_blank() { read_window && shot failed && [ "$(shot_pixel failed 400 280)" = "255,255,255" ]; }
  check "the news area is left blank" wait_until 20 news_blank
  check "no box or other window comes up" one_window
else
  fail "a run against a closed port shows 更新失败"
fi
stop_launcher "$pid"

echo "== $mode: imgdata.dll removed"
make_install noskin "$rate_base"
rm "$work/noskin/imgdata.dll"
start_launcher noskin
box_window() { xdotool search --onlyvisible --name '运行错误' 2> /dev/null | head -n 1; }
has_box() { [ -n "$(box_window)" ]; }
if wait_until 20 has_box; then
  box=$(box_window)
  check "the box says 资源文件丢失，请重新安装游戏！" traced noskin "box 《Quellmar》运行错误: 资源文件丢失，请重新安装游戏！"
  check "no launcher window is shown" [ -z "$(launcher_windows)" ]
  info=$(xwininfo -id "$box")
  win_x=$(awk '/Absolute upper-left X:/ { print $4 }' <<< "$info")
  win_y=$(awk '/Absolute upper-left Y:/ { print $4 }' <<< "$info")
  win_w=$(awk '/Width:/ { print $2 }' <<< "$info")
  win_h=$(awk '/Height:/ { print $2 }' <<< "$info")
  shot box
  check "the program waits for the box" running "$pid"
  xdotool windowfocus --sync "$box" key Return
  if wait_until 5 ended "$pid"; then
    wait "$pid"
    code=$?
    check "dismissing it ends the program (status $code)" [ "$code" -eq 0 ]
  else
    fail "dismissing the box ends the program"
  fi
else
  fail "the box 资源文件丢失，请重新安装游戏！ appears"
fi
stop_launcher "$pid"
