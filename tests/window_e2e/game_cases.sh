# Sourced by cases.sh: the zone panel with live lights, the game start with a recording client,
# and the news page with its links and the link buttons through a recording xdg-open.

# The game servers' echo service: zone 7 answers on 127.0.0.1:53; nothing answers for zone 8 on
# 127.0.0.2.
"$bin/udp_echo" 127.0.0.1 53 > "$work/udp_echo.log" 2>&1 &
launchers+=("$!")
nginx_start "$work/www" "$work/nginx-fast" || { fail "nginx"; exit 1; }
servers+=("$NGINX_PID")
fast_port=$NGINX_PORT
fast_base="http://127.0.0.1:$fast_port/client/"

# A browser that only writes down what it was asked to open.
mkdir -p "$work/fakebin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s/xdg-open.log"\n' "$work" > "$work/fakebin/xdg-open"
chmod +x "$work/fakebin/xdg-open"

# make_game_install NAME: an up-to-date installation with a client that records its arguments
# and working folder (args.txt), and two zones whose zone update is the client's own tree.
make_game_install() {
  make_install "$1" "$fast_base"
  local dir=$work/$1
  cp "$game/data/patch.pak" "$dir/data/"
  cp "$bin/print_args" "$dir/gameclient.bin"
  cat > "$work/$1-servers.json" <<JSON
{"server":[{"name":"一区 Seven","alias":"Seven 7","ip":"127.0.0.1","port":7000,"id":7,"patchurl":"$fast_base"},
           {"name":"二区 Eight","alias":"Eight","ip":"127.0.0.2","port":7008,"id":8,"patchurl":"$fast_base"}],
 "dns":[{"host":"127.0.0.1"}]}
JSON
  "$bin/corvane" config pack "$work/$1-servers.json" "$dir/config.dat" > /dev/null
  printf '[Main]\r\nVoice=1\r\n' > "$dir/gameclient.ini"
}
# start_with_browser NAME: start_launcher with the recording xdg-open first on PATH.
start_with_browser() {
  local dir=$work/$1
  (cd "$dir" && PATH="$work/fakebin:$PATH" CORVANE_WINDOW_TRACE="$work/$1.trace" exec ./launcher.exe) \
    > "$work/$1.out" 2>&1 &
  pid=$!
  launchers+=("$pid")
}
# click_at X Y: a click at window coordinates, the pointer coming from elsewhere, so that the
# window sees it arrive even where the last window had it.
click_at() {
  xdotool mousemove --sync "$((win_x + $1 + 7))" "$((win_y + $2 + 5))"
  xdotool mousemove --sync "$((win_x + $1))" "$((win_y + $2))" click 1
}
# news_shown NAME: the news page's background at (400, 380) of a new shot of that name.
news_shown() { read_window && shot "$1" && [ "$(shot_pixel "$1" 400 380)" = "32,48,64" ]; }

# The plain display keeps the voice on, the composited one turns it off.
voice=1
[ "$mode" = composited ] && voice=0
echo "== $mode: choosing a zone by its light and entering the game (voice $voice)"
make_game_install zones
# The launcher before has gone, and with it its claim to be the one running.
wait_until 10 eval '[ -z "$(launcher_windows)" ]'
start_launcher zones
if wait_until 20 traced zones "result 0 mode 0" && wait_until 10 traced_prefix zones "servers 0 recommended 2 zones" &&
  read_window; then
  pass "the check ends and the server list is read"
  sleep 0.5
  click_at 620 475
  check "the start button opens the zone panel" wait_until 5 traced zones "layout zone"
  check "zone 7 answers (green), zone 8 does not (gray)" wait_until 10 traced zones "lights green gray"
  sleep 0.5
  read_window && shot zone-lights
  [ "$voice" = 0 ] && click_at 350 528
  click_at 110 320
  check "a click on the first zone chooses it" wait_until 5 traced_prefix zones "zone 7 "
  click_at 620 475
  if wait_until 20 ended "$pid"; then
    wait "$pid"
    code=$?
    check "the launcher ends once the game runs (status $code)" [ "$code" -eq 0 ]
    check "its window is gone" [ -z "$(launcher_windows)" ]
    wait_until 5 test -s "$work/zones/args.txt"
    expected=$(printf '%s\n' "$work/zones" "$work/zones/gameclient.bin" "/voice:$voice" /at:1 /id:7 \
      /ip:127.0.0.1 /port:7000 /localnet:16777343 "/servername:Seven 7")
    check "the client runs in the game folder with exactly its seven arguments" \
      [ "$(cat "$work/zones/args.txt" 2> /dev/null)" = "$expected" ]
    ini_kept() { grep -q "^lastserver=7" "$work/zones/gameclient.ini" && grep -q "^Voice=$voice" "$work/zones/gameclient.ini"; }
    check "gameclient.ini keeps lastserver 7 and Voice $voice ($(tr -d '\r' < "$work/zones/gameclient.ini" | tr '\n' ' '))" ini_kept
  else
    fail "the launcher ends once the game runs"
    stop_launcher "$pid"
  fi
