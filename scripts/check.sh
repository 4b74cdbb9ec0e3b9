#!/usr/bin/env bash
# The source checks that CI runs before the tests: formatting and whitespace (no trailing blanks, no blank lines
# at the end of a file, no conflict markers). Files marked -whitespace in .gitattributes (test fixtures) are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/format.sh --check
empty_tree=$(git hash-object -t tree /dev/null)
if ! git diff --check "$empty_tree" HEAD; then
    echo "Whitespace errors in committed files (above)." >&2
    exit 1
fi
# Changes not yet committed too, when run in a work tree.
git diff --check HEAD
