#!/usr/bin/env bash
# Installs the dependencies, builds the suite and runs its main job on the
# embedded default: a fresh installation folder in var/demo with a new shared
# database (SQLite), described by the diagnostic tool.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# Lets ccache reuse objects between clones in different folders.
export CCACHE_BASEDIR="$root"
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMRV_BUILD_TESTS=OFF
cmake --build build --parallel "$(nproc)"
export MORVANE_HOME="${MORVANE_HOME:-$root/var/demo}"
rm -rf "$MORVANE_HOME"
build/bin/mrvtool init
build/bin/mrvtool db init
build/bin/mrvtool about
build/bin/mrvtool db info
