#!/usr/bin/env bash
# Installs the dependencies, builds the whole suite with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# Lets ccache reuse objects between clones in different folders.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
bash scripts/install-deps.sh
build="${MRV_TEST_BUILD_DIR:-build-test}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMRV_SANITIZE=ON -DMRV_WERROR=ON -DMRV_BUILD_BENCH=OFF
cmake --build "$build" --parallel "$(nproc)"
source scripts/test-env.sh
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --no-tests=error "$@"
