#!/usr/bin/env bash
# Builds VYR in Release and starts it (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vyr_install_packages

export CCACHE_NOHASHDIR=true
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target VYR -j "$(vyr_jobs)"

if [ -z "${DISPLAY:-}" ]; then
    echo "No display found: starting VYR under Xvfb (xvfb-run)."
    exec xvfb-run -a -s "-screen 0 1920x1080x24" ./build/VYR "$@"
fi
exec ./build/VYR "$@"
