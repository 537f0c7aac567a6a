#!/usr/bin/env bash
# Builds Nerivade and starts it against the fixture sonar on this machine.
# "./scripts/run.sh Vantu" does the same for Vantu in run/vantu/ (below), and
# "./scripts/run.sh Nerivade-Sub-Bottom" for the sub-bottom topside in
# run/subbottom/, against the fixture sonar as a sub-bottom profiler alone.
# "./scripts/run.sh 41" (any bathymetric system type: 27, 33, 41 to 46, 50,
# 51) runs Nerivade as that type in run/type-41/, against the fixture sonar
# in its bathymetric mode and the fixture bathymetry processor, with the
# "Bathymetric Results" window open; without a display its screenshot is of
# the whole screen, results window included.
#
# The working folder run/ gets a base settings file, the system type (4, a
# dual-frequency side-scan sonar) and, on the first run, a settings file
# whose sonar links point at the fixture sonar on 127.0.0.1. The fixture
# sonar transmits, as a sonar does, only after the program's Sonar On: the
# run command presses Sonar On for the operator once the program runs
# (<PROGRAM>_SONAR_ON, see each program's main), so the pictures are live;
# the tool bar's Sonar Off stops the sonar. It streams a seafloor picture
# while Nerivade runs and stops with it.
# Without a display, Nerivade runs under a virtual X display, saves a
# screenshot of its main window to run/nerivade-main-window.png and exits.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOF'
Usage: ./scripts/run.sh [Vantu | Nerivade-Sub-Bottom | SYSTEM-TYPE]
  (none)               Nerivade, system type 4, in run/
  Vantu                Vantu, in run/vantu/
  Nerivade-Sub-Bottom  the sub-bottom topside, in run/subbottom/
  SYSTEM-TYPE          Nerivade as bathymetric type 27, 33, 41 to 46, 50 or 51,
                       in run/type-SYSTEM-TYPE/ (4 is the default run in run/)
EOF
}

PROGRAM=Nerivade
SYSTEM_TYPE=4
# The settings file of each bathymetric type (its name part).
declare -A BATHY_FILES=([27]=Rulm [33]=RulmM [41]=RulmDSSL [42]=RulmDSSH [43]=RulmDSSL [44]=RulmDSSH
                        [45]=RulmDSSL [46]=RulmDSSH [50]=RulmEMBL [51]=RulmEMBH)
case "${1:-}" in
  "") ;;
  -h|--help) usage; exit 0 ;;
  Vantu|Nerivade-Sub-Bottom) PROGRAM=$1; shift ;;
  *)
    if [[ "$1" == 4 || ( "$1" =~ ^[0-9]+$ && -n "${BATHY_FILES[$1]:-}" ) ]]; then
      SYSTEM_TYPE=$1
      shift
    else
      echo "run.sh: unknown argument \"$1\"." >&2
      usage >&2
      exit 2
    fi ;;
