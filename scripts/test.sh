#!/usr/bin/env bash
# Installs the dependencies, builds the whole suite with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Each phase prints its wall
# time and the CPU time of its processes. With MRV_TSAN=1 a second, smaller
# tree built with ThreadSanitizer (build-tsan, only the target tsan_tests)
# then runs the tests of the stream clients and the camera query (label
# tsan). Arguments go to both ctest runs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# Lets ccache reuse objects between clones in different folders.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

# Children's CPU seconds so far, user and system, from the shell's `times`
# (a builtin run in this shell: a subshell would count only its own children).
cpu_file="$(mktemp)"
trap 'rm -f "$cpu_file"' EXIT
cpu_so_far() {
    times >"$cpu_file"
    awk 'NR == 2 {
        for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); printf "%s%.1f", (i > 1 ? " " : ""), p[1] * 60 + p[2] }
    }' "$cpu_file"
}
# phase NAME COMMAND...: runs the command and prints what it took.
phase() {
    local name="$1"
    shift
    local start cpu0 cpu1
    start=$(date +%s.%N)
    cpu_so_far >"$cpu_file.0"
    "$@"
    cpu_so_far >"$cpu_file.1"
    cpu0=$(cat "$cpu_file.0")
    cpu1=$(cat "$cpu_file.1")
    rm -f "$cpu_file.0" "$cpu_file.1"
    awk -v n="$name" -v s="$start" -v e="$(date +%s.%N)" -v a="$cpu0" -v b="$cpu1" 'BEGIN {
        split(a, x, " "); split(b, y, " ");
        printf "test.sh: %s took %.1f s wall, %.1f s user, %.1f s system\n", n, e - s, y[1] - x[1], y[2] - x[2] }'
}

build="${MRV_TEST_BUILD_DIR:-build-test}"
phase install bash scripts/install-deps.sh
# The benchmarks are built too: the label bench runs each at its smallest size.
phase configure cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMRV_SANITIZE=ON -DMRV_WERROR=ON -DMRV_BUILD_BENCH=ON
phase build cmake --build "$build" --parallel "$(nproc)"
source scripts/test-env.sh
phase tests ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --no-tests=error "$@"
if [ "${MRV_TSAN:-0}" = 1 ]; then
    tsan="${MRV_TSAN_BUILD_DIR:-build-tsan}"
    phase tsan-configure cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMRV_TSAN=ON -DMRV_WERROR=ON -DMRV_BUILD_BENCH=OFF
    phase tsan-build cmake --build "$tsan" --parallel "$(nproc)" --target tsan_tests
    # A selection given as arguments may hold none of these tests.
    none=error
    [ $# -eq 0 ] || none=ignore
    phase tsan-tests ctest --test-dir "$tsan" -L tsan --output-on-failure --parallel "$(nproc)" --no-tests="$none" "$@"
fi
