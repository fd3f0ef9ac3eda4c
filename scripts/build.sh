#!/usr/bin/env bash
# Builds the instrument (Release), installs the VST3 for the current user and bounces a demo.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$BRAKKA_ROOT"

bash scripts/setup.sh >/dev/null

BUILD="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAKKA_BUILD_TESTS=OFF -DBRAKKA_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target BrakkaLabsFM_VST3 BrakkaLabsFM_LV2 BrakkaLabsFM_Standalone \
    brakka-render brakka-chipscript brakka-patch brakka-vgm

artefacts="$BRAKKA_ROOT/$BUILD/BrakkaLabsFM_artefacts/Release"
vst3_dir="${VST3_INSTALL_DIR:-$HOME/.vst3}"
lv2_dir="${LV2_INSTALL_DIR:-$HOME/.lv2}"
mkdir -p "$vst3_dir" "$lv2_dir"
rm -rf "$vst3_dir/BrakkaLabs FM.vst3" "$lv2_dir/BrakkaLabs FM.lv2"
cp -r "$artefacts/VST3/BrakkaLabs FM.vst3" "$vst3_dir/"
cp -r "$artefacts/LV2/BrakkaLabs FM.lv2" "$lv2_dir/"

mkdir -p out
demo="$BRAKKA_ROOT/out/demo.wav"
"$BUILD/tools/render/brakka-render" --plugin "$vst3_dir/BrakkaLabs FM.vst3" -o "$demo" --gain 0 -q

echo
echo "Installed:  $vst3_dir/BrakkaLabs FM.vst3"
echo "            $lv2_dir/BrakkaLabs FM.lv2"
echo "Standalone: $artefacts/Standalone/BrakkaLabs FM"
echo "Tools:      $BRAKKA_ROOT/$BUILD/tools/{render,chipscript,patch,vgm}/"
echo "Demo:       $demo"
