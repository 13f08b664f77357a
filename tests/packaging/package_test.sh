#!/usr/bin/env bash
# The Debian package as a streamer gets it: built with CPack from this build tree,
# unpacked with dpkg -x, its files in place and valid, --help and --version without a
# display, lintian without errors, and the installed assistant, started in embedded mode
# with a temporary HOME against platform-sim, writing the scenario's first line to its
# chat log. Needs the build tree ($QR_BUILD_DIR) and an X display for the last step.
set -euo pipefail

build=${QR_BUILD_DIR:?}
work=$(mktemp -d)
sim_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# 1. Package and unpack.
cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/*.deb)
root="$work/root"
dpkg -x "$deb" "$root"

# 2. Every file in its place.
expect=(
  usr/libexec/quorintool/QuorinBarrageTool usr/libexec/quorintool/installed-layout
  usr/share/applications/tv.quorin.QuorinBarrageTool.desktop
  usr/share/metainfo/tv.quorin.QuorinBarrageTool.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/tv.quorin.QuorinBarrageTool.svg
  usr/share/icons/hicolor/48x48/apps/tv.quorin.QuorinBarrageTool.png
  usr/share/icons/hicolor/256x256/apps/tv.quorin.QuorinBarrageTool.png
  usr/share/man/man1/QuorinBarrageTool.1.gz
  usr/share/doc/quorintool/copyright usr/share/doc/quorintool/changelog.gz
)
if [ -e "$build/launcher/QRLauncher" ]; then
  expect+=(usr/libexec/quorintool/QRLauncher usr/share/applications/tv.quorin.QRLauncher.desktop
           usr/share/icons/hicolor/scalable/apps/tv.quorin.QRLauncher.svg
           usr/share/man/man1/QRLauncher.1.gz)
fi
for f in "${expect[@]}"; do [ -e "$root/$f" ] || fail "missing $f"; done
[ "$(readlink "$root/usr/bin/QuorinBarrageTool")" = ../libexec/quorintool/QuorinBarrageTool ] || fail "bin link"
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "files outside /usr: $outside"
[ ! -e "$root/usr/bin/platform-sim" ] || fail "simulators installed without being asked"

# 3. Desktop entries and metainfo validate.
for f in "$root"/usr/share/applications/*.desktop; do desktop-file-validate "$f" || fail "desktop $f"; done
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml || fail "metainfo"

# 4. --help and --version without a display.
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" --version) || fail "$name --version"
  [ "$version" = "$name 3.0.0" ] || fail "$name --version printed '$version'"
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" --help | grep -q "^Usage: $name" || fail "$name --help"
done

# 5. The installed assistant against platform-sim, embedded mode, temporary HOME.
home="$work/home"
mkdir -p "$home"
cat >"$work/scenario.jsonl" <<'JSON'
{"after_ms": 200, "body": {"code":"100001","speak":{"user":{"name":"PackagedViewer","uid":"7","level":"3"},"barrage":{"msg":"hello from the package"}}}}
JSON
HOME="$home" XDG_DATA_HOME="" "$build/tools/platform-sim/platform-sim" --http-port 0 --ws-port 0 \
  --scenario "$work/scenario.jsonl" --scenario-loop >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do grep -q '^http ' "$work/sim.out" && break; sleep 0.1; done
http=$(sed -n 's/^http //p' "$work/sim.out")
[ -n "$http" ] || { cat "$work/sim.err"; fail "platform-sim did not start"; }
HOME="$home" XDG_DATA_HOME="" QRBA_API_HOST="$http" QRBA_WEB_HOST="$http" \
  "$root/usr/bin/QuorinBarrageTool" 123 >"$work/app.out" 2>"$work/app.err" &
app_pid=$!
found=""
for _ in $(seq 300); do
  if grep -qs "hello from the package" "$home"/.local/share/QuorinTool/BarrageLog/*.log; then found=1; break; fi
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$found" ] || { cat "$work/app.err"; fail "the chat log never showed the scenario's line"; }
[ ! -e "$root/usr/libexec/quorintool/BarrageLog" ] || fail "wrote into the install tree"

# 6. lintian: no errors.
lintian --fail-on error "$deb" || fail "lintian reports errors"
echo "package test passed"
