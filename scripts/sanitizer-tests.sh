#!/usr/bin/env bash
# Builds the bundle and its tests instrumented, each sanitizer in a build folder of its own, and
# runs them: AddressSanitizer with UndefinedBehaviorSanitizer over the suite, ThreadSanitizer over
# the editor opened and closed while a second thread plays and over the renderer's batches. Any
# sanitizer report fails the run.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

"$root/scripts/install-packages.sh" --tests

# Configures FOLDER with every target instrumented by SANITIZERS (as -fsanitize takes them) and
# builds the given targets. RelWithDebInfo, not Release, for which the framework puts -O3 after
# these flags; -O1 keeps building and running cheap, and the line tables put lines in reports.
build_instrumented() {
    local build=$1 sanitizers=$2
    shift 2
    local compile="-fsanitize=$sanitizers -fno-sanitize-recover=all -fno-omit-frame-pointer -O1 -g1"
    local link="-fsanitize=$sanitizers"

    local started=$SECONDS

    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$compile" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$compile" \
        -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_MODULE_LINKER_FLAGS="$link" \
        -DQUINTARELO_BUILD_TESTS=ON -DQUINTARELO_BUILD_ALLOCATION_TESTS=OFF -DQUINTARELO_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$build" --parallel "$(nproc)" --target "$@"
    echo "Build of $build: $(( SECONDS - started )) s"
}

# Instrumented code runs several times slower than the main suite's, the host's stress tests too.
run_tests() {
    "$root/scripts/with-display.sh" ctest --test-dir "$1" --output-on-failure --parallel "$(nproc)" --timeout 1200 "${@:2}"
}

# The test programs list their tests while they are built, so the options hold from here on.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# Everything but the allocation test and the benchmark. Ardour's scanner is left out: it is not
# instrumented, and with the runtime preloaded into it, the C library's locale lock is already
# broken when its main starts, before any bundle is loaded, so it hangs on its way out.
asan=$root/build/asan
# A float converted to an integer it does not fit is undefined too, though not in "undefined".
build_instrumented "$asan" address,undefined,float-cast-overflow all
run_tests "$asan" --exclude-regex '^host\.ArdourScan$'

# The renderer's batches too, whose jobs make and end instances of one bundle at once.
tsan=$root/build/tsan
build_instrumented "$tsan" thread quintarelo_editor_tests quintarelo_renderer_tests
run_tests "$tsan" --tests-regex '^(editor\.EditorCycles\.|renderer\.Batch\.)'
