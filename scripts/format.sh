#!/usr/bin/env bash
# Formats our C++ sources with clang-format (the repository's .clang-format).
#   scripts/format.sh          formats every tracked source file in place
#   scripts/format.sh --check  changes nothing; lists unformatted files and fails if there are any
#   scripts/format.sh FILE...  formats only these files
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}

check=0
if [ "${1:-}" = "--check" ]; then
    check=1
    shift
fi
if [ $# -gt 0 ]; then
    files=("$@")
else
    # Tracked files as they are in the work tree (a file deleted but not yet committed is left out).
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
fi
[ ${#files[@]} -gt 0 ] || exit 0

if [ $check -eq 0 ]; then
    "$clang_format" -i --style=file "${files[@]}"
    exit 0
fi
# One clang-format run for all files (a process a file took most of the check's time); it names each file that
# differs in its warnings ("FILE:LINE:COL: error: code should be clang-formatted").
if report=$("$clang_format" --style=file --dry-run -Werror "${files[@]}" 2>&1); then
    exit 0
fi
mapfile -t bad < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
echo "Not formatted (run scripts/format.sh to fix):" >&2
if [ ${#bad[@]} -gt 0 ]; then
    printf '  %s\n' "${bad[@]}" >&2
else
    echo "$report" >&2
fi
exit 1
