#!/bin/bash
# tests/window_e2e/run.sh [BIN_DIR [OUT_DIR]]: the launcher window end to end on virtual displays,
# driven with xdotool against loopback update servers: once on a plain X server (the window is
# shaped from its face) and once with a compositing manager (per-pixel alpha). BIN_DIR holds
# launcher.exe, imgdata.dll and corvane (build/bin); OUT_DIR (BIN_DIR/../window-e2e) receives
# the installations, traces and a screenshot of each layout. Run it under scripts/netless.
# Ends with "N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=$(cd "${1:-build/bin}" && pwd)
out=${2:-$(dirname "$bin")/window-e2e}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
passed=0
failed=0
for mode in plain composited; do
  status=0
  scripts/with-xvfb tests/window_e2e/cases.sh "$mode" "$bin" "$out/$mode" || status=$?
  counts=$(tail -n 1 "$out/$mode/counts" 2>/dev/null || echo "0 1")
  passed=$((passed + ${counts% *}))
  failed=$((failed + ${counts#* }))
  [ "$status" -eq 0 ] || [ "${counts#* }" -gt 0 ] || failed=$((failed + 1))
done
echo "screenshots: $out/*/shot-*.png"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
