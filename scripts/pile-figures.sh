#!/usr/bin/env bash
# The whole program with many objects in the room (a benchmark, run by hand): for each count N, a catalogue of the
# bundled objects and generated ones (tools/kb/make_catalogue.py) and a replayed remote that adds N objects one by
# one and lets each fall over the middle of the floor (tools/remote/make_demo_trace.py --pile N), in a 1024 x 768
# window under Xvfb with Mesa's software GL, on the frame clock (1/60 s a frame: four physics sub-steps a frame).
# Prints the program's figures for each stretch of 1000 frames (the last ones have the pile settled), and the whole
# run's. The physics alone per sub-step: build/tests/room/bench_room_pile N.
#
#     scripts/pile-figures.sh [--no-build] [N ...]          (default: 25 100 200)
set -euo pipefail
cd "$(dirname "$0")/.."
build=1
counts=()
while [ $# -gt 0 ]; do
    case "$1" in
    --no-build) build=0; shift ;;
    -h | --help) sed -n '2,9p' "$0"; exit 0 ;;
    *) counts+=("$1"); shift ;;
    esac
done
[ ${#counts[@]} -gt 0 ] || counts=(25 100 200)
[ "$build" = 0 ] || scripts/build.sh >/dev/null
run_dir="$PWD/build/run"
work=$(mktemp -d)
xvfb_pid=""
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -noreset -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r display_number <&3
export DISPLAY=":$display_number"

for n in "${counts[@]}"; do
    folder="$work/$n"
    # The bundled catalogue has 24 objects besides the remote's model.
    extra=$((n > 24 ? n - 24 : 0))
    tools/kb/make_catalogue.py --entries "$extra" --out "$folder" --run-dir "$run_dir"
    tools/remote/make_demo_trace.py --pile "$n" --out "$folder/pile.trace"
    settled=$(sed -n 's/^# moment \([0-9.]*\) settled$/\1/p' "$folder/pile.trace")
    (cd "$folder" && ZELVANE_REMOTE=replay:pile.trace ZELVANE_FRAME_TIME=0.0166666667 ZELVANE_FRAME_STATS=1 \
        ZELVANE_VSYNC=0 exec "$run_dir/zelvane" >/dev/null 2>&1) &
    app=$!
    # The session's clock runs with the frames: stop once its frames have passed the settled moment.
    frames=$(python3 -c "import math; print(math.ceil($settled * 60))")
    while kill -0 "$app" 2>/dev/null; do
        last=$(grep -o "frame stats of frames [0-9]* to [0-9]*" "$folder/Ogre.log" 2>/dev/null | tail -1 | awk '{print $NF}' || true)
        [ -n "$last" ] && [ "$last" -ge "$frames" ] && break
        sleep 2
    done
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" || true
    app=""
    echo "== $n objects: $(grep -c 'Zelvane: object ' "$folder/Ogre.log") in the room at the end; $(grep -c 'Zelvane: released' "$folder/Ogre.log") let fall"
    grep -F "frame stats" "$folder/Ogre.log" | sed 's/^[0-9:]* Zelvane: //'
    rm -rf "$folder"
done
