#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/packages.sh

BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-10}

if ! ls fuzz/*.cmake >/dev/null 2>&1; then
  echo "fuzz: no fuzz targets"
  exit 0
fi

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNERIVADE_FUZZ=ON -DNERIVADE_TESTS=OFF
cmake --build "$BUILD" --target fuzzers -j "${JOBS:-$(nproc)}"

status=0
for f in "$BUILD"/fuzz/fuzz_*; do
  [[ -x "$f" ]] || continue
  name=$(basename "$f")
  corpus="$BUILD/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [[ -d "fuzz/seeds/$name" ]] && seeds=("fuzz/seeds/$name")
  echo "fuzz: $name for ${SECONDS_EACH}s"
  if ! "$f" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -print_final_stats=0 \
       "$corpus" "${seeds[@]}" >"$BUILD/$name.log" 2>&1; then
    echo "fuzz: $name FAILED"; tail -n 60 "$BUILD/$name.log"; status=1
  fi
done
exit $status
