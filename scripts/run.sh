#!/usr/bin/env bash
# Builds the suite and starts Nerivade on its default settings.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/packages.sh

BUILD=${RUN_BUILD_DIR:-build-run}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNERIVADE_TESTS=OFF
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}"

if [[ -x "$BUILD/programs/Nerivade" ]]; then
  mkdir -p run
  cd run
  exec "../$BUILD/programs/Nerivade" "$@"
else
  echo "Nerivade does not start yet: its application object is still to be built."
  echo "Everything that exists has been built in $BUILD."
fi
