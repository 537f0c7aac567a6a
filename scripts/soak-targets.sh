#!/usr/bin/env bash
# Target flood soak: runs contactbook or the coverage mapper (Release, on Qt's
# offscreen platform) and floods it with targets from tools/target-flood:
# contactbook with target snippets of 20 sonar lines of 1 MB each, the coverage
# mapper with distinct target summaries and coverage records. Prints the
# program's resident memory before the flood, every 10 s and at the end, its
# processor share over the flood, and how soon it ends when asked (SIGTERM,
# its File > Exit) while still flooded.
#
#   scripts/soak-targets.sh contactbook|NerivadeCoverageMapper [seconds]
#
# seconds: how long the flood lasts (default 60). Uses fixed ports from
# SOAK_COMMAND_PORT (default 16600) on: run it under `flock /work/run.lock`.
# Environment: SOAK_BUILD_DIR (default build-soak), SOAK_RUN_DIR (default
# run-soak), SOAK_COMMAND_PORT, JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."

PROGRAM=${1:-}
case "$PROGRAM" in
  contactbook|NerivadeCoverageMapper) ;;
  *) echo "scripts/soak-targets.sh contactbook|NerivadeCoverageMapper [seconds]"; exit 2 ;;
esac
./scripts/packages.sh
BUILD=$(realpath -m "${SOAK_BUILD_DIR:-build-soak}")
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNERIVADE_TESTS=OFF >/dev/null
TARGET=$PROGRAM
[[ "$PROGRAM" == "contactbook" ]] && TARGET=contactbook_program # "contactbook" is its library
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target "$TARGET" target-flood
FLOOD_SECONDS=${2:-60}
FIRST_PORT=${SOAK_COMMAND_PORT:-16600}
RUN=$(realpath -m "${SOAK_RUN_DIR:-run-soak}")
rm -rf "$RUN"
mkdir -p "$RUN/registry" "$RUN/candidates" "$RUN/targets"
cd "$RUN"
if [[ "$PROGRAM" == "contactbook" ]]; then
  printf '[Main]\nPort=%s\nPort2=%s\ncandidatePath=.\\candidates\ntargetPath=.\\targets\n[COVERAGE]\nPort=%s\n' \
    "$FIRST_PORT" "$((FIRST_PORT + 2))" "$((FIRST_PORT + 3))" > target.ini
  FLOOD=(snippets "$FIRST_PORT" "$((FLOOD_SECONDS + 60))")
else
  printf '[TopsideSocket]\nPort=%s\n[TopsideSocket2]\nPort=%s\n[TargetSocket]\nPort=%s\n' \
    "$FIRST_PORT" "$((FIRST_PORT + 2))" "$((FIRST_PORT + 1))" > coverage.ini
  FLOOD=(mapper "$((FIRST_PORT + 1))" "$FIRST_PORT" "$((FLOOD_SECONDS + 60))")
fi
PROGRAM_PID=""
FLOOD_PID=""
finish() {
  for p in $FLOOD_PID $PROGRAM_PID; do kill "$p" 2>/dev/null || true; done
  for p in $FLOOD_PID $PROGRAM_PID; do wait "$p" 2>/dev/null || true; done
}
trap finish EXIT
NERIVADE_WINDOW_REGISTRY="$RUN/registry" QT_QPA_PLATFORM=offscreen \
  "$BUILD/programs/$PROGRAM" > program.log 2>&1 &
PROGRAM_PID=$!
rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$PROGRAM_PID/status"; }
sleep 5
kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "$PROGRAM did not start:"; cat program.log; exit 1; }
START_RSS=$(rss_mb)
echo "$PROGRAM before the flood: resident $START_RSS MB"
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$PROGRAM_PID/stat"; }
START_CPU=$(cpu_ticks)
# The flood outlasts the watch: the program is asked to end while it is
# still flooded, which shows whether its user-interface thread still answers.
"$BUILD/tools/target-flood" "${FLOOD[@]}" > flood.log 2>&1 &
FLOOD_PID=$!
printf '%8s %14s\n' "seconds" "resident MB"
elapsed=0
PEAK=$START_RSS
while (( elapsed < FLOOD_SECONDS )); do
  sleep 10
  elapsed=$((elapsed + 10))
  kill -0 "$PROGRAM_PID" 2>/dev/null || { echo "$PROGRAM ended under the flood:"; tail -20 program.log; exit 1; }
  now=$(rss_mb)
  PEAK=$(awk -v a="$PEAK" -v b="$now" 'BEGIN { print (b > a ? b : a) }')
  printf '%8d %14s\n' "$elapsed" "$now"
done
END_RSS=$(rss_mb)
CPU_SHARE=$(awk -v t="$(( $(cpu_ticks) - START_CPU ))" -v hz="$(getconf CLK_TCK)" -v s="$elapsed" \
  'BEGIN { printf "%.0f", 100 * t / hz / s }')
# SIGTERM is the program's File > Exit, run on its user-interface thread.
ASKED=$(date +%s.%N)
kill -TERM "$PROGRAM_PID"
for _ in $(seq 300); do
  kill -0 "$PROGRAM_PID" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$PROGRAM_PID" 2>/dev/null; then
  ANSWER="did not end within 30 s of SIGTERM under the flood"
else
  ANSWER=$(awk -v a="$ASKED" -v b="$(date +%s.%N)" 'BEGIN { printf "ended %.1f s after SIGTERM under the flood", b - a }')
  wait "$PROGRAM_PID" || true
  PROGRAM_PID=""
fi
kill -TERM "$FLOOD_PID" 2>/dev/null || true
wait "$FLOOD_PID" || true
FLOOD_PID=""
cat flood.log
echo "$PROGRAM: resident $START_RSS MB before, $END_RSS MB after $FLOOD_SECONDS s of flood (peak $PEAK MB);"
echo "  processor $CPU_SHARE % of one core over the flood; $ANSWER"
echo "  load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) (nproc $(nproc))"
