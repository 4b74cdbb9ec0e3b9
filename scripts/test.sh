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
duration() {
    printf '%d min %02d s' $(($1 / 60)) $(($1 % 60))
}

summary=()
failed=0
for workflow in "${workflows[@]}"; do
    echo "== $workflow"
    started=$SECONDS
    cpu_started=$(children_cpu)
    if cmake --workflow --preset "$workflow"; then
        result="passed"
    else
        result="FAILED"
        failed=1
    fi
    summary+=("$(printf '%-8s %-6s %s, CPU %s' "$workflow" "$result" "$(duration $((SECONDS - started)))" \
        "$(duration $(($(children_cpu) - cpu_started)))")")
    echo "== ${summary[-1]}"
done
echo "== summary"
printf '%s\n' "${summary[@]}"
printf '%-15s %s, CPU %s\n' "total" "$(duration "$SECONDS")" "$(duration "$(children_cpu)")"
exit "$failed"
