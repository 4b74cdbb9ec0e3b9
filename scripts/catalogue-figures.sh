#!/usr/bin/env bash
# The whole program with large catalogues (a benchmark, run by hand): for each size, a run folder with the bundled
# catalogue followed by that many generated entries (tools/kb/make_catalogue.py, reusing our meshes and mass
# files), the program in a 1024 x 768 window under Xvfb with Mesa's software GL and the mouse as the remote (left
# alone, so every frame has the same work), run for some seconds after its first frame. Prints per run the time from
# start to the first frame (and the render thread's CPU time by then), the frame rate and the program's own work
# per frame (the render thread's CPU time in the frame listener: physics, remote, hand, GUI bookkeeping).
#
#     scripts/catalogue-figures.sh [--runs R] [--seconds S] [--no-build] [N ...]
#                                        (default: builds first, 3 runs of 10 s for 1000, 10000 and 100000 entries)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=3
seconds=10
build=1
sizes=()
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    -h | --help) sed -n '2,10p' "$0"; exit 0 ;;
    *) sizes+=("$1"); shift ;;
    esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)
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

for n in "${sizes[@]}"; do
    folder="$work/$n"
    tools/kb/make_catalogue.py --entries "$n" --out "$folder" --run-dir "$run_dir"
    for ((r = 1; r <= runs; r++)); do
        rm -f "$folder/Ogre.log"
        (cd "$folder" && ZELVANE_REMOTE=mouse ZELVANE_FRAME_STATS=1 ZELVANE_VSYNC=0 ZELVANE_MAX_FPS=0 exec "$run_dir/zelvane" >/dev/null 2>&1) &
        app=$!
        # The GUI's first geometry lines come with the first frame.
        while kill -0 "$app" 2>/dev/null && ! grep -q "Zelvane: gui Add at" "$folder/Ogre.log" 2>/dev/null; do
            sleep 0.2
        done
        sleep "$seconds"
        kill -TERM "$app" 2>/dev/null || true
        wait "$app" || true
        app=""
        echo "$n generated entries, run $r: $(grep -F "Zelvane: frame stats" "$folder/Ogre.log" | sed 's/^.*frame stats: //')"
    done
    rm -rf "$folder"
done
