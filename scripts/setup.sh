#!/usr/bin/env bash
# Installs everything the build needs on a Debian 12 machine and is quick when it is all there already:
# Debian packages, JUCE 8.0.6 (Debian's trixie source package with its patch series) and the
# published OFL fonts from npm. Downloads live in a per-user cache so fresh clones reuse them.
set -euo pipefail

CACHE="${BRAKKA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brakkalabs-fm}"
JUCE_TREE="$CACHE/juce/juce-8.0.6+ds"
FONT_DIR="$CACHE/fonts"
mkdir -p "$CACHE"

log() { printf 'setup: %s\n' "$*" >&2; }

PACKAGES=(
  build-essential cmake ninja-build pkg-config dpkg-dev ccache
  libasound2-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
  libfreetype-dev libfontconfig1-dev libjpeg-dev libpng-dev zlib1g-dev
  libflac-dev libvorbis-dev libogg-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth clang libclang-rt-14-dev lld
  liblilv-dev libserd-dev lilv-utils serdi
  libzita-resampler-dev libgme-dev
  lintian
  nodejs npm
)

apt_updated=0
apt_update() {
  if [ "$apt_updated" = 0 ]; then
    # Third-party lists on some images are unreachable offline; Debian's own must still refresh.
    apt-get update -qq || log "apt-get update reported errors (continuing with the lists that did refresh)"
    apt_updated=1
  fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  # npm may come with nodejs from another source; only ask for it when the command is absent.
  if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
  if [ "$p" = nodejs ] && command -v node >/dev/null 2>&1; then continue; fi
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  log "installing Debian packages: ${missing[*]}"
  apt_update
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# JUCE 8.0.6 from Debian's trixie source package, without touching the system's apt sources.
# The archive keeps only a suite's current revision, so any 8.0.6 revision is taken; our own fixes
# (scripts/juce-patches, each explained in its header) go on top, and the tree is unpacked again
# whenever that series or the downloaded revision changes.
JUCE_UPSTREAM="8.0.6"
JUCE_DL="$CACHE/juce"
PATCH_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/juce-patches"

retry() { # tries a command three times, a little apart
  local n
  for n in 1 2 3; do
    "$@" && return 0
    [ "$n" = 3 ] || { log "retrying: $*"; sleep $((n * 5)); }
  done
  return 1
}

# The Debian archive this machine's own apt sources use (one-line or deb822 form).
debian_mirror() {
  { grep -hE '^[[:space:]]*deb(-src)?[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null       | sed -E 's/\[[^]]*\]//' | awk '{print $2}'
    grep -hE '^[[:space:]]*URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -E 's/^[[:space:]]*URIs:[[:space:]]*//'       | tr ' ' '\n'
  } | grep -E '^(https?|file)://.*/debian/?$' | head -n1
}

fetch_juce_source() {
  local work="$CACHE/juce-apt" mirror version
  mirror=$(debian_mirror)
  if [ -z "$mirror" ]; then
    log "no Debian archive found in /etc/apt/sources.list*; add one (the same as for bookworm) and run again"
    exit 1
  fi
  rm -rf "$work"
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$JUCE_DL"
  echo "deb-src ${mirror%/} trixie main" > "$work/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
              -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root)
  retry apt-get "${opts[@]}" update -qq || { log "cannot read trixie's source index from $mirror"; exit 1; }
  version=$(apt-cache "${opts[@]}" showsrc juce 2>/dev/null | sed -n 's/^Version: //p' \
            | grep -E "^${JUCE_UPSTREAM//./\\.}\+ds-[0-9.]+$" | sort -V | tail -n1 || true)
  if [ -z "$version" ]; then
    log "trixie's juce source package is no longer JUCE $JUCE_UPSTREAM ($(apt-cache "${opts[@]}" showsrc juce 2>/dev/null \
        | sed -n 's/^Version: //p' | tr '\n' ' ')); pass -DJUCE_DIR=<a JUCE $JUCE_UPSTREAM tree> instead"
    exit 1
  fi
  log "fetching JUCE source package $version"
  rm -f "$JUCE_DL"/juce_*
  # apt checks the downloaded files against the archive's signed index.
  (cd "$JUCE_DL" && retry apt-get "${opts[@]}" source --download-only "juce=$version" >/dev/null) \
    || { log "cannot download juce $version"; exit 1; }
  rm -rf "$work"
}

