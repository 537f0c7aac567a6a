#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer,
# warnings as errors, and runs every test. Then builds the core and its tests
# as a plain Release build and runs them again: some of the core (the cache of
# message blocks) is built only without the sanitizers. Then builds the fuzz
# targets with clang and runs each one briefly. Exits non-zero when anything
# fails or when no test ran.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/packages.sh

# Folders include only folders below them.
python3 scripts/check_layers.py

BUILD=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DNERIVADE_SANITIZE=ON -DNERIVADE_WERROR=ON -DNERIVADE_TESTS=ON
cmake --build "$BUILD" -j "$JOBS"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure --no-tests=error -j "$JOBS" --timeout 300

# The core as the programs ship it: optimised, without the sanitizers.
RELEASE_BUILD=${RELEASE_BUILD_DIR:-$BUILD-release}
cmake -S . -B "$RELEASE_BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DNERIVADE_WERROR=ON -DNERIVADE_TESTS=ON
cmake --build "$RELEASE_BUILD" -j "$JOBS" --target core_tests core_app_tests
# Only the core's test programs are built here; the other folders' are not.
ctest --test-dir "$RELEASE_BUILD/core" --output-on-failure --no-tests=error -j "$JOBS" --timeout 300 \
  -E '_NOT_BUILT$'

if [[ "${SKIP_FUZZ:-0}" != 1 ]]; then
  ./scripts/fuzz.sh
fi
