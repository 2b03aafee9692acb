#!/usr/bin/env bash
# Builds the fuzz targets (if needed) and runs each for SECONDS on a copy of
# its seed corpus, with its dictionary.
#
#   fuzz/run.sh SECONDS [BUILD_DIR]      (BUILD_DIR defaults to build-fuzz)
#
# Before fuzzing, every target replays its regression inputs from
# tests/fixtures/fuzz/<target>/ once. Findings (crash-*, leak-*, timeout-*,
# oom-*) are kept in BUILD_DIR/fuzz-findings/<target>/ and logs in
# BUILD_DIR/fuzz-work/<target>.log. Exits non-zero when a target crashed or
# a regression input failed.
#
# Environment: FUZZ_TARGETS="pargen lang" runs only those targets;
# FUZZ_PARALLEL=2 runs that many targets at a time (default 1);
# FUZZ_NO_BUILD=1 uses the build as it is.
set -euo pipefail

GC_ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ]; then
    echo "usage: $0 SECONDS [BUILD_DIR]" >&2
    exit 2
fi
SECONDS_PER_TARGET=$1
BUILD_DIR=$(mkdir -p "${2:-$GC_ROOT/build-fuzz}" && cd "${2:-$GC_ROOT/build-fuzz}" && pwd)
ALL_TARGETS=(pargen s7protocol compile settings lang csv report dbsource)
read -r -a TARGETS <<<"${FUZZ_TARGETS:-${ALL_TARGETS[*]}}"
PARALLEL=${FUZZ_PARALLEL:-1}

for t in "${TARGETS[@]}"; do
    [ -d "$GC_ROOT/fuzz/corpus/$t" ] || { echo "unknown fuzz target: $t" >&2; exit 2; }
done

if [ "${FUZZ_NO_BUILD:-0}" != 1 ]; then
    . "$GC_ROOT/scripts/setup.sh"
    gc_install_packages "${GC_PACKAGES[@]}" "${GC_FUZZ_PACKAGES[@]}"
    cmake -S "$GC_ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DGC20417_FUZZ=ON -DGC20417_BUILD_TESTS=OFF -DGC20417_BUILD_BENCH=OFF >/dev/null
    cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target fuzz_all
fi

WORK="$BUILD_DIR/fuzz-work"
FINDINGS="$BUILD_DIR/fuzz-findings"
mkdir -p "$WORK" "$FINDINGS"

# UBSan stops at the first fault, so the fuzzer sees it as a crash.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A smaller quarantine (16 MB instead of 256) and shorter allocation stacks
# keep most of the runs' time for the code under test; freed memory is still
# poisoned, and reports still name where a block was made and freed.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:quarantine_size_mb=16:malloc_context_size=10}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$GC_ROOT/.ci/lsan.supp:print_suppressions=0}

dictionary_of() {
    case "$1" in
    lang | csv | dbsource) echo "$GC_ROOT/fuzz/$1.dict" ;;
    *) echo "$GC_ROOT/fuzz/xml.dict" ;;
    esac
}

# run_target NAME: replays the regression inputs, then fuzzes; writes
# WORK/NAME.result as "executions status regressions-failed".
run_target() {
    local t=$1
    local bin="$BUILD_DIR/fuzz/fuzz_$t"
    local log="$WORK/$t.log"
    local corpus="$WORK/$t/corpus"
    local found="$FINDINGS/$t"
    local failed_regressions=0
    mkdir -p "$found"
    : >"$log"

    local fixture
    for fixture in "$GC_ROOT/tests/fixtures/fuzz/$t"/*; do
        [ -f "$fixture" ] || continue
        if ! "$bin" "$fixture" >>"$log" 2>&1; then
            echo "$fixture" >>"$WORK/$t.regressions"
            failed_regressions=$((failed_regressions + 1))
        fi
    done

    # A fresh copy, so the committed corpus never grows.
    rm -rf "$WORK/$t"
    mkdir -p "$corpus"
    cp "$GC_ROOT/fuzz/corpus/$t"/* "$corpus/"
    touch "$WORK/$t.stamp"
    local status=0
    "$bin" "$corpus" -dict="$(dictionary_of "$t")" -max_total_time="$SECONDS_PER_TARGET" -timeout=25 \
        -print_final_stats=1 -artifact_prefix="$found/" >>"$log" 2>&1 || status=$?
    local executions
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "${executions:-?} $status $failed_regressions" >"$WORK/$t.result"
}

running=0
for t in "${TARGETS[@]}"; do
    rm -f "$WORK/$t.result" "$WORK/$t.regressions"
    echo "fuzzing $t for ${SECONDS_PER_TARGET}s (log: $WORK/$t.log)"
    run_target "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$PARALLEL" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait || true

echo
printf '%-12s %14s %10s  %s\n' target executions 'per second' result
bad=0
for t in "${TARGETS[@]}"; do
    read -r executions status regressions <"$WORK/$t.result" || { executions='?'; status=1; regressions=0; }
    if [ "$status" = 0 ]; then result="no crash"; else result="CRASHED (exit $status)"; bad=1; fi
    if [ "$regressions" != 0 ]; then result="$result, $regressions regression input(s) FAILED"; bad=1; fi
    rate='?'
    [[ $executions =~ ^[0-9]+$ ]] && rate=$((executions / SECONDS_PER_TARGET))
    printf '%-12s %14s %10s  %s\n' "$t" "$executions" "$rate" "$result"
    if [ -f "$WORK/$t.regressions" ]; then
        sed 's/^/    regression: /' "$WORK/$t.regressions"
    fi
    find "$FINDINGS/$t" -maxdepth 1 -type f -newer "$WORK/$t.stamp" -printf '    finding: %p\n' 2>/dev/null | sort
done
exit "$bad"