dsc=$(ls "$JUCE_DL"/juce_"$JUCE_UPSTREAM"+ds-*.dsc 2>/dev/null | sort -V | tail -n1 || true)
if [ -z "$dsc" ] || [ ! -f "${dsc%-*.dsc}.orig.tar.xz" ]; then
  fetch_juce_source
  dsc=$(ls "$JUCE_DL"/juce_"$JUCE_UPSTREAM"+ds-*.dsc | sort -V | tail -n1)
fi
stamp=$( { basename "$dsc"; cat "$PATCH_DIR"/*.patch 2>/dev/null; } | sha256sum | cut -d' ' -f1)
if [ ! -f "$JUCE_TREE/CMakeLists.txt" ] || [ "$(cat "$JUCE_TREE/.brakka-stamp" 2>/dev/null)" != "$stamp" ]; then
  log "unpacking $(basename "$dsc") with our patches"
  unpack="$JUCE_DL/unpack"
  rm -rf "$unpack" && mkdir -p "$unpack"
  # The signature was checked by apt when downloading; the maintainer keyring is not installed here.
  (cd "$unpack" && dpkg-source --no-check -x "$dsc" >/dev/null)
  for p in "$PATCH_DIR"/*.patch; do
    [ -e "$p" ] || continue
    patch -d "$unpack/juce-$JUCE_UPSTREAM+ds" -p1 --forward --batch --quiet < "$p" \
      || { log "JUCE patch $(basename "$p") does not apply to $(basename "$dsc")"; exit 1; }
  done
  echo "$stamp" > "$unpack/juce-$JUCE_UPSTREAM+ds/.brakka-stamp"
  rm -rf "$JUCE_TREE"
  mv "$unpack/juce-$JUCE_UPSTREAM+ds" "$JUCE_TREE"
  rm -rf "$unpack"
fi

# Fonts: Google Fonts builds of Chakra Petch and VT323 (OFL), as published on npm.
fetch_font() { # package version member target
  local pkg="$1" ver="$2" member="$3" target="$4"
  [ -s "$FONT_DIR/$target" ] && [ -s "$FONT_DIR/${target%.ttf}.OFL.txt" ] && return 0
  local tmp; tmp=$(mktemp -d)
  (cd "$tmp" && npm pack --silent "$pkg@$ver" >/dev/null 2>&1) || { log "npm pack $pkg@$ver failed"; rm -rf "$tmp"; exit 1; }
  tar -xzf "$tmp"/*.tgz -C "$tmp"
  cp "$tmp/package/$member" "$FONT_DIR/$target"
  # The licence travels with the font it covers.
  [ -f "$tmp/package/LICENSE_FONT" ] || { log "$pkg has no LICENSE_FONT"; rm -rf "$tmp"; exit 1; }
  cp "$tmp/package/LICENSE_FONT" "$FONT_DIR/${target%.ttf}.OFL.txt"
  rm -rf "$tmp"
}
mkdir -p "$FONT_DIR"
fetch_font @expo-google-fonts/chakra-petch 0.4.1 400Regular/ChakraPetch_400Regular.ttf ChakraPetch-Regular.ttf
fetch_font @expo-google-fonts/chakra-petch 0.4.1 700Bold/ChakraPetch_700Bold.ttf ChakraPetch-Bold.ttf
fetch_font @expo-google-fonts/vt323 0.4.1 400Regular/VT323_400Regular.ttf VT323-Regular.ttf

echo "JUCE_DIR=$JUCE_TREE"
echo "FONT_DIR=$FONT_DIR"