else
  fail "the check ends and the server list is read"
  stop_launcher "$pid"
fi

echo "== $mode: the news page and the links"
mkdir -p "$work/www/news"
cat > "$work/www/news/news.html" <<HTML
<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body { margin: 0; background: #203040; color: #f0e0b0; font: 16px sans-serif; height: 2000px; }
a, button { position: absolute; top: 60px; width: 200px; height: 40px; display: block; background: #c09030;
            color: #000; border: 0; font: 16px sans-serif; }
</style></head><body>
<h1 style="margin: 0; padding: 10px 20px; font-size: 22px">奎尔玛 新闻 · Quellmar news</h1>
<a style="left: 20px" href="http://127.0.0.1:$fast_port/news/story.html?id=3#top">Story</a>
<a style="left: 240px" target="_blank" href="http://127.0.0.1:$fast_port/news/blank.html">New window</a>
<button style="left: 460px" onclick="window.open('http://127.0.0.1:$fast_port/news/popup.html')">Pop-up</button>
<a style="left: 20px; top: 120px" href="file:///etc/passwd">Local file</a>
<script>window.open('http://127.0.0.1:$fast_port/news/auto.html');</script>
</body></html>
HTML
make_install news "$fast_base"
cp "$game/data/patch.pak" "$work/news/data/"
printf 'NewsPage=http://127.0.0.1:%s/news/news.html\r\nHomePage=http://home.test/\r\nRegistryPage=https://reg.test/r?x=1\r\nDownPage=http://pay.test/\r\nServicePage=http://help.test/\r\n' \
  "$fast_port" >> "$work/news/launcher.dat"
rm -f "$work/xdg-open.log"
wait_until 10 eval '[ -z "$(launcher_windows)" ]'
start_with_browser news
if wait_until 20 traced news "prompt 最新版本" && wait_until 10 one_window && read_window; then
  visible_before=$(xdotool search --onlyvisible --name '' 2> /dev/null | wc -l)
  # The page's own process starts and draws it in its time.
  check "the news page shows in the news area" wait_until 20 news_shown news
  # The page's elements, in window coordinates: the news area starts at (40, 161).
  for point in "160 241" "380 241" "600 241" "160 301"; do
    click_at $point
    sleep 0.4
  done
  # The four link buttons at the top.
  for x in 108 222 586 700; do
    click_at "$x" 109
    sleep 0.2
  done
  wait_until 5 eval '[ "$(wc -l < "$work/xdg-open.log" 2> /dev/null)" -ge 7 ]'
  sleep 0.5
  crc='crc=[0-9a-f]{32}'
  expected="^http://127\.0\.0\.1:$fast_port/news/story\.html\?id=3&$crc#top
^http://127\.0\.0\.1:$fast_port/news/blank\.html\?$crc\$
^http://127\.0\.0\.1:$fast_port/news/popup\.html\?$crc\$
^http://home\.test/\$
^https://reg\.test/r\?x=1\$
^http://pay\.test/\$
^http://help\.test/\$"
  calls=$(cat "$work/xdg-open.log" 2> /dev/null)
  matched=yes
  [ "$(wc -l <<< "$calls")" -eq 7 ] || matched=no
  while read -r pattern; do
    line=$(head -n 1 <<< "$calls")
    calls=$(tail -n +2 <<< "$calls")
    grep -qE "$pattern" <<< "$line" || matched=no
  done <<< "$expected"
  check "a link, a target=_blank link and a window.open each give one browser call with crc=; the file: link and the automatic pop-up none; the link buttons their four pages" [ "$matched" = yes ]
  [ "$matched" = yes ] || sed 's/^/    xdg-open: /' "$work/xdg-open.log" >&2
  check "the view itself opened no window ($(xdotool search --onlyvisible --name '' 2> /dev/null | wc -l) visible, $visible_before before)" \
    [ "$(xdotool search --onlyvisible --name '' 2> /dev/null | wc -l)" -le "$visible_before" ]
  check "it went nowhere: the page is still shown" news_shown news-clicked
  click_at 620 475
  wait_until 5 traced news "layout zone" && sleep 0.5 && read_window && shot news-zone
  check "the zone panel replaces the news page ($(shot_pixel news-zone 400 380))" [ "$(shot_pixel news-zone 400 380)" != "32,48,64" ]
else
  fail "the window with the news page is ready"
fi
stop_launcher "$pid"
