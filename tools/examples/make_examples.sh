#!/usr/bin/env bash
# Remakes the example files the README's commands use, from our own factory sounds:
#   song.mid   four bars on MIDI channels 1-6 and drums on 10 (make_song.py)
#   gm-song.mid  ten bars of General MIDI on nine channels up to 16 (make_gm_song.py)
#   gm-bank.wopn  a small WOPN bank of our own for --bank (make_bank.py)
#   bass.tfi   "Bajo slap" as a TFI file, bass.dmp the same sound as DefleMask writes it
#   bank.opm   a two-voice OPM bank, "Bajo sinte" and "Flauta"
#   two-chips.vgm  four bars for the FM chip and the PSG together (make_two_chips.py)
# Usage: bash tools/examples/make_examples.sh [BRAKKA-PATCH] (default: build/tools/patch/brakka-patch)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
patch_tool="${1:-$root/build/tools/patch/brakka-patch}"

python3 "$here/make_song.py" "$here/song.mid"
python3 "$here/make_gm_song.py" "$here/gm-song.mid"
python3 "$here/make_bank.py" "$here/gm-bank.wopn"
python3 "$here/make_two_chips.py" "$here/two-chips.vgm"
"$patch_tool" convert "factory:Bajo slap" "$here/bass.tfi"
"$patch_tool" convert "factory:Bajo slap" "$here/bass.dmp"

# brakka-patch writes one voice per OPM file, numbered 0; a bank is those files one after another,
# each voice with its own number.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$patch_tool" convert "factory:Bajo sinte" "$scratch/0.opm"
"$patch_tool" convert "factory:Flauta" "$scratch/1.opm"
{
    cat "$scratch/0.opm"
    echo
    sed 's/^@:0 /@:1 /' "$scratch/1.opm"
} >"$scratch/bank.opm"
mv "$scratch/bank.opm" "$here/bank.opm"
"$patch_tool" list "$here/bank.opm"
