#!/usr/bin/env bash
# Sets up the machine, builds Clipwright and runs every test three ways: the normal build,
# the AddressSanitizer + UndefinedBehaviorSanitizer build, and the ThreadSanitizer build of
# the engine (the conversion queue's runner included) and of the window's threaded parts (the
# background reading of added files, the queue's reports; the rest of the window layer runs on
# one thread). Then each fuzz target runs for a few seconds from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

for preset in default asan tsan fuzz; do
    cmake --preset "$preset"
    cmake --build --preset "$preset"
done

jobs=$(nproc)
ctest --preset default -j "$jobs"
# (The asan test preset turns off the sanitizer's own bookkeeping of dynamic thread-local
# blocks: with this many libraries loaded at run time it reads a stale block list while
# checking for leaks at exit and crashes. The blocks are still scanned through the threads.)
ctest --preset asan -j "$jobs"
# (The tsan test preset tells reports apart by their stacks only, not also by address: a
# suppressed race over a whole picture otherwise costs minutes; see tests/tsan.supp.)
ctest --preset tsan -L engine -j "$jobs"
# The window's threaded parts: files added are read on threads of their own, its queue's
# conversions report to it from theirs, the player's keys seek and step while it pauses, and a
# slow open serves the window while the player's threads start.
ctest --preset tsan -R '^(InputQueue\.(AddSkips|ManyFiles|DroppedLocal|FilesFromTheCommandLine|AFileThatIsNeverRead|ImpatientClicks)|PlayerWindows\.(ThePreviewsKeys|ASlowOpen|TheTrimPagesKeys))' -j "$jobs"
ctest --preset fuzz -j "$jobs"
