#!/usr/bin/env bash
# Builds and runs every test through the CMake workflow presets (CMakePresets.json says what each one builds and
# runs): the main build as CI makes it (unit, headless-engine, tool, whole-program and install tests, and a brief run
# of each benchmark), the Debian package built from nothing and checked, the unit, engine, thread and tool tests
# again under AddressSanitizer+UndefinedBehaviorSanitizer, the thread tests under ThreadSanitizer, and short fuzz
# runs of the file readers.
# Arguments name the workflows to run (default: all of them), e.g. scripts/test.sh ci tsan
# Every workflow runs even when an earlier one fails; a summary of all of them, with the time each took on the clock
# and in CPU (this script's children, user + system) and the total, ends the output, and the script fails when any
# of them failed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
workflows=("$@")
[ ${#workflows[@]} -gt 0 ] || workflows=(ci package asan tsan fuzz)

# CPU seconds (user + system) of this script's finished children so far.
children_cpu() {
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%d\n", ($16 + $17) / hz }' "/proc/$$/stat"
}
# ctest starts the longest tests first when it knows their times from an earlier run, so that two cores are not left
# with one long whole-program test at the end. A new clone has no such record: keep each build folder's in the user's
# cache and bring it back. The record only orders the tests; which tests run is the same either way.
cost_cache="${XDG_CACHE_HOME:-$HOME/.cache}/zelvane/ctest-costs"
build_folder() {
    case "$1" in
    ci | package) echo build-ci ;;
    *) echo "build-$1" ;;
    esac
}
restore_costs() {
    local record
    record="$(build_folder "$1")/Testing/Temporary/CTestCostData.txt"
    if [ ! -f "$record" ] && [ -f "$cost_cache/$(build_folder "$1").txt" ]; then
        mkdir -p "$(dirname "$record")"
        cp "$cost_cache/$(build_folder "$1").txt" "$record"
    fi
}
keep_costs() {
    local record
    record="$(build_folder "$1")/Testing/Temporary/CTestCostData.txt"
    [ -f "$record" ] || return 0
    mkdir -p "$cost_cache"
    cp "$record" "$cost_cache/.$$.tmp" && mv -f "$cost_cache/.$$.tmp" "$cost_cache/$(build_folder "$1").txt"
}
duration() {
    printf '%d min %02d s' $(($1 / 60)) $(($1 % 60))
}

summary=()
failed=0
for workflow in "${workflows[@]}"; do
    echo "== $workflow"
    started=$SECONDS
    cpu_started=$(children_cpu)
    restore_costs "$workflow"
    if cmake --workflow --preset "$workflow"; then
        result="passed"
    else
        result="FAILED"
        failed=1
    fi
    keep_costs "$workflow"
    summary+=("$(printf '%-8s %-6s %s, CPU %s' "$workflow" "$result" "$(duration $((SECONDS - started)))" \
        "$(duration $(($(children_cpu) - cpu_started)))")")
    echo "== ${summary[-1]}"
done
echo "== summary"
printf '%s\n' "${summary[@]}"
printf '%-15s %s, CPU %s\n' "total" "$(duration "$SECONDS")" "$(duration "$(children_cpu)")"
exit "$failed"
