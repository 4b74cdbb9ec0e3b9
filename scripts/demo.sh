#!/usr/bin/env bash
# Installs what is missing, builds, and runs Zelvane from build/run.
#
# With a Wii Remote (bound to the kernel's driver) on a desktop, the program simply starts. Without one, the bundled
# demonstration trace plays the remote's part on the frame clock (ZELVANE_FRAME_TIME), the key moments of the session
# are saved as screenshots into build/demo-shots, and the script says where. Without a display all of it runs under a
# virtual one (Xvfb) and the program ends after the last moment; on a desktop it keeps running for you to fly around.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
run_dir="$PWD/build/run"
shots_dir="$PWD/build/demo-shots"
trace="Media/Traces/demo.trace"

has_display() { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }

# A remote of one's own (or a ZELVANE_REMOTE chosen by the caller) on a desktop: just the program.
if { [ -n "${ZELVANE_REMOTE:-}" ] || ls /sys/bus/hid/drivers/wiimote/*:057E:* >/dev/null 2>&1; } && has_display; then
    cd "$run_dir"
    exec ./zelvane
fi

if [ -z "${ZELVANE_REMOTE:-}" ] && ! ls /sys/bus/hid/drivers/wiimote/*:057E:* >/dev/null 2>&1; then
    echo "No Wii Remote found: playing the bundled demonstration, $trace."
    export ZELVANE_REMOTE="replay:$trace"
fi
cd "$run_dir"

# The trace names its key moments ("# moment T NAME"): one screenshot each, numbered in order.
shots=""
last_shot=""
if [ "$ZELVANE_REMOTE" = "replay:$trace" ]; then
    rm -rf "$shots_dir"
    mkdir -p "$shots_dir"
    n=0
    while read -r _ _ time name; do
        n=$((n + 1))
        last_shot=$(printf '%s/%02d-%s.png' "$shots_dir" "$n" "$name")
        shots="${shots:+$shots,}$time=$last_shot"
    done < <(grep '^# moment ' "$trace")
    export ZELVANE_FRAME_TIME="${ZELVANE_FRAME_TIME:-0.0166666667}"
    export ZELVANE_SCREENSHOTS="$shots"
fi

xvfb_pid=""
xvfb_log=$(mktemp)
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -f "$xvfb_log"
}
trap cleanup EXIT

if has_display; then
    [ -n "$shots" ] && echo "Screenshots of the key moments go to $shots_dir."
    ./zelvane
else
    echo "No display: running under Xvfb (1024 x 768 window, software rendering)."
    exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -noreset -nolisten tcp 2>"$xvfb_log")
    xvfb_pid=$!
    if ! read -r display_number <&3; then
        echo "Xvfb did not start:" >&2
        cat "$xvfb_log" >&2
        exit 1
    fi
    export DISPLAY=":$display_number"
    rm -f Ogre.log
    ./zelvane &
    app=$!
    if [ -n "$last_shot" ]; then
        # The session plays on the frame clock: wait for its last moment, however fast this machine renders.
        while kill -0 "$app" 2>/dev/null && ! grep -qF "saved screenshot $last_shot" Ogre.log 2>/dev/null; do
            sleep 0.5
        done
    else
        sleep 10
    fi
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" || true
fi

grep -F "Zelvane: " Ogre.log | grep -vF "Zelvane: gui " | sed 's/^[0-9:]* //' || true
if [ -n "$shots" ]; then
    echo "Screenshots of the key moments: $shots_dir"
    ls "$shots_dir"
fi
echo "Engine log: $run_dir/Ogre.log"
