#!/usr/bin/env bash
# Builds the benchmarks in Release in a folder of their own and runs them.
# Each benchmark prints its ratio against the plain baseline it runs beside.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/packages.sh

BUILD=${BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNERIVADE_BENCH=ON -DNERIVADE_TESTS=OFF
cmake --build "$BUILD" --target benchmarks -j "${JOBS:-$(nproc)}"
for b in "$BUILD"/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
