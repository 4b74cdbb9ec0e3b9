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
bad=()
for f in "${files[@]}"; do
    if ! "$clang_format" --style=file --dry-run -Werror "$f" >/dev/null 2>&1; then
        bad+=("$f")
    fi
done
if [ ${#bad[@]} -gt 0 ]; then
    echo "Not formatted (run scripts/format.sh to fix):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
fi
