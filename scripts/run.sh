#!/usr/bin/env bash
# Builds Nerivade and starts it against the fixture sonar on this machine.
#
# The working folder run/ gets a base settings file, the system type (4, a
# dual-frequency side-scan sonar) and, on the first run, a settings file
# whose sonar links point at the fixture sonar on 127.0.0.1. The fixture
# sonar streams a seafloor picture while Nerivade runs and stops with it.
# Without a display, Nerivade runs under a virtual X display, saves a
# screenshot of its main window to run/nerivade-main-window.png and exits.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/packages.sh

BUILD=$(realpath -m "${RUN_BUILD_DIR:-build-run}")
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNERIVADE_TESTS=OFF
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target Nerivade fixture-sonar

# Ports no system type serves itself: Nerivade listens on 1600 to 1607 for
# its own topside clients, so a sonar there would be Nerivade itself.
COMMAND_PORT=${SONAR_COMMAND_PORT:-1700}
DATA_PORT=${SONAR_DATA_PORT:-1701}
mkdir -p run
cd run
printf '[QuorvaneNerivade]\nBaseFolder=.\n' > QuorvaneNerivade.ini
echo 4 > systemType.ncf
if [[ ! -f NerivadeLastVorn.Qnf ]]; then
  printf '[Message]\nEnableNetworkIO=1\n[MessageSonarCommand]\nHostName=127.0.0.1\nPort=%s\n[MessageSonarData]\nHostName=127.0.0.1\nPort=%s\n' \
    "$COMMAND_PORT" "$DATA_PORT" > NerivadeLastVorn.Qnf
else
  # A folder from before the sonar moved off 1600/1601: point its sonar links
  # at the fixture sonar's ports, leaving every other setting as it is.
  awk -v c="$COMMAND_PORT" -v d="$DATA_PORT" '
    /^\[/ { section = tolower($0) }
    section == "[messagesonarcommand]" && $0 == "Port=1600" { $0 = "Port=" c }
    section == "[messagesonardata]" && $0 == "Port=1601" { $0 = "Port=" d }
    { print }' NerivadeLastVorn.Qnf > NerivadeLastVorn.Qnf.new && mv NerivadeLastVorn.Qnf.new NerivadeLastVorn.Qnf
fi

"$BUILD/tools/fixture-sonar" "$COMMAND_PORT" "$DATA_PORT" &
SONAR=$!
trap 'kill "$SONAR" 2>/dev/null || true; wait "$SONAR" 2>/dev/null || true' EXIT
sleep 1
kill -0 "$SONAR" 2>/dev/null || { echo "The fixture sonar did not start (ports $COMMAND_PORT and $DATA_PORT in use?)"; exit 1; }

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  "$BUILD/programs/Nerivade" "$@"
else
  echo "No display: Nerivade runs under a virtual X display."
  rm -f nerivade-main-window.png
  NERIVADE_SCREENSHOT="$PWD/nerivade-main-window.png" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD/programs/Nerivade" "$@"
  if [[ -f nerivade-main-window.png ]]; then
    echo "Screenshot of the main window: $PWD/nerivade-main-window.png"
  else
    echo "No screenshot was saved."
    exit 1
  fi
fi