esac
if (( $# > 0 )); then
  echo "run.sh: unknown argument \"$1\"." >&2
  usage >&2
  exit 2
fi
BATHYMETRIC=
[[ "$SYSTEM_TYPE" != 4 ]] && BATHYMETRIC=1
./scripts/packages.sh

BUILD=$(realpath -m "${RUN_BUILD_DIR:-build-run}")
ROOT=$(pwd)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNERIVADE_TESTS=OFF
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target "$PROGRAM" fixture-sonar fixture-bathy-processor

# Ports no system type serves itself: Nerivade listens on 1600 to 1607 for
# its own topside clients, so a sonar there would be Nerivade itself.
COMMAND_PORT=${SONAR_COMMAND_PORT:-1700}
DATA_PORT=${SONAR_DATA_PORT:-1701}
LINKS='[Message]\nEnableNetworkIO=1\n[MessageSonarCommand]\nHostName=127.0.0.1\nPort=%s\n[MessageSonarData]\nHostName=127.0.0.1\nPort=%s\n'
# Nerivade's side-scan subsystems start with one of the fixture sonar's pulses chosen.
PULSES='[SBSonar1]\nPulse=FM 75-125 kHz 5 ms\n[SBSonar2]\nPulse=FM 380-420 kHz 2 ms\n'

# Nerivade records into its run folder: the settings name that folder (".",
# the program's working folder) as the record folder, so that Record records
# at once. A settings file of an earlier run that names the default folder
# "C:\Quorvane\Data", made nowhere here, is pointed at the run folder too;
# a record folder made or chosen by the operator stays.
point_records_here() {
  local file=$1
  local default="${HOME}/.quorvane/drives/C/Quorvane/Data"
  local missing=1
  grep -qi '^RecordDir=' "$file" && missing=
  awk -v missing="$missing" -v keepDefault="$([[ -d "$default" ]] && echo 1)" '
    /^\[/ { section = tolower($0) }
    section == "[storage]" && tolower($0) ~ /^recorddir=c:\\quorvane\\data\r?$/ && keepDefault != "1" { $0 = "RecordDir=." }
    { print }
    section == "[storage]" && /^\[/ && missing == "1" { print "RecordDir=."; missing = "" }
    END { if (missing == "1") printf "[Storage]\nRecordDir=.\n" }' "$file" > "$file.new" && mv "$file.new" "$file"
}

# Nerivade: run/ gets a base settings file, system type 4 and its settings.
# Vantu: run/vantu/ gets the system configuration (a three-subsystem
# installation) and, on the first run, a settings file whose sonar links
# point at the fixture sonar; after a run without a display the fixture
# sonar lists the commands it received.
SONAR_MODE=()
SONAR_RATE=()
if [[ "$PROGRAM" == "Nerivade-Sub-Bottom" ]]; then
  mkdir -p run/subbottom
  cd run/subbottom
  printf '[VantuConfig]\nMultiPingSB=1\n' > VantuConfig.ini
  # One display window: the strip chart of pitch, roll and reflection
  # coefficient above the waterfall and scope of display 0. Zoomed out to a
  # third, the 40 m ping (2000 samples: water, seabed, layers and the buried
  # reflector) takes 667 rows; the strip chart's 236 rows leave the waterfall
  # just that much of the maximised window on the 1280 x 1024 screen below.
  # Gain 15 dB brings the deeper layers up.
  DISPLAYS='[OverallConfig]\nNumSplits0=2\nHasPlot0=1\nPixelsRows0=236\n'
  DISPLAYS+='[DisplayProcessing0]\nZoom=0.3333\nGain=15\n'
  [[ -f NerivadeSBPLastUsed.Qnf ]] || printf "$LINKS$DISPLAYS" "$COMMAND_PORT" "$DATA_PORT" > NerivadeSBPLastUsed.Qnf
  SONAR_MODE=(--sub-bottom)
  # Fifty pings a second, so that the screenshot shows a full waterfall.
  SONAR_RATE=(0 50)
  # Twenty-five seconds before the screenshot: the waterfall full across the window.
  export SUBBOTTOM_SCREENSHOT_AFTER=${SUBBOTTOM_SCREENSHOT_AFTER:-25}
  SCREENSHOT_VARIABLE=SUBBOTTOM_SCREENSHOT
  SCREENSHOT=subbottom-main-window.png
elif [[ "$PROGRAM" == "Vantu" ]]; then
  mkdir -p run/vantu
  cd run/vantu
  printf '[VantuConfig]\nConfig=SBSS\n' > VantuConfig.ini
  # The three waterfalls show what the fixture sonar streams: both sides of
  # the low frequency (channels 2 and 3), both sides of the high frequency
  # (4 and 5), each zoomed out so that its whole 75 m swath fits the row,
  # and the sub-bottom profile (channel 0) zoomed out so that its whole 40 m
  # ping (2000 samples, 200 rows at 0.1) fits its row as well; the gains
  # bring the weak echoes up.
  DISPLAYS='[DisplayProcessing0]\nChannel=2\nDualChannel=1\nZoom=0.05\nGain=30\n'
  DISPLAYS+='[DisplayProcessing1]\nChannel=4\nDualChannel=1\nZoom=0.05\nGain=30\n'
  DISPLAYS+='[DisplayProcessing2]\nChannel=0\nZoom=0.1\nGain=30\n'
  [[ -f VantuDefaults.Qnf ]] || printf "$LINKS$DISPLAYS" "$COMMAND_PORT" "$DATA_PORT" > VantuDefaults.Qnf
  # Fifty pings a second for twenty seconds before the screenshot, so that
  # the waterfalls are full across the window.
  SONAR_RATE=(0 50)
  export VANTU_SCREENSHOT_AFTER=${VANTU_SCREENSHOT_AFTER:-20}
  SCREENSHOT_VARIABLE=VANTU_SCREENSHOT
  SCREENSHOT=vantu-main-window.png
elif [[ -n "$BATHYMETRIC" ]]; then
  mkdir -p "run/type-$SYSTEM_TYPE"
  cd "run/type-$SYSTEM_TYPE"
  printf '[QuorvaneNerivade]\nBaseFolder=.\n' > QuorvaneNerivade.ini
  echo "$SYSTEM_TYPE" > systemType.ncf
  SETTINGS="NerivadeLast${BATHY_FILES[$SYSTEM_TYPE]}.Qnf"
  if [[ ! -f "$SETTINGS" ]]; then
    printf "$LINKS$PULSES" "$COMMAND_PORT" "$DATA_PORT" > "$SETTINGS"
    # Over the lower right corner of the maximised main window, so that a
    # screenshot shows both.
    printf '[InterferometryPosition]\nvisible=1\nstatus=1\nleft=840\ntop=560\nright=1270\nbottom=960\n' >> "$SETTINGS"
  fi
  point_records_here "$SETTINGS"
  SCREENSHOT_VARIABLE=NERIVADE_SCREENSHOT
  SCREENSHOT=nerivade-type-$SYSTEM_TYPE.png
else
  mkdir -p run
  cd run
  printf '[QuorvaneNerivade]\nBaseFolder=.\n' > QuorvaneNerivade.ini
  echo 4 > systemType.ncf
  if [[ ! -f NerivadeLastVorn.Qnf ]]; then
    printf "$LINKS$PULSES" "$COMMAND_PORT" "$DATA_PORT" > NerivadeLastVorn.Qnf
  else
    # A folder from before the sonar moved off 1600/1601: point its sonar links
    # at the fixture sonar's ports, leaving every other setting as it is.
    awk -v c="$COMMAND_PORT" -v d="$DATA_PORT" '
      /^\[/ { section = tolower($0) }
      section == "[messagesonarcommand]" && $0 == "Port=1600" { $0 = "Port=" c }
      section == "[messagesonardata]" && $0 == "Port=1601" { $0 = "Port=" d }
      { print }' NerivadeLastVorn.Qnf > NerivadeLastVorn.Qnf.new && mv NerivadeLastVorn.Qnf.new NerivadeLastVorn.Qnf
  fi
  point_records_here NerivadeLastVorn.Qnf
  SCREENSHOT_VARIABLE=NERIVADE_SCREENSHOT
  SCREENSHOT=nerivade-main-window.png
fi
# The target tags that contactbook and the coverage mapper, started by
# Nerivade in its working folder, offer and draw: the suite's default index
# and pictures, unless the folder has its own.
if [[ ! -e "Target Tags/tagIndex.txt" ]]; then
  mkdir -p "Target Tags"
  cp "$ROOT/contactbook/data/Target Tags/"* "Target Tags/"
fi

[[ -n "$BATHYMETRIC" ]] && SONAR_MODE=(--bathymetric)
"$BUILD/tools/fixture-sonar" "${SONAR_MODE[@]}" "$COMMAND_PORT" "$DATA_PORT" "${SONAR_RATE[@]}" &
SONAR=$!
PROCESSOR=
stop_fixtures() {
  for pid in $SONAR $PROCESSOR; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_fixtures EXIT
# The bathymetry processor's stand-in registers its window title, so Nerivade
# finds it running and does not start one of its own; it connects to
# Nerivade's bathymetry links (2050 to 2052) once Nerivade listens.
if [[ -n "$BATHYMETRIC" ]]; then
  "$BUILD/tools/fixture-bathy-processor" &
  PROCESSOR=$!
fi
sleep 1
kill -0 "$SONAR" 2>/dev/null || { echo "The fixture sonar did not start (ports $COMMAND_PORT and $DATA_PORT in use?)"; exit 1; }

# The program presses Sonar On for the operator as it starts.
SONAR_ON="${SCREENSHOT_VARIABLE%_SCREENSHOT}_SONAR_ON=1"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  env "$SONAR_ON" "$BUILD/programs/$PROGRAM"
else
  echo "No display: $PROGRAM runs under a virtual X display."
  rm -f "$SCREENSHOT"
  # Nerivade: the whole screen, its maximised window and any window beside it.
  WHOLE_SCREEN=0
  [[ "$PROGRAM" == "Nerivade" ]] && WHOLE_SCREEN=1
  SCREEN_VARIABLE="${SCREENSHOT_VARIABLE}_SCREEN=$WHOLE_SCREEN"
  # Nerivade's waterfalls fill at the sonar's ten pings a second: half a
  # minute shows a screenful of seafloor.
  WAIT=()
  [[ "$PROGRAM" == "Nerivade" ]] && WAIT=("NERIVADE_SCREENSHOT_AFTER=${NERIVADE_SCREENSHOT_AFTER:-30}")
  env "$SCREENSHOT_VARIABLE=$PWD/$SCREENSHOT" "$SCREEN_VARIABLE" "$SONAR_ON" "${WAIT[@]}" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD/programs/$PROGRAM"
  if [[ "$PROGRAM" != "Nerivade" ]]; then
    kill "$SONAR" 2>/dev/null || true
    wait "$SONAR" 2>/dev/null || true
  fi
  if [[ -f "$SCREENSHOT" ]]; then
    if [[ -n "$BATHYMETRIC" ]]; then
      echo "Screenshot of the screen (main window and results window): $PWD/$SCREENSHOT"
    elif [[ "$PROGRAM" == "Nerivade" ]]; then
      echo "Screenshot of the screen: $PWD/$SCREENSHOT"
    else
      echo "Screenshot of the main window: $PWD/$SCREENSHOT"
    fi
  else
    echo "No screenshot was saved."
    exit 1
  fi
fi
