#!/usr/bin/env bash
# Installs what is missing, builds, and runs Zelvane from build/run.
# Without a display it runs under a virtual one (Xvfb), saves a screenshot and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
run_dir="$PWD/build/run"

# Without a Wii Remote bound to the kernel's driver, the bundled demonstration plays the remote's part, on a fixed
# frame time (ZELVANE_REMOTE set by the caller wins).
args=()
if [ -z "${ZELVANE_REMOTE:-}" ] && ! ls /sys/bus/hid/drivers/wiimote/*:057E:* >/dev/null 2>&1; then
    echo "No Wii Remote found: playing the bundled demonstration (zelvane --demo)."
    args=(--demo)
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    cd "$run_dir"
    exec ./zelvane "${args[@]}"
fi

echo "No display: running under Xvfb for a few seconds."
xvfb_log=$(mktemp)
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -noreset -nolisten tcp 2>"$xvfb_log")
xvfb_pid=$!
if ! read -r display_number <&3; then
    echo "Xvfb did not start:" >&2
    cat "$xvfb_log" >&2
    exit 1
fi
export DISPLAY=":$display_number"
cleanup() { kill "$xvfb_pid" 2>/dev/null || true; rm -f "$xvfb_log"; }
trap cleanup EXIT

cd "$run_dir"
rm -f screenshot_1.png
./zelvane "${args[@]}" &
app=$!
for _ in $(seq 1 100); do
    window=$(xdotool search --name "OGRE Render Window" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.2
done
if [ -z "${window:-}" ]; then
    echo "The program did not open its window; see $run_dir/Ogre.log" >&2
    kill "$app" 2>/dev/null || true
    exit 1
fi
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 3
xdotool keydown Print; sleep 0.3; xdotool keyup Print
sleep 1
xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
wait "$app"
echo "Screenshot: $run_dir/screenshot_1.png"
echo "Engine log: $run_dir/Ogre.log"
