#!/usr/bin/env bash
# Builds VYR in Release and starts it (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vyr_install_packages

# ccache, when present, shares compiled files between checkouts of the project.
export CCACHE_NOHASHDIR=true CCACHE_BASEDIR="$PWD"
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target VYR -j "$(vyr_jobs)"

if [ -z "${DISPLAY:-}" ]; then
    echo "No display found: starting VYR under Xvfb (xvfb-run)."
    exec xvfb-run -a -s "-screen 0 1920x1080x24" ./build/VYR "$@"
fi
exec ./build/VYR "$@"
