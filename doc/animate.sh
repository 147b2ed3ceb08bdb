#!/bin/sh
# Renders the example morph as a short animation and assembles the frames
# into doc/example.gif with ImageMagick. Run from the project root after
# building: sh doc/animate.sh [path/to/scenetween]
set -eu
tool=$(realpath "${1:-build/scenetween}")
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp examples/start.pov examples/end.pov "$work"
cd "$work"
printf 'start.pov end.pov morph.pov\n' > list.txt
# The tool ends with status 1 on every path; check its output instead.
# With its console text in a file it does not wait for a key.
"$tool" list.txt > morph.log || true
grep -q "^Done" morph.log && [ -s morph.pov ] || { cat morph.log; exit 1; }

# 12 frames from clock 0 to 1, small and antialiased.
povray +Imorph.pov +Oframe.png +FN +W320 +H200 +A0.1 -D -P \
       +KFI0 +KFF11 +KI0 +KF1 > render.log 2>&1

# ImageMagick 6's convert; /usr/bin first in case another one is on PATH.
convert=$(PATH=/usr/bin:$PATH command -v convert)
"$convert" -delay 12 -loop 0 frame*.png \
           -delay 80 frame11.png \
           -layers Optimize "$root/doc/example.gif"
echo "wrote doc/example.gif"
