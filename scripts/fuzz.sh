#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan + libFuzzer) and runs each for a while.
#   bash scripts/fuzz.sh            five minutes per target
#   bash scripts/fuzz.sh 30         thirty seconds each (what CI runs)
#   bash scripts/fuzz.sh 600 midi   ten minutes of one target
# New inputs go to a corpus in the build folder; the seeds in tests/fuzz/corpus stay as they are.
# A crash leaves its reproducer in build-fuzz/artifacts/ and stops the run with an error; the
# fuzzer's log is in build-fuzz/logs/.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$BRAKKA_ROOT"

seconds="${1:-300}"
only="${2:-}"
bash scripts/setup.sh >/dev/null

BUILD="${BUILD_DIR:-build-fuzz}"
if [ "${BRAKKA_FUZZ_DEBUG_BUILD:-0}" = 1 ]; then
    # scripts/test.sh: the unoptimised ASan test tree, which holds the fuzz targets as well.
    CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRAKKA_SANITIZE=ON \
        -DBRAKKA_FUZZ=ON -DBRAKKA_BUILD_BENCH=OFF -UBRAKKA_TEST_AREAS >/dev/null
else
    CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAKKA_FUZZ=ON \
        -DBRAKKA_BUILD_BENCH=OFF "-DBRAKKA_TEST_AREAS=fuzz" >/dev/null
fi
targets=(chip chipscript state vst3state lv2state midi midifile patch wopn vgm drumsample)
[ -n "$only" ] && targets=("$only")
cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$BUILD/artifacts" "$BUILD/logs"
# Only inputs found by this run count; earlier ones stay for whoever is turning them into seeds.
marker="$BUILD/logs/.started"
touch "$marker"
for t in "${targets[@]}"; do
    corpus="$BUILD/corpus/$t"
    log="$BUILD/logs/$t.log"
    mkdir -p "$corpus"
    echo "== fuzz_$t for ${seconds}s"
    # The fuzzer's own exit status counts too: a target that fails to start leaves no artifact.
    status=0
    "$BUILD/tests/fuzz/fuzz_$t" "$corpus" "tests/fuzz/corpus/$t" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$t-" \
        >"$log" 2>&1 || status=$?
    grep -E "^(#[0-9]+[[:space:]]+DONE|Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|SUMMARY" "$log" || true
    found="$(find "$BUILD/artifacts" -name "$t-*" -newer "$marker" | tr '\n' ' ')"
    if [ "$status" -ne 0 ] || [ -n "$found" ]; then
        echo "fuzz_$t failed (exit $status); log: $log; inputs: $found" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
done
echo "fuzzing finished without findings"
