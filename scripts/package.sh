#!/usr/bin/env bash
# Packs the Release build of scripts/build.sh into out/: a Debian package that installs like any
# Linux plug-in (/usr/lib/vst3, /usr/lib/lv2, /usr/bin), a portable tarball for the user's own
# folders, and SHA256SUMS over both. BUILD_DIR names another build folder, OUT_DIR another output.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$BRAKKA_ROOT"

fail() { printf 'package: %s\n' "$*" >&2; exit 1; }

BUILD="$(realpath -m "${BUILD_DIR:-build}")"
OUT="$(realpath -m "${OUT_DIR:-out}")"
artefacts="$BUILD/BrakkaLabsFM_artefacts/Release"
vst3="$artefacts/VST3/BrakkaLabs FM.vst3"
lv2="$artefacts/LV2/BrakkaLabs FM.lv2"
app="$artefacts/Standalone/BrakkaLabs FM"
tools=(render chipscript patch vgm)

[ -d "$vst3" ] && [ -d "$lv2" ] && [ -x "$app" ] \
    || fail "no Release build in $BUILD (run bash scripts/build.sh first)"
for t in "${tools[@]}"; do
    [ -x "$BUILD/tools/$t/brakka-$t" ] || fail "no brakka-$t in $BUILD (run bash scripts/build.sh first)"
done
for c in dpkg-deb dpkg-shlibdeps strip; do
    command -v "$c" >/dev/null || fail "$c is missing (run bash scripts/setup.sh)"
done

# The version is the project's own; a build configured from another version is not packed under this one.
VERSION=$(sed -nE 's/^project\(BrakkaLabsFM VERSION ([0-9][0-9.]*).*/\1/p' CMakeLists.txt)
[ -n "$VERSION" ] || fail "no project version in CMakeLists.txt"
built=$(sed -nE 's/^CMAKE_PROJECT_VERSION:[A-Z]+=//p' "$BUILD/CMakeCache.txt" 2>/dev/null || true)
[ -z "$built" ] || [ "$built" = "$VERSION" ] \
    || fail "$BUILD was built as $built, the project is $VERSION (run bash scripts/build.sh again)"

ARCH=$(dpkg --print-architecture)
CPU=$(dpkg-architecture -qDEB_HOST_GNU_CPU 2>/dev/null || uname -m)
NAME=brakkalabs-fm
DEB="${NAME}_${VERSION}_${ARCH}.deb"
TARDIR="$NAME-$VERSION-linux-$CPU"
TARBALL="$TARDIR.tar.gz"
# Timestamps from the last commit, so packing the same build twice gives the same files.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 022

# --- The installed tree, shared by both packages ------------------------------------------------
root="$work/root"
doc="$root/usr/share/doc/$NAME"
mkdir -p "$root/usr/lib/vst3" "$root/usr/lib/lv2" "$root/usr/bin" "$doc/licences" \
         "$root/usr/share/applications" "$root/usr/share/icons/hicolor/256x256/apps" "$root/usr/share/man/man1"
cp -r "$vst3" "$root/usr/lib/vst3/"
cp -r "$lv2" "$root/usr/lib/lv2/"
cp "$app" "$root/usr/bin/$NAME"
for t in "${tools[@]}"; do cp "$BUILD/tools/$t/brakka-$t" "$root/usr/bin/"; done
cp packaging/brakkalabs-fm.desktop "$root/usr/share/applications/"
cp packaging/brakkalabs-fm.png "$root/usr/share/icons/hicolor/256x256/apps/"
cp README.md LICENSE "$doc/"
cp "$vst3/Contents/Resources/licences/"*.OFL.txt "$doc/licences/"
ofl=$(ls "$doc/licences/"*.OFL.txt | head -n1)

# Everything a host or a shell loads, stripped of symbols and of the compiler's notes.
mapfile -t elves < <(find "$root" -type f -exec sh -c 'head -c4 "$1" | grep -q "ELF"' _ {} \; -print | sort)
[ "${#elves[@]}" -ge 7 ] || fail "expected the two plug-in modules and five programs, found ${#elves[@]} ELF files"
for f in "${elves[@]}"; do
    case "$f" in
        *.so) strip --remove-section=.comment --remove-section=.note --strip-unneeded "$f" ;;
        *) strip --remove-section=.comment --remove-section=.note "$f" ;;
    esac
done
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
chmod 755 "$root/usr/bin/"*

