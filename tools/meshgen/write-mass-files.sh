#!/bin/sh
# Writes media/Media/Untidy/<object>.mass for every catalogue entry from the generated meshes, with zelvane-kb
# massprops and each object's density in file units (1 gives a body of volume x 0.001 once the program has
# divided by 1000, a thousand times the mesh-derived default: wood about 0.6, ceramics 2.4, steel 7.8; hollow
# shapes are modelled with their walls, so they take the material's density, solid stand-ins of hollow things an
# average).
# Run after building zelvane-kb and zelvane_meshes:  tools/meshgen/write-mass-files.sh [BUILD_DIR]
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
out="$repo/media/Media/Untidy"
catalogue="$out/GeneralLibrarydata4.txt"

density() {
    case "$1" in
    chair | table | stool | plant) echo 0.6 ;;
    mug | plate | bowl) echo 2.4 ;;
    glass | hammer) echo 2.5 ;;
    bottle | bin) echo 1.0 ;;
    pan | wrench) echo 7.8 ;;
    book) echo 0.8 ;;
    lamp | screwdriver) echo 1.5 ;;
    laptop) echo 1.3 ;;
    pencil) echo 0.7 ;;
    box) echo 0.05 ;;
    vase) echo 2.0 ;;
    cushion) echo 0.03 ;;
    ball) echo 0.1 ;;
    shoe) echo 0.4 ;;
    toolbox) echo 0.5 ;;
    *) echo "write-mass-files.sh: no density for the catalogue entry '$1'; add it here" >&2; exit 1 ;;
    esac
}

cd "$build/run"
# Catalogue lines: name code N (key value)*N massFile mesh category. The remote's model ("wii") takes a fixed box
# mass and has no mass file.
awk 'NF >= 6 { n = $3; print $1, $(4 + 2 * n), $(5 + 2 * n) }' "$catalogue" |
    while read -r name mass mesh; do
        [ "$name" = wii ] && continue
        d=$(density "$name")
        ./zelvane-kb massprops "$mesh" --density "$d" > "$out/$mass"
    done
