#!/usr/bin/env bash
# Sets up the machine, builds Clipwright and runs every test three ways: the normal build,
# the AddressSanitizer + UndefinedBehaviorSanitizer build, and the ThreadSanitizer build of
# the engine (the threaded part; the window layer runs on one thread).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

for preset in default asan tsan; do
    cmake --preset "$preset"
    cmake --build --preset "$preset"
done

ctest --preset default
ctest --preset asan
ctest --preset tsan -L engine
