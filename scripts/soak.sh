#!/usr/bin/env bash
# Soak check: runs a program (Release, on Qt's offscreen platform) against the
# fixture sonar and watches its memory and processor use. The program is
# Nerivade as system type 4 (a dual-frequency side-scan sonar) unless
# SOAK_PROGRAM names Vantu (a three-subsystem installation) or
# Nerivade-Sub-Bottom (against the fixture sonar as a sub-bottom profiler).
#
#   scripts/soak.sh [seconds] [pings per second] [samples]
#   scripts/soak.sh --sweep [seconds per rate] [samples]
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
# The sweep runs each program (SOAK_PROGRAM, or all three) once: its idle share,
# then the fixture sonar at 5, 30, 100 and 300 pings per second (SOAK_RATES),
# each for [seconds per rate] (default 30) of 2 x [samples] (default 16384)
# per frequency, printing per rate the processor share, resident memory and
# the pings the sonar got out against the pings it was asked for. The sonar
# sends on one TCP link that the program drains, so a program that cannot
# keep up holds the sonar back. It also prints the pings the program showed
# and recorded against all the sonar sent at that rate: a rate is kept up
# with when at least 95 % of its pings went out and every ping sent reached
# the display and the recording. At the end it prints the highest rate kept
# up with.
#
# The program records all the while (its own Record command, pressed as it
# starts; Nerivade also gets Sonar On, without which it records nothing) into
# the run folder's "record" folder, whose older files the script deletes as it
# goes. It counts the pings that reached its waterfall or profile views and
# those written whole to its record file, and writes the counts to the run
# folder's "counts.txt" once a second (see platform/ui/CountsFile.h). A single
# run prints the pings sent, shown and recorded at its end too. SOAK_RECORD=0
# runs without recording (recorded is then "-").
#
# The idle share is measured from SOAK_SETTLE_SECONDS (default 10) after the
# program starts, once its start-up work (building and first painting its
# windows and pages) is done.
#
# Environment: SOAK_PROGRAM (default Nerivade), SOAK_BUILD_DIR (default
# build-soak), SOAK_RUN_DIR (default run-soak), SOAK_COMMAND_PORT and
# SOAK_DATA_PORT (default 16600 and 16601), SOAK_IDLE_SECONDS (default 20),
# SOAK_SETTLE_SECONDS (default 10), SOAK_RECORD (default 1), JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."

SWEEP=0
if [[ "${1:-}" == "--sweep" ]]; then
  SWEEP=1
  shift
  SECONDS_TO_RUN=${1:-30}
  RATE=0
  SAMPLES=${2:-16384}
  PROGRAMS=(${SOAK_PROGRAM:-Nerivade Vantu Nerivade-Sub-Bottom})
else
  SECONDS_TO_RUN=${1:-600}
  RATE=${2:-30}
  SAMPLES=${3:-16384}
  PROGRAMS=("${SOAK_PROGRAM:-Nerivade}")
fi
IDLE_SECONDS=${SOAK_IDLE_SECONDS:-20}
SETTLE_SECONDS=${SOAK_SETTLE_SECONDS:-10}
RECORD=${SOAK_RECORD:-1}
INTERVAL=10
for PROGRAM in "${PROGRAMS[@]}"; do
  case "$PROGRAM" in
    Nerivade|Vantu|Nerivade-Sub-Bottom) ;;
    *) echo "SOAK_PROGRAM: Nerivade, Vantu or Nerivade-Sub-Bottom"; exit 2 ;;
  esac
done

./scripts/packages.sh
BUILD=$(realpath -m "${SOAK_BUILD_DIR:-build-soak}")
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNERIVADE_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target "${PROGRAMS[@]}" fixture-sonar

COMMAND_PORT=${SOAK_COMMAND_PORT:-16600}
DATA_PORT=${SOAK_DATA_PORT:-16601}
RUN=$(realpath -m "${SOAK_RUN_DIR:-run-soak}")
TOP=$(pwd)

