#!/usr/bin/env bash
# check_package.sh SOURCE_DIR RELEASE_BUILD_DIR LV2_URI [HOST_TESTS]
# Exit 77 (a CTest skip) when there is no Release build to pack.
set -euo pipefail
src="$1" release="$2" lv2_uri="$3" host_tests="${4:-}"

if [ ! -d "$release/BrakkaLabsFM_artefacts/Release/VST3/BrakkaLabs FM.vst3" ]; then
    echo "SKIPPED: no Release build in $release; run 'bash scripts/build.sh' there to test the package"
    exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
check() { # description, then the command that must succeed
    local what="$1"; shift
    if "$@"; then echo "ok:   $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

BUILD_DIR="$release" OUT_DIR="$tmp/out" bash "$src/scripts/package.sh"
version=$(sed -nE 's/^project\(BrakkaLabsFM VERSION ([0-9][0-9.]*).*/\1/p' "$src/CMakeLists.txt")
deb=$(ls "$tmp/out/"*.deb)
tarball=$(ls "$tmp/out/"*.tar.gz)
check "named for version $version" test "$(basename "$deb")" = "brakkalabs-fm_${version}_$(dpkg --print-architecture).deb"
check "SHA256SUMS matches both files" sh -c "cd '$tmp/out' && sha256sum --quiet -c SHA256SUMS"
check "control fields" sh -c "dpkg-deb -f '$deb' Version | grep -qx '$version' && dpkg-deb -f '$deb' Depends | grep -q 'libc6'"

# What is installed where, owned by root, programs executable and nothing else.
dpkg-deb -c "$deb" > "$tmp/list"
has() { grep -qF -- " ./$1" "$tmp/list"; }
check "VST3 module in /usr/lib/vst3" has "usr/lib/vst3/BrakkaLabs FM.vst3/Contents/x86_64-linux/BrakkaLabs FM.so"
check "font licences in the VST3" has "usr/lib/vst3/BrakkaLabs FM.vst3/Contents/Resources/licences/VT323-Regular.OFL.txt"
check "LV2 bundle in /usr/lib/lv2" has "usr/lib/lv2/BrakkaLabs FM.lv2/manifest.ttl"
for f in brakkalabs-fm brakka-render brakka-chipscript brakka-patch brakka-vgm; do
    check "/usr/bin/$f, executable" grep -qE "^-rwxr-xr-x root/root .* \./usr/bin/$f\$" "$tmp/list"
done
check "desktop entry and icon" sh -c "grep -qF ' ./usr/share/applications/brakkalabs-fm.desktop' '$tmp/list' \
    && grep -qF ' ./usr/share/icons/hicolor/256x256/apps/brakkalabs-fm.png' '$tmp/list'"
for f in copyright changelog.gz README.md licences/ChakraPetch-Regular.OFL.txt; do
    check "/usr/share/doc/brakkalabs-fm/$f" has "usr/share/doc/brakkalabs-fm/$f"
done
check "everything owned by root" sh -c "! grep -v ' root/root ' '$tmp/list'"
check "everything under /usr" sh -c "! awk '{print \$6}' '$tmp/list' | grep -vE '^\./(usr/.*)?\$'"

dpkg-deb -x "$deb" "$tmp/x"
for f in "$tmp/x/usr/bin/"* "$tmp/x/usr/lib/vst3/BrakkaLabs FM.vst3/Contents/x86_64-linux/BrakkaLabs FM.so"; do
    check "$(basename "$f") stripped" sh -c "! readelf -S '$f' | grep -q '\.symtab'"
done

# The packed VST3 through the same host harness as the host tests, and through the packed
# render tool, which must find the bundle installed beside it without being told.
vst3="$tmp/x/usr/lib/vst3/BrakkaLabs FM.vst3"
if [ -n "$host_tests" ] && [ -x "$host_tests" ]; then
    check "packed VST3 loads and plays in the host harness" \
        env BRAKKA_VST3_BUNDLE="$vst3" "$host_tests" --gtest_brief=1 \
            --gtest_filter='Module.DescribesItselfAsTheInstrument:Playback.HeldA4SoundsAt440Hz'
else
    echo "note: host_tests not built here, the packed VST3 is checked through brakka-render only"
fi
check "packed brakka-render bounces with the packed VST3" \
    env -u BRAKKA_VST3_BUNDLE HOME="$tmp/home" "$tmp/x/usr/bin/brakka-render" -q -o "$tmp/demo.wav"
check "the bounce is a WAV file" sh -c "test \"\$(head -c4 '$tmp/demo.wav')\" = RIFF"

# The packed LV2 as lilv-based hosts read it.
if command -v lv2info >/dev/null; then
    check "lilv reads the packed LV2" sh -c "LV2_PATH='$tmp/x/usr/lib/lv2' lv2info '$lv2_uri' > '$tmp/lv2info' 2>&1 \
        && grep -q 'BrakkaLabs FM' '$tmp/lv2info'"
else
    echo "note: lv2info missing (run scripts/setup.sh), the LV2 is not checked"
fi

# The tarball carries the same files and its install notes.
tar -tzf "$tarball" > "$tmp/tarlist"
for f in INSTALL LICENSE bin/brakka-render bin/brakkalabs-fm "BrakkaLabs FM.vst3/Contents/x86_64-linux/BrakkaLabs FM.so" \
         "BrakkaLabs FM.lv2/manifest.ttl"; do
    check "tarball has $f" grep -qF -- "/$f" "$tmp/tarlist"
done

if command -v lintian >/dev/null; then
    check "lintian finds no errors" lintian --fail-on error "$deb"
else
    echo "note: lintian missing (run scripts/setup.sh), the package is not linted"
fi

[ "$failures" = 0 ] || { echo "$failures package check(s) failed"; exit 1; }
echo "package checks passed"