# Manual pages: the app's is written by hand, the tools' are their own --help texts.
man_escape() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\([.']\)/\\\\\&\1/"; }
cp packaging/brakkalabs-fm.1 "$root/usr/share/man/man1/"
for t in "${tools[@]}"; do
    help=$("$BUILD/tools/$t/brakka-$t" --help 2>&1 || true)
    [ -n "$help" ] || fail "brakka-$t --help printed nothing"
    {
        printf '.TH BRAKKA-%s 1 "" "BrakkaLabs FM %s" "User Commands"\n' "${t^^}" "$VERSION"
        printf '.SH NAME\nbrakka\\-%s \\- %s\n' "$t" "$(printf '%s\n' "$help" | head -n1 | sed 's/^[^:]*: *//' | man_escape)"
        printf '.SH DESCRIPTION\n.nf\n'
        printf '%s\n' "$help" | man_escape
        printf '.fi\n.SH SEE ALSO\n.BR brakkalabs\\-fm (1)\n'
    } > "$root/usr/share/man/man1/brakka-$t.1"
done
gzip -9n "$root/usr/share/man/man1/"*.1

# --- The Debian package ---------------------------------------------------------------------------
deb="$work/deb"
cp -a "$root" "$deb"
ddoc="$deb/usr/share/doc/$NAME"
rm "$ddoc/LICENSE"  # the copyright file carries the licence's full text
indent() { sed -e 's/^[[:space:]]*$/./' -e 's/^/ /'; }
AGPL="$(indent < LICENSE)" OFL="$(indent < "$ofl")" \
    awk '{ if ($0 == "@AGPL@") print ENVIRON["AGPL"]; else if ($0 == "@OFL@") print ENVIRON["OFL"]; else print }' \
    packaging/copyright.in > "$ddoc/copyright"
{
    printf '%s (%s) unstable; urgency=medium\n\n' "$NAME" "$VERSION"
    printf '  * BrakkaLabs FM %s, packed from the project'"'"'s Release build.\n\n' "$VERSION"
    printf ' -- %s  %s\n' "$(sed -n 's/^Maintainer: //p' packaging/control.in)" \
        "$(date -R -u -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n > "$ddoc/changelog.gz"
chmod 644 "$ddoc/copyright" "$ddoc/changelog.gz"

# Library dependencies as the binaries record them, plus the X11 libraries JUCE opens at run time.
mkdir -p "$work/shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$NAME" "$NAME" > "$work/shlibs/debian/control"
deb_elves=("${elves[@]/#$root/$deb}")
shlibs=$(cd "$work/shlibs" && dpkg-shlibdeps -O "${deb_elves[@]}" 2>"$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p') \
    || { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps failed"; }
[ -n "$shlibs" ] || fail "dpkg-shlibdeps found no library dependencies"
depends="$shlibs, libx11-6, libxcursor1, libxext6, libxinerama1, libxrandr2, libxrender1"

size=$(du -sk --apparent-size "$deb" | cut -f1)
mkdir -p "$deb/DEBIAN"
sed -e "s/@VERSION@/$VERSION/" -e "s/@ARCH@/$ARCH/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
    packaging/control.in > "$deb/DEBIAN/control"
(cd "$deb" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$deb/DEBIAN/md5sums"
chmod 644 "$deb/DEBIAN/control" "$deb/DEBIAN/md5sums"
find "$deb" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$OUT"
rm -f "$OUT/$DEB" "$OUT/$TARBALL" "$OUT/SHA256SUMS"
dpkg-deb --root-owner-group -Zxz --build "$deb" "$OUT/$DEB" >/dev/null

# --- The portable tarball -------------------------------------------------------------------------
tar_root="$work/tar/$TARDIR"
mkdir -p "$tar_root/bin" "$tar_root/licences"
cp -a "$root/usr/lib/vst3/BrakkaLabs FM.vst3" "$root/usr/lib/lv2/BrakkaLabs FM.lv2" "$tar_root/"
cp -a "$root/usr/bin/." "$tar_root/bin/"
cp -a "$root/usr/share" "$tar_root/"
rm -rf "$tar_root/share/doc"
cp -a "$doc/README.md" "$doc/LICENSE" "$tar_root/"
cp -a "$doc/licences/." "$tar_root/licences/"
sed -e "s/@VERSION@/$VERSION/" -e "s/@CPU@/$CPU/" packaging/INSTALL > "$tar_root/INSTALL"
chmod 644 "$tar_root/INSTALL"
find "$work/tar" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    -C "$work/tar" -cf - "$TARDIR" | gzip -9n > "$OUT/$TARBALL"

(cd "$OUT" && sha256sum "$DEB" "$TARBALL" > SHA256SUMS)
echo "Package:  $OUT/$DEB"
echo "Tarball:  $OUT/$TARBALL"
echo "Checksum: $OUT/SHA256SUMS"
