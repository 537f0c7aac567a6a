#!/usr/bin/env bash
# Soak check: runs a program (Release, on Qt's offscreen platform) against the
# fixture sonar and watches its memory and processor use. The program is
# Nerivade as system type 4 (a dual-frequency side-scan sonar) unless
# SOAK_PROGRAM names Vantu (a three-subsystem installation) or
# Nerivade-Sub-Bottom (against the fixture sonar as a sub-bottom profiler).
#
#   scripts/soak.sh [seconds] [pings per second] [samples]
#
# seconds: how long the sonar streams (default 600); pings per second (default
# 30); samples per side and frequency (default 16384). The program first runs
# 20 s with no sonar, then 20 s with the fixture sonar's links up but no pings,
# to measure its idle processor share in both cases; then the fixture sonar
# starts pinging. Every 10 s the script prints the program's resident memory and
# its processor share (100 % = one core) over the last 10 s, and at the end the
# growth of resident memory per minute from the end of the first minute of
# data on. Exits non-zero when the program ends early.
#
# Environment: SOAK_PROGRAM (default Nerivade), SOAK_BUILD_DIR (default
# build-soak), SOAK_RUN_DIR (default run-soak), SOAK_COMMAND_PORT and
# SOAK_DATA_PORT (default 16600 and 16601), SOAK_IDLE_SECONDS (default 20), JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_TO_RUN=${1:-600}
RATE=${2:-30}
SAMPLES=${3:-16384}
IDLE_SECONDS=${SOAK_IDLE_SECONDS:-20}
INTERVAL=10
PROGRAM=${SOAK_PROGRAM:-Nerivade}
case "$PROGRAM" in
  Nerivade|Vantu|Nerivade-Sub-Bottom) ;;
  *) echo "SOAK_PROGRAM: Nerivade, Vantu or Nerivade-Sub-Bottom"; exit 2 ;;
esac

./scripts/packages.sh
BUILD=$(realpath -m "${SOAK_BUILD_DIR:-build-soak}")
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNERIVADE_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target "$PROGRAM" fixture-sonar

COMMAND_PORT=${SOAK_COMMAND_PORT:-16600}
DATA_PORT=${SOAK_DATA_PORT:-16601}
RUN=$(realpath -m "${SOAK_RUN_DIR:-run-soak}")
rm -rf "$RUN"
mkdir -p "$RUN/registry"
cd "$RUN"
LINKS='[Message]\nEnableNetworkIO=1\n[MessageSonarCommand]\nHostName=127.0.0.1\nPort=%s\n[MessageSonarData]\nHostName=127.0.0.1\nPort=%s\n'
SONAR_MODE=()
if [[ "$PROGRAM" == "Vantu" ]]; then
  printf '[VantuConfig]\nConfig=SBSS\n' > VantuConfig.ini
  printf "$LINKS" "$COMMAND_PORT" "$DATA_PORT" > VantuDefaults.Qnf
elif [[ "$PROGRAM" == "Nerivade-Sub-Bottom" ]]; then
  printf '[VantuConfig]\nMultiPingSB=1\n' > VantuConfig.ini
  printf "$LINKS" "$COMMAND_PORT" "$DATA_PORT" > NerivadeSBPLastUsed.Qnf
  SONAR_MODE=(--sub-bottom)
else
  printf '[QuorvaneNerivade]\nBaseFolder=.\n' > QuorvaneNerivade.ini
  echo 4 > systemType.ncf
  {
    printf '[Message]\nEnableNetworkIO=1\n'
    printf '[MessageSonarCommand]\nHostName=127.0.0.1\nPort=%s\n' "$COMMAND_PORT"
    printf '[MessageSonarData]\nHostName=127.0.0.1\nPort=%s\n' "$DATA_PORT"
    printf '[MessageDiagnosticIO]\nHostName=127.0.0.1\nPort=9\n'
    # The program's own servers take ports next to the sonar's, away from the
    # defaults, so that a soak never meets another Nerivade on this machine.
    port=$((DATA_PORT + 1))
    for link in TopsideCommand TopsideData SituationData NMEAData SBTopsideCommand SBTopsideData \
                OMBUTopsideCommand OMBUTopsideData TargetData CoverageMap BathyCommand BathyDataOut BathyDataIn; do
      printf '[Message%s]\nPort=%s\n' "$link" "$port"
      port=$((port + 1))
    done
  } > NerivadeLastVorn.Qnf
fi

SONAR=""
NERIVADE=""
finish() {
  for p in $NERIVADE $SONAR; do
    kill "$p" 2>/dev/null || true
  done
  for p in $NERIVADE $SONAR; do
    wait "$p" 2>/dev/null || true
  done
}
trap finish EXIT

