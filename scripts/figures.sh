#!/usr/bin/env bash
# The whole program's figures (a benchmark, run by hand): a 1024 x 768 window under Xvfb with Mesa's software GL,
# the demonstration's choreography with 20 objects in the room, on the frame clock (1/60 s a frame), run past 10,000
# frames. Prints the program's own figures: frames per second, its own work per frame outside the rendering
# (physics, remote, hand, GUI injection: the render thread's CPU time in the frame listener), the time from start
# to the first frame, and the resident memory every 1000 frames.
#
#     scripts/figures.sh            (builds first; the machine should be otherwise idle)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
run_dir="$PWD/build/run"
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

ln -s "$run_dir/Media" "$work/Media"
cp "$run_dir/resources.cfg" "$work/"
tools/remote/make_demo_trace.py --objects 20 --out "$work/figures.trace"

exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -noreset -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r display_number <&3
export DISPLAY=":$display_number"

cd "$work"
# The trace lasts about 12,500 frames; the session ends by itself three seconds of session time after its last report,
# and the figures are written as it ends.
end_at=$(awk -F'[:,]' '/^\{"t"/ { t = $2 } END { print t + 3 }' figures.trace)
ZELVANE_REMOTE=replay:figures.trace ZELVANE_FRAME_TIME=0.0166666667 ZELVANE_FRAME_STATS=1 ZELVANE_VSYNC=0 ZELVANE_END_AT="$end_at" \
    "$run_dir/zelvane"
echo "Room objects at the end: $(grep -c 'Zelvane: object ' Ogre.log)"
grep -F "Zelvane: frame stats" Ogre.log | sed 's/^[0-9:]* Zelvane: //'
