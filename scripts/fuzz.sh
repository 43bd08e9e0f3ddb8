#!/usr/bin/env bash
# Builds the libFuzzer programs of the parsers of outside bytes (clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, build folder build-fuzz)
# and runs each one for SECONDS (60 by default), starting from a copy of its
# seed corpus:
#   bash scripts/fuzz.sh [SECONDS]
# FUZZ_JOBS programs run at once (1); FUZZ_TARGETS, a regular expression,
# picks programs by name (all of them), and only those are built. Each
# program's log, the inputs it added and any input it found harmful (crash-*,
# leak-*, timeout-*, oom-*) are kept in build-fuzz/fuzz-out/<program>/. A
# harmful input, once mended, goes into the entry's seed corpus, which the
# test build replays.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${1:-60}"
jobs="${FUZZ_JOBS:-1}"
pick="${FUZZ_TARGETS:-.}"
build="${MRV_FUZZ_BUILD_DIR:-build-fuzz}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed (apt-get install clang)" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DMRV_FUZZ=ON -DMRV_SANITIZE=ON -DMRV_WERROR=ON -DMRV_BUILD_TESTS=OFF -DMRV_BUILD_BENCH=OFF >/dev/null
list=$(grep -E "^[^ ]*($pick)" "$build/fuzz-targets.txt" | grep -v '^$' || true)
[ -n "$list" ] || { echo "fuzz.sh: no fuzz program matches '$pick'" >&2; exit 2; }
# shellcheck disable=SC2046
cmake --build "$build" --parallel "${FUZZ_BUILD_JOBS:-$(nproc)}" --target $(echo "$list" | awk '{print $1}')
source scripts/test-env.sh
out="$build/fuzz-out"
mkdir -p "$out"

run_one() {
    local exe="$1" corpus="$2" dir="$out/$1"
    mkdir -p "$dir/corpus"
    cp -n "$corpus"/* "$dir/corpus/" 2>/dev/null || true
    local start=$SECONDS rc=0
    "$build/bin/$exe" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$dir/" "$dir/corpus" >"$dir/log" 2>&1 || rc=$?
    local found
    found=$(find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$' || echo "?")
    printf '%s seconds=%d runs=%s exit=%d findings=%d\n' "$exe" $((SECONDS - start)) "$runs" "$rc" "$found"
}
export -f run_one
export build out seconds

summary="$out/summary.txt"
echo "$list" | xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1"' | tee "$summary"
if grep -qE 'exit=[1-9]|findings=[1-9]' "$summary"; then
    echo "fuzz.sh: harmful inputs found, see $out" >&2
    exit 1
fi
