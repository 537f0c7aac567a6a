#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/packages.sh

BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-10}
# A fixed seed makes a run repeatable; FUZZ_SEED=0 lets libFuzzer pick one.
SEED=${FUZZ_SEED:-1}

if ! ls fuzz/*.cmake >/dev/null 2>&1; then
  echo "fuzz: no fuzz targets"
  exit 0
fi

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNERIVADE_FUZZ=ON -DNERIVADE_TESTS=OFF
cmake --build "$BUILD" --target fuzzers -j "${JOBS:-$(nproc)}"

# The font library's one-time start-up is not a leak of ours (fuzz/lsan.supp).
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# The targets run side by side, one per core, each on its own corpus.
run_one() {
  local f=$1 name corpus
  name=$(basename "$f")
  corpus="$BUILD/corpus/$name"
  mkdir -p "$corpus"
  local seeds=()
  [[ -d "fuzz/seeds/$name" ]] && seeds=("fuzz/seeds/$name")
  # An input that runs a minute is a hang, reported as a failure; what a
  # failing input leaves goes to the build folder.
  if "$f" -seed="$SEED" -max_total_time="$SECONDS_EACH" -timeout=60 -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="$BUILD/$name-" "$corpus" "${seeds[@]}" >"$BUILD/$name.log" 2>&1; then
    echo "fuzz: $name ran ${SECONDS_EACH}s clean"
  else
    echo "fuzz: $name FAILED"; tail -n 60 "$BUILD/$name.log"; return 1
  fi
}

status=0
pids=()
for f in "$BUILD"/fuzz/fuzz_*; do
  [[ -x "$f" ]] || continue
  while (( $(jobs -rp | wc -l) >= ${JOBS:-$(nproc)} )); do sleep 0.2; done
  run_one "$f" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
