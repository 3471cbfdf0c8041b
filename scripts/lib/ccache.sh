# Sourced by the build scripts: how they use ccache.
# Clones share one cache: paths under the clone are hashed relative to it.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# A machine with several clones and sanitizer builds (each a full set of objects
# with debug info, ~1 GB) outgrows ccache's default 5 GB within a day and then
# evicts what the next build needs. Raise it when neither the environment nor a
# ccache.conf chose a size.
if [[ -z "${CCACHE_MAXSIZE:-}" ]] && command -v ccache >/dev/null \
   && ccache --show-config 2>/dev/null | grep -q '^(default) max_size'; then
  export CCACHE_MAXSIZE=20G
fi

# kv_ccache_begin BUILD_DIR / kv_ccache_report BUILD_DIR: the hit rate of one build,
# counted in that build's own log so other builds sharing the cache do not blur it.
kv_ccache_begin() {
  export CCACHE_STATSLOG="$1/ccache-stats.log"
  mkdir -p "$1" && : >"$CCACHE_STATSLOG"
}
kv_ccache_report() {
  command -v ccache >/dev/null && [[ -s "$1/ccache-stats.log" ]] || return 0
  CCACHE_STATSLOG="$1/ccache-stats.log" ccache --show-log-stats -v 2>/dev/null | awk '
    /Hits:/ && !h { h = $2 } /Misses:/ && !m { m = $2 }
    END { if (h + m > 0) printf "ccache: %d of %d compilations from the cache (%.0f%%)\n", h, h + m, 100 * h / (h + m) }'
}
