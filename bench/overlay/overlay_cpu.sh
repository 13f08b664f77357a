#!/usr/bin/env bash
# What the stream overlay adds to the assistant's CPU: a Release assistant (embedded mode,
# offscreen) takes a flood of chat bodies from platform-sim twice, once with the overlay
# off and once with it on and one chat page open in headless Chromium, and the run prints
# the assistant's CPU time per 1,000 bodies for both and the difference.
#   bench/overlay/overlay_cpu.sh            (after scripts/build --release)
# OVERLAY_BENCH_BODIES (default 20000) and OVERLAY_BENCH_RATE (bodies/s, default 5000).
set -euo pipefail
cd "$(dirname "$0")/../.."

bin=${QR_BENCH_BUILD:-build/release}
bodies=${OVERLAY_BENCH_BODIES:-20000}
rate=${OVERLAY_BENCH_RATE:-5000}
tick=$(getconf CLK_TCK)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
flood_lines() { cat "$1"/BarrageLog/*.log 2>/dev/null | grep -o 'flood#' | wc -l; }
flood_done() { [ "$(flood_lines "$1")" -ge "$2" ]; }
log_has() { cat "$1"/BarrageLog/*.log 2>/dev/null | grep -q "$2"; }

wait_for() {  # seconds, command...
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@"; do
    if [ $SECONDS -ge $end ]; then return 1; fi
    sleep 0.2
  done
}

# One run; prints the assistant's CPU seconds for the flood. $1: 1 with the overlay and a page.
run() {
  local overlay=$1 home="$work/run$1"
  mkdir -p "$home/data/QuorinTool/profiles" "$home/run" "$home/tmp" "$home/app"
  chmod 700 "$home/run"
  local port; port=$(free_port)
  printf '[Overlay]\nEnable=%s\nPort=%s\n' "$overlay" "$port" >"$home/data/QuorinTool/profiles/Untitled.ini"
  cat >"$home/scenario.jsonl" <<SCENARIO
{"after_ms":100,"body":{"code":"100001","speak":{"user":{"name":"bench","uid":"7"},"barrage":{"msg":"ready"}}}}
{"after_ms":4000,"repeat":$bodies,"rate":$rate,"body":{"code":"100001","speak":{"user":{"name":"刷屏","uid":"7","level":"3"},"extend":{"is_guard":"1"},"barrage":{"msg":"flood#{n} 弹幕[f:0] text"}}}}
SCENARIO
  local http ws; http=$(free_port); ws=$(free_port)
  "$bin/tools/platform-sim/platform-sim" --http-port "$http" --ws-port "$ws" \
    --scenario "$home/scenario.jsonl" --scenario-once >"$home/sim.log" 2>&1 &
  pids+=($!)
  cp "$bin/qrtvassit/QuorinBarrageTool" "$home/app/"
  (cd "$home/app" && HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp" \
     QRBA_API_HOST="127.0.0.1:$http" QRBA_WEB_HOST="127.0.0.1:$http" QT_QPA_PLATFORM=offscreen \
     exec ./QuorinBarrageTool 123 >"$home/app.log" 2>&1) &
  local app=$!
  pids+=($app)
  wait_for 60 log_has "$home/app" ready
  if [ "$overlay" = 1 ]; then
    local token
    token=$(sed -n 's/^Token=//p' "$home/data/QuorinTool/profiles/Untitled.ini")
    chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
      --disable-component-update --disable-sync --user-data-dir="$home/chromium" --remote-debugging-port=0 \
      "http://127.0.0.1:$port/chat?token=$token" >"$home/chromium.log" 2>&1 &
    pids+=($!)
  fi
  local before; before=$(cpu_ticks "$app")
  wait_for 600 flood_done "$home/app" "$bodies"
  local after; after=$(cpu_ticks "$app")
  echo $(( after - before ))
}

off=$(run 0)
on=$(run 1)
per() { awk -v t="$1" -v k="$tick" -v n="$bodies" 'BEGIN { printf "%.1f ms", t / k * 1000 * 1000 / n }'; }
printf '%-60s %14s %14s  %s\n' "overlay/assistant_cpu_per_1000_bodies/overlay_off" "" "$(per "$off")" "bodies=$bodies rate=$rate/s"
printf '%-60s %14s %14s  %s\n' "overlay/assistant_cpu_per_1000_bodies/overlay_one_page" "" "$(per "$on")" "bodies=$bodies rate=$rate/s"
printf '%-60s %14s %14s  %s\n' "overlay/added_cpu_per_1000_bodies" "" "$(per $((on - off)))" ""
