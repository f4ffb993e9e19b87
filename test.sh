#!/usr/bin/env bash
# Builds and runs every test: first a Release build, then the same tests in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. GUI tests run
# under an Xvfb server that this script starts itself.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vyr_install_packages

# ccache, when present, shares compiled files between checkouts of the project.
export CCACHE_NOHASHDIR=true CCACHE_BASEDIR="$PWD"
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
jobs="$(vyr_jobs)"

# Every test is a process of its own with its own X connection. Xvfb resets
# itself whenever its last client leaves, and a reset drops every connection,
# among them one a starting test has just opened: that test then dies of
# SIGPIPE at its next request. Between two tests there is often no client at
# all, so the server must not reset (-noreset).
xvfb_args="-screen 0 1920x1080x24 -noreset"

run_suite() {
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --target vyr_tests -j "$jobs"
    (cd "$dir" && xvfb-run -a -s "$xvfb_args" \
        ctest --output-on-failure -j "$jobs")
}

# Every tracked C++ source in the project's clang-format style.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

run_suite build -DCMAKE_BUILD_TYPE=Release

# LeakSanitizer is off: the X11 and fontconfig libraries JUCE loads keep
# process-lifetime allocations that it reports as leaks. This build is a Debug
# build (at -O1), so JUCE's own leak detector checks the program's objects.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1" -DVYR_SANITIZE=ON -DVYR_BUILD_BENCH=OFF
