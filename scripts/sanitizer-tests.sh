#!/usr/bin/env bash
# Builds the bundle and its tests instrumented, each sanitizer in a build folder of its own (the
# asan and tsan presets), and runs them: AddressSanitizer with UndefinedBehaviorSanitizer over the
# suite, ThreadSanitizer over the editor opened and closed while a second thread plays, over the
# renderer's batches and over instances sharing their decoded kit on many threads. Any sanitizer
# report fails the run.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

"$root/scripts/install-packages.sh" --tests

cd "$root"

# Configures, builds and tests one preset. Instrumented code runs several times slower than the
# main suite's, the host's stress tests too; the presets allow for it. A process the suite leaves
# running fails it.
run_preset() {
    local started=$SECONDS
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" --parallel "$(nproc)"
    echo "Build of build/$1: $(( SECONDS - started )) s"
    scripts/with-display.sh scripts/without-leftovers.py ctest --preset "$1" --parallel "$(nproc)"
}

run_preset asan
run_preset tsan
