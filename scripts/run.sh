#!/usr/bin/env bash
# Installs the dependencies, builds the suite and runs its main job on the
# embedded default: a fresh installation folder in var/demo with a new shared
# database (SQLite), one demo camera (a GStreamer RTSP server on loopback)
# recorded continuously by the recording and event service for DEMO_SECONDS
# (20 by default, Ctrl-C stops sooner); then the recordings are described.
# Run as root, it also gives the privileged helpers their file capabilities
# (scripts/install-capabilities.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# Lets ccache reuse objects between clones in different folders.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
bash scripts/install-deps.sh
# Neither the tests nor the benchmarks: the suite alone.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMRV_BUILD_TESTS=OFF -DMRV_BUILD_BENCH=OFF
cmake --build build --parallel "$(nproc)"
bash scripts/install-capabilities.sh build/bin
exec bash scripts/demo/demo.sh build/bin