# A fresh run folder with the settings that point $PROGRAM at the fixture sonar.
prepare_run() {
rm -rf "$RUN"
mkdir -p "$RUN/registry" "$RUN/record"
cd "$RUN"
# Records go to the run folder, in files of 100 MB so that the older ones can go.
STORAGE='[Storage]\nRecordDir=record\nMaxRecordSize=100\n'
LINKS="[Message]\\nEnableNetworkIO=1\\n[MessageSonarCommand]\\nHostName=127.0.0.1\\nPort=%s\\n[MessageSonarData]\\nHostName=127.0.0.1\\nPort=%s\\n$STORAGE"
# The fixture sonar streams without waiting for Sonar On: the program's load
# is measured as the sonar comes and goes, whatever the program sends.
SONAR_MODE=(--always-on)
if [[ "$PROGRAM" == "Vantu" ]]; then
  printf '[VantuConfig]\nConfig=SBSS\n' > VantuConfig.ini
  printf "$LINKS" "$COMMAND_PORT" "$DATA_PORT" > VantuDefaults.Qnf
elif [[ "$PROGRAM" == "Nerivade-Sub-Bottom" ]]; then
  printf '[VantuConfig]\nMultiPingSB=1\n' > VantuConfig.ini
  printf "$LINKS" "$COMMAND_PORT" "$DATA_PORT" > NerivadeSBPLastUsed.Qnf
  SONAR_MODE+=(--sub-bottom)
else
  printf '[QuorvaneNerivade]\nBaseFolder=.\n' > QuorvaneNerivade.ini
  echo 4 > systemType.ncf
  {
    printf '[Message]\nEnableNetworkIO=1\n'
    printf '[MessageSonarCommand]\nHostName=127.0.0.1\nPort=%s\n' "$COMMAND_PORT"
    printf '[MessageSonarData]\nHostName=127.0.0.1\nPort=%s\n' "$DATA_PORT"
    printf '[MessageDiagnosticIO]\nHostName=127.0.0.1\nPort=9\n'
    printf "$STORAGE"
    # The program's own servers take ports next to the sonar's, away from the
    # defaults, so that a soak never meets another Nerivade on this machine.
    port=$((DATA_PORT + 1))
    for link in TopsideCommand TopsideData SituationData NMEAData SBTopsideCommand SBTopsideData \
                OMBUTopsideCommand OMBUTopsideData TargetData CoverageMap BathyCommand BathyDataOut BathyDataIn; do
      printf '[Message%s]\nPort=%s\n' "$link" "$port"
      port=$((port + 1))
      # The two interface links also take their port + 2 and + 4.
      if [[ "$link" == OMBUTopsideData ]]; then
        port=$((port + 4))
      fi
    done
  } > NerivadeLastVorn.Qnf
fi
}

SONAR=""
NERIVADE=""
# Ended within 10 s, or killed: the program takes SIGTERM as its close box,
# saving to the run's settings file.
stop_process() {
  kill "$1" 2>/dev/null || true
  for _ in $(seq 1 20); do kill -0 "$1" 2>/dev/null || break; sleep 0.5; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
# The companion programs the program started itself (Nerivade starts the
# coverage mapper) share its window registry; left running they would outlive
# the soak and hold what it holds (ports, the caller's lock).
companions() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [[ "$pid" != "$NERIVADE" ]] || continue
    if tr '\0' '\n' 2>/dev/null < "$environ" | grep -qxF "NERIVADE_WINDOW_REGISTRY=$RUN/registry"; then
      echo "$pid"
    fi
  done
}
stop_program() {
  [[ -n "$NERIVADE" ]] || return 0
  local started
  started=$(companions)
  stop_process "$NERIVADE"
  for p in $started; do
    stop_process "$p"
  done
  NERIVADE=""
}
finish() {
  stop_program
  stop_process "$SONAR"
}
trap finish EXIT

# The prefix of the program's development hooks' variables.
hook_prefix() {
  case "$PROGRAM" in
    Vantu) echo VANTU ;;
    Nerivade-Sub-Bottom) echo SUBBOTTOM ;;
    *) echo NERIVADE ;;
  esac
}

start_program() {
  local prefix hooks=()
  prefix=$(hook_prefix)
  hooks+=("${prefix}_COUNTS=$RUN/counts.txt")
  if [[ "$RECORD" != 0 ]]; then
    hooks+=("${prefix}_RECORD=1")
    # Nerivade records only while its sonar is on.
    if [[ "$PROGRAM" == Nerivade ]]; then hooks+=("NERIVADE_SONAR_ON=1"); fi
  fi
  env "${hooks[@]}" NERIVADE_WINDOW_REGISTRY="$RUN/registry" QT_QPA_PLATFORM=offscreen \
    "$BUILD/programs/$PROGRAM" > nerivade.log 2>&1 &
  NERIVADE=$!
}

