#!/usr/bin/env bash
# Remakes the README's pictures, docs/editor.png, docs/shelf.png, docs/performance.png,
# docs/multi.png, docs/drums.png, docs/psg.png and docs/gm.png, with brakka-screenshots from the Release
# build that scripts/build.sh uses: the editor at its default size and the cartridge shelf, the performance
# screen (poly and multi mode) and the drum, PSG and GM screens open over it, exactly as the window paints them.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$BRAKKA_ROOT"

bash scripts/setup.sh >/dev/null

BUILD="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAKKA_BUILD_TESTS=OFF -DBRAKKA_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target brakka-screenshots

shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
# The tool draws without a window, but JUCE's GUI still wants a display to start.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a "$BUILD/tools/screenshots/brakka-screenshots" "$shots" >/dev/null
else
    "$BUILD/tools/screenshots/brakka-screenshots" "$shots" >/dev/null
fi

mkdir -p docs
cp "$shots/editor-1200x780.png" docs/editor.png
cp "$shots/shelf.png" docs/shelf.png
cp "$shots/performance.png" docs/performance.png
cp "$shots/multi.png" docs/multi.png
cp "$shots/drums.png" docs/drums.png
cp "$shots/psg.png" docs/psg.png
cp "$shots/gm.png" docs/gm.png
echo "docs/editor.png docs/shelf.png docs/performance.png docs/multi.png docs/drums.png docs/psg.png docs/gm.png"
