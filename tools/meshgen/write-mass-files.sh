#!/bin/sh
# Writes media/Media/Untidy/<object>.mass for every room object from the generated meshes, with zelvane-kb
# massprops and each object's density in file units (1 gives a body of volume x 0.001 once the program has
# divided by 1000, a thousand times the mesh-derived default: wood about 0.6, ceramics 2.4, steel 7.8; hollow
# shapes are modelled with their walls, so they take the material's density, solid stand-ins of hollow things an
# average).
# Run after building zelvane-kb and zelvane_meshes:  tools/meshgen/write-mass-files.sh [BUILD_DIR]
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
out="$repo/media/Media/Untidy"
cd "$build/run"
while read -r name density; do
    ./zelvane-kb massprops "$name.mesh" --density "$density" > "$out/$name.mass"
done <<'LIST'
chair 0.6
table 0.6
stool 0.6
mug 2.4
plate 2.4
bowl 2.4
glass 2.5
bottle 1.0
pan 7.8
book 0.8
lamp 1.5
laptop 1.3
pencil 0.7
box 0.05
bin 1.0
vase 2.0
plant 0.6
cushion 0.03
ball 0.1
shoe 0.4
hammer 2.5
screwdriver 1.5
wrench 7.8
toolbox 0.5
LIST