NERIVADE_WINDOW_REGISTRY="$RUN/registry" QT_QPA_PLATFORM=offscreen \
  "$BUILD/programs/$PROGRAM" > nerivade.log 2>&1 &
NERIVADE=$!

TICKS=$(getconf CLK_TCK)
# Resident memory in kB, and processor ticks used so far, of the program.
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$NERIVADE/status"; }
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$NERIVADE/stat"; }
alive() { kill -0 "$NERIVADE" 2>/dev/null; }
share() { awk -v d="$1" -v t="$TICKS" -v s="$2" 'BEGIN { printf "%.1f", 100 * d / (t * s) }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

sleep 2
alive || { echo "$PROGRAM did not start:"; cat nerivade.log; exit 1; }
before=$(cpu_ticks)
sleep "$IDLE_SECONDS"
alive || { echo "$PROGRAM ended while idle:"; cat nerivade.log; exit 1; }
IDLE_SHARE=$(share $(( $(cpu_ticks) - before )) "$IDLE_SECONDS")
echo "idle (no sonar) for ${IDLE_SECONDS} s: resident $(mb "$(rss_kb)") MB, processor ${IDLE_SHARE} %"

# The sonar's links up, no pings: the idle state of a connected topside.
"$BUILD/tools/fixture-sonar" "${SONAR_MODE[@]}" "$COMMAND_PORT" "$DATA_PORT" 0 0 "$SAMPLES" > sonar-idle.log 2>&1 &
SONAR=$!
sleep 3
kill -0 "$SONAR" 2>/dev/null || { echo "The fixture sonar did not start:"; cat sonar-idle.log; exit 1; }
before=$(cpu_ticks)
sleep "$IDLE_SECONDS"
alive || { echo "$PROGRAM ended while idle:"; cat nerivade.log; exit 1; }
LINKED_SHARE=$(share $(( $(cpu_ticks) - before )) "$IDLE_SECONDS")
echo "idle (links up, no pings) for ${IDLE_SECONDS} s: resident $(mb "$(rss_kb)") MB, processor ${LINKED_SHARE} %"
kill "$SONAR" 2>/dev/null || true
wait "$SONAR" 2>/dev/null || true
SONAR=""

"$BUILD/tools/fixture-sonar" "${SONAR_MODE[@]}" "$COMMAND_PORT" "$DATA_PORT" 0 "$RATE" "$SAMPLES" > sonar.log 2>&1 &
SONAR=$!
# The program's sonar links dropped with the idle sonar and come back after
# their 10 s reconnect interval.
sleep 12
kill -0 "$SONAR" 2>/dev/null || { echo "The fixture sonar did not start:"; cat sonar.log; exit 1; }
echo "fixture sonar: $RATE pings per second of 2 x $SAMPLES samples per frequency, for $SECONDS_TO_RUN s"

printf '%8s %14s %12s\n' "seconds" "resident MB" "processor %"
elapsed=0
shares=()
rss_at_minute=""
minute_at=0
last_rss=0
while (( elapsed < SECONDS_TO_RUN )); do
  before=$(cpu_ticks)
  sleep "$INTERVAL"
  alive || { echo "$PROGRAM ended after $elapsed s of data:"; tail -20 nerivade.log; exit 1; }
  elapsed=$((elapsed + INTERVAL))
  used=$(( $(cpu_ticks) - before ))
  last_rss=$(rss_kb)
  s=$(share "$used" "$INTERVAL")
  shares+=("$s")
  printf '%8d %14s %12s\n' "$elapsed" "$(mb "$last_rss")" "$s"
  if [[ -z "$rss_at_minute" && $elapsed -ge 60 ]]; then
    rss_at_minute=$last_rss
    minute_at=$elapsed
  fi
done

LOADED_SHARE=$(printf '%s\n' "${shares[@]}" | awk '{ s += $1; n++ } END { if (n) printf "%.1f", s / n }')
echo "processor share: idle ${IDLE_SHARE} % (no sonar), ${LINKED_SHARE} % (links up, no pings), loaded ${LOADED_SHARE} % (mean of the 10 s samples)"
if [[ -n "$rss_at_minute" && $elapsed -gt $minute_at ]]; then
  awk -v a="$rss_at_minute" -v b="$last_rss" -v t="$((elapsed - minute_at))" -v from="$minute_at" -v to="$elapsed" \
    'BEGIN { printf "resident memory %.1f MB at %d s, %.1f MB at %d s: growth %.2f MB per minute after the first minute\n",
             a / 1024, from, b / 1024, to, (b - a) / 1024 / (t / 60) }'
else
  echo "run longer than 60 s to see the growth after the first minute"
fi