TICKS=$(getconf CLK_TCK)
# Resident memory in kB, and processor ticks used so far, of the program.
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$NERIVADE/status"; }
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$NERIVADE/stat"; }
alive() { kill -0 "$NERIVADE" 2>/dev/null; }
# Context switches of all the program's threads so far: how often its threads
# woke (a thread that ended since is no longer counted).
switches() { cat /proc/"$NERIVADE"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'; }
per_second() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.0f", n / s }'; }
share() { awk -v d="$1" -v t="$TICKS" -v s="$2" 'BEGIN { printf "%.1f", 100 * d / (t * s) }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# The pings the fixture sonar has sent so far, from the log it writes once a
# second with FIXTURE_SONAR_PROGRESS set, and all it sent, from the line it
# writes once it has stopped.
sent_so_far() { awk '/pings sent so far/ { n = $2 } END { print n + 0 }' "$1"; }
sent_in_all() { awk '/ pings sent$/ { n = $2 } END { print n + 0 }' "$1"; }

# The program's counts: a copy of its counts file as it is now.
snapshot_counts() { cp counts.txt "$1" 2>/dev/null || : > "$1"; }
# Waits (30 s at most) until the counts file stops changing: every ping the
# program took in has gone as far as it goes.
settle_counts() {
  local last="" now
  for _ in $(seq 1 30); do
    sleep 1.5
    now=$(cat counts.txt 2>/dev/null || true)
    [[ -n "$now" && "$now" == "$last" ]] && return 0
    last=$now
  done
}
# The pings of a stage (shown, recorded) between two snapshots: per key the
# lines counted in between, and the fewest of any key, since a ping lost on
# one channel is lost.
pings_between() {
  awk -v stage="$3" '
    $1 == stage && $2 == "by" {
      for (i = 4; i <= NF; i++) { split($i, kv, ":"); if (FILENAME == ARGV[2]) after[kv[1]] = kv[2]; else before[kv[1]] = kv[2] }
    }
    END {
      fewest = -1
      for (k in after) { d = after[k] - before[k]; if (fewest < 0 || d < fewest) fewest = d }
      print fewest < 0 ? 0 : fewest
    }' "$1" "$2"
}
# Deletes the record files nothing has written to for 6 s. The program writes
# its open files at least every 250 ms, so they are never among them: taking
# the newest by time alone could pick a closed file over the open one, since
# two files of a quick split can carry the same time, and the program then
# finds its open file gone when it reopens it.
prune_records() { find record -maxdepth 1 -type f -mmin +0.1 -delete 2>/dev/null || true; }

if (( SWEEP )); then
  RATES=(${SOAK_RATES:-5 30 100 300})
  SUMMARY=()
  echo "sweep: ${SECONDS_TO_RUN} s per rate, 2 x $SAMPLES samples per frequency; load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
  for PROGRAM in "${PROGRAMS[@]}"; do
    prepare_run
    start_program
    sleep "$SETTLE_SECONDS"
    alive || { echo "$PROGRAM did not start:"; cat nerivade.log; exit 1; }
    before=$(cpu_ticks)
    woke=$(switches)
    sleep "$IDLE_SECONDS"
    alive || { echo "$PROGRAM ended while idle:"; cat nerivade.log; exit 1; }
    echo "$PROGRAM idle (no sonar) for ${IDLE_SECONDS} s: resident $(mb "$(rss_kb)") MB, processor $(share $(( $(cpu_ticks) - before )) "$IDLE_SECONDS") %, $(per_second $(( $(switches) - woke )) "$IDLE_SECONDS") wake-ups/s"
    printf '%-20s %10s %12s %12s %12s %10s %12s %14s %s\n' program "pings/s" "processor %" "resident MB" "sent/asked" "sent/s" \
      "shown/sent" "recorded/sent" "kept up"
    best=0
    for rate in "${RATES[@]}"; do
      log="sonar-$rate.log"
      settle_counts
      snapshot_counts "counts-before-$rate.txt"
      FIXTURE_SONAR_PROGRESS=1 "$BUILD/tools/fixture-sonar" "${SONAR_MODE[@]}" "$COMMAND_PORT" "$DATA_PORT" 0 "$rate" "$SAMPLES" > "$log" 2>&1 &
      SONAR=$!
      # The program's links come back within their 10 s reconnect interval.
      for _ in $(seq 1 30); do
        sleep 1
        (( $(sent_so_far "$log") > 0 )) && break
      done
      sleep 2
      alive || { echo "$PROGRAM ended:"; tail -20 nerivade.log; exit 1; }
      first=$(sent_so_far "$log")
      before=$(cpu_ticks)
      for (( waited = 0; waited < SECONDS_TO_RUN; waited += 10 )); do
        sleep $(( SECONDS_TO_RUN - waited < 10 ? SECONDS_TO_RUN - waited : 10 ))
        prune_records
      done
      alive || { echo "$PROGRAM ended at $rate pings/s:"; tail -20 nerivade.log; exit 1; }
      used=$(( $(cpu_ticks) - before ))
      sent=$(( $(sent_so_far "$log") - first ))
      asked=$(( rate * SECONDS_TO_RUN ))
      rss=$(rss_kb)
      # All the sonar sent at this rate, against what the program showed and
      # recorded of it once it has taken in the last ping. The ping the sonar
      # was sending as it stopped is not counted as sent, yet those of its
      # channels that went out whole may be shown and recorded: one over.
      kill "$SONAR" 2>/dev/null || true
      wait "$SONAR" 2>/dev/null || true
      SONAR=""
      total=$(sent_in_all "$log")
      settle_counts
      snapshot_counts "counts-after-$rate.txt"
      shown=$(pings_between "counts-before-$rate.txt" "counts-after-$rate.txt" shown)
      recorded=-
      [[ "$RECORD" != 0 ]] && recorded=$(pings_between "counts-before-$rate.txt" "counts-after-$rate.txt" recorded)
      prune_records
      kept=$(awk -v s="$sent" -v a="$asked" -v t="$total" -v w="$shown" -v r="$recorded" \
        'BEGIN { print (s >= 0.95 * a && w >= t && (r == "-" || r >= t)) ? "yes" : "no" }')
      if [[ "$kept" == yes ]]; then best=$rate; fi
      printf '%-20s %10d %12s %12s %12s %10s %12s %14s %s\n' "$PROGRAM" "$rate" "$(share "$used" "$SECONDS_TO_RUN")" "$(mb "$rss")" \
        "$sent/$asked" "$(awk -v s="$sent" -v t="$SECONDS_TO_RUN" 'BEGIN { printf "%.1f", s / t }')" \
        "$shown/$total" "$recorded/$total" "$kept"
    done
    SUMMARY+=("$PROGRAM keeps up with $best pings/s")
    stop_program
    cd "$TOP"
  done
  echo "highest rate kept up with (load now $(cut -d' ' -f1-3 /proc/loadavg)):"
  printf '  %s\n' "${SUMMARY[@]}"
  exit 0
fi

prepare_run
start_program
sleep "$SETTLE_SECONDS"
alive || { echo "$PROGRAM did not start:"; cat nerivade.log; exit 1; }
before=$(cpu_ticks)
woke=$(switches)
sleep "$IDLE_SECONDS"
alive || { echo "$PROGRAM ended while idle:"; cat nerivade.log; exit 1; }
IDLE_SHARE=$(share $(( $(cpu_ticks) - before )) "$IDLE_SECONDS")
echo "idle (no sonar) for ${IDLE_SECONDS} s: resident $(mb "$(rss_kb)") MB, processor ${IDLE_SHARE} %, $(per_second $(( $(switches) - woke )) "$IDLE_SECONDS") wake-ups/s"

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

snapshot_counts counts-before.txt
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
  prune_records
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

# All the sonar sent, against what the program showed and recorded of it once
# it has taken in the last ping.
kill "$SONAR" 2>/dev/null || true
wait "$SONAR" 2>/dev/null || true
SONAR=""
TOTAL=$(sent_in_all sonar.log)
settle_counts
snapshot_counts counts-after.txt
SHOWN=$(pings_between counts-before.txt counts-after.txt shown)
RECORDED=-
[[ "$RECORD" != 0 ]] && RECORDED=$(pings_between counts-before.txt counts-after.txt recorded)
prune_records
echo "pings: $TOTAL sent, $SHOWN shown, $RECORDED recorded"
