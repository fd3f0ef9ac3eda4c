#!/usr/bin/env bash
# Builds and runs every test:
#   release - the JUCE-free code (chip, sound files, VGM and their tools) built as Release, for
#           what only the optimiser reports
#   asan  - everything built with clang, AddressSanitizer + UndefinedBehaviorSanitizer, all tests
#           (CTest); the fuzz targets are built in the same tree from the same objects
#   tsan  - a ThreadSanitizer build of the tests that run audio and message threads together
#           (the processor's threading test, the host stress tests, the editor opened during playback)
#   fuzz  - each fuzz target of the asan build for BRAKKA_FUZZ_SECONDS (20) seconds; scripts/fuzz.sh
#           runs them longer, from an optimised build of its own
# BRAKKA_TEST_STAGES picks stages (default "release asan tsan fuzz"); extra arguments go to the asan ctest.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$BRAKKA_ROOT"

bash scripts/setup.sh >/dev/null
stages="${BRAKKA_TEST_STAGES:-release asan tsan fuzz}"
started=$SECONDS
stamp() { echo "== $1 ($((SECONDS - started)) s)"; }

for stage in $stages; do
    case "$stage" in
    release)
        # The test builds run at -O0 and -O2; warnings that need -O3's inlining (true or false)
        # would otherwise first show in a newcomer's scripts/build.sh. The plug-in itself is
        # left to that script: a Release JUCE here would cost a cold machine ten minutes. Its
        # tests come along (a minute cold) and run in seconds: GCC's optimiser sees them too.
        stamp "Release build of the JUCE-free code and its tests"
        BUILD=build-release-chip
        cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAKKA_CHIP_ONLY=ON -DBRAKKA_BUILD_TESTS=ON \
            -DBRAKKA_BUILD_BENCH=OFF >/dev/null
        cmake --build "$BUILD" -j "$JOBS"
        (cd "$BUILD" && ctest -j "$JOBS" --output-on-failure)
        ;;
    asan)
        stamp "AddressSanitizer + UBSan build (with the fuzz targets)"
        # One clang build serves the tests and the fuzzers: libFuzzer needs clang, and a second
        # instrumented JUCE for the fuzz targets alone cost a cold run some twenty minutes.
        BUILD=build-asan
        # -U: a tree configured before a test area was added would otherwise keep the old list.
        CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRAKKA_SANITIZE=ON \
            -DBRAKKA_FUZZ=ON -DBRAKKA_BUILD_BENCH=OFF -UBRAKKA_TEST_AREAS >/dev/null
        # JUCE's manifest helper loads the freshly linked plug-in during the build; leak reports
        # from that short-lived helper are not ours to judge. The tests run with leak detection on.
        ASAN_OPTIONS=detect_leaks=0 cmake --build "$BUILD" -j "$JOBS"
        stamp "tests"
        ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
            ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" "$@"
        ;;
    tsan)
        stamp "ThreadSanitizer build"
        BUILD=build-tsan
        cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAKKA_TSAN=ON -DBRAKKA_BUILD_BENCH=OFF \
            "-DBRAKKA_TEST_AREAS=processor;host;editor" >/dev/null
        cmake --build "$BUILD" -j "$JOBS" --target processor_tests host_tests editor_hosted_tests
        stamp "threaded tests"
        # The deadlock detector of the runtime that GCC 12 ships trips an internal check on JUCE's
        # lock patterns; data races are what this stage is for.
        TSAN_OPTIONS="halt_on_error=1:detect_deadlocks=0:suppressions=$BRAKKA_ROOT/tests/tsan.supp" \
            ctest --test-dir "$BUILD" --output-on-failure -R 'Threading|Stress'
        ;;
    fuzz)
        # The targets come from the asan stage's tree (built there unless that stage was left out).
        # Should a slow machine get here past 70 minutes, the run would risk CI's 90-minute
        # limit, so fuzzing is left out, loudly; the next run, with the caches filled, has it.
        if [ "$SECONDS" -gt "${BRAKKA_FUZZ_LATEST_START:-4200}" ]; then
            stamp "fuzzing SKIPPED: started too late for CI's time limit (run: bash scripts/fuzz.sh 20)"
            continue
        fi
        stamp "fuzzing"
        BRAKKA_FUZZ_DEBUG_BUILD=1 BUILD_DIR=build-asan bash scripts/fuzz.sh "${BRAKKA_FUZZ_SECONDS:-20}"
        ;;
    *)
        echo "unknown test stage '$stage'" >&2
        exit 2
        ;;
    esac
done
stamp "done"
