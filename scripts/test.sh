#!/usr/bin/env bash
# Builds and runs every test: the main build (unit, headless-engine and whole-program tests under Xvfb),
# the unit, engine and threaded tests and one whole-program replay again under AddressSanitizer+UndefinedBehavior-
# Sanitizer, the threaded tests under ThreadSanitizer, and short fuzz runs of the file readers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

echo "== main build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" -LE fuzz

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZELVANE_SANITIZE=ON -DZELVANE_BENCH=OFF
cmake --build build-asan -j"$jobs" --target zelvane_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -L 'unit|engine|threads|replay'

echo "== ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANE_TSAN=ON -DZELVANE_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target zelvane_threaded_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L threads

echo "== fuzzing (short runs)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANE_FUZZ=ON -DZELVANE_BENCH=OFF
cmake --build build-fuzz -j"$jobs" --target zelvane_fuzzers
ctest --test-dir build-fuzz --output-on-failure -j"$jobs" -L fuzz
