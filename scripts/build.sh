#!/usr/bin/env bash
# Builds the plug-in (Release) and tells where it went.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$BRAKKA_ROOT"

bash scripts/setup.sh >/dev/null

BUILD="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAKKA_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target BrakkaLabsFM_VST3 BrakkaLabsFM_Standalone BrakkaLabsFM_LV2

artefacts="$BUILD/BrakkaLabsFM_artefacts/Release"
echo
echo "Built:"
echo "  VST3:       $BRAKKA_ROOT/$artefacts/VST3/BrakkaLabs FM.vst3"
echo "  LV2:        $BRAKKA_ROOT/$artefacts/LV2/BrakkaLabs FM.lv2"
echo "  Standalone: $BRAKKA_ROOT/$artefacts/Standalone/BrakkaLabs FM"
