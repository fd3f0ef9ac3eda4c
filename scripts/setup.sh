#!/usr/bin/env bash
# Installs everything the build needs on a Debian 12 machine and is quick when it is all there already:
# Debian packages, JUCE 8.0.6 (Debian's trixie source package with its patch series) and the
# published OFL fonts from npm. Downloads live in a per-user cache so fresh clones reuse them.
set -euo pipefail

CACHE="${BRAKKA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brakkalabs-fm}"
JUCE_VERSION="8.0.6+ds-2"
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
  xvfb xauth clang libclang-rt-14-dev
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
if [ ! -f "$JUCE_TREE/CMakeLists.txt" ]; then
  log "fetching JUCE $JUCE_VERSION source package"
  work="$CACHE/juce-apt"
  rm -rf "$work" "$CACHE/juce"
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$CACHE/juce"
  mirror=$(grep -rhoE 'https?://[^ ]*debian\.org/debian/?' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null \
           | grep -v security | head -n1 || true)
  mirror="${mirror:-http://deb.debian.org/debian}"
  echo "deb-src ${mirror%/} trixie main" > "$work/sources.list"
  opts=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" update -qq
  (cd "$CACHE/juce" && apt-get "${opts[@]}" source --download-only "juce=$JUCE_VERSION" >/dev/null)
  # apt has already checked the downloaded files against the archive's signed index.
  (cd "$CACHE/juce" && dpkg-source --no-check -x juce_*.dsc >/dev/null)
  rm -rf "$work"
  [ -f "$JUCE_TREE/CMakeLists.txt" ] || { log "JUCE tree missing after unpacking"; exit 1; }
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
