# Sourced by the build scripts: the per-user cache and ccache settings shared by every clone.
BRAKKA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BRAKKA_CACHE="${BRAKKA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brakkalabs-fm}"
export CCACHE_DIR="${CCACHE_DIR:-$BRAKKA_CACHE/ccache}"
# Fresh clones live in other folders: compare paths relative to the clone so they share the cache.
export CCACHE_BASEDIR="$BRAKKA_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
JOBS="${JOBS:-$(nproc)}"
