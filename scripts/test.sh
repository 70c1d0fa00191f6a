#!/bin/bash
# Builds Morvanta and runs every test: the normal build; then the threaded
# tests under ThreadSanitizer; then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
# Every source and test file keeps the layout that .clang-format describes, so
# a change's diff shows only what it changes.
bash scripts/check-format.sh
# Line tables only (-g1): failures still point at source lines, and the three
# builds compile faster (a quarter or more) than with full debug information.
release_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
# The sanitizer pass keeps its debug checks but compiles at -O1: its tests run
# about twice as fast for a sixth more compile time.
debug_flags=(-DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1")
# The thread tests run for a fixed time, so their build needs no full optimisation.
tsan_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${release_flags[@]}"
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs" -LE xvfb)
# The tests that open windows, after the others. Each brings an X server,
# often a window manager, and a host process of its own, so half as many run
# at once as there are cores. Each runs once: one that fails now and then
# is a fault to find, in the product or in the test.
(cd build && ctest --output-on-failure -j"$(((jobs + 1) / 2))" -L xvfb)

if [[ "${MORVANTA_SKIP_SANITIZERS:-0}" != 1 ]]; then
    # The tests that run several threads against one another: readers against
    # the parameter writers, the processor with host, audio and message
    # threads at once, and host threads sending events while blocks take them.
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANTA_TSAN=ON -DMORVANTA_BENCH=OFF "${tsan_flags[@]}"
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANTA_SANITIZE=ON -DMORVANTA_BENCH=OFF "${debug_flags[@]}"
    # The two sanitizer builds run side by side: each ends in a few long
    # framework files and links, so together they keep every core busy.
    cmake --build build-tsan -j"$jobs" --target test_parameters test_processor test_notes >build-tsan/build.log 2>&1 &
    tsan_build=$!
    cmake --build build-asan -j"$jobs"
    if ! wait "$tsan_build"; then
        cat build-tsan/build.log
        exit 1
    fi
    tail -n 1 build-tsan/build.log
    (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" MORVANTA_STRESS_SECONDS=4 \
        ctest --output-on-failure -j"$jobs" -R "^(ParameterConcurrency|TessaronThreads|MidiEventInbox)\.")

    (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --output-on-failure -j"$jobs" -LE no-sanitizer)
fi
