#!/usr/bin/env bash
# Installs what is missing, builds Kolvar into build/ and starts it.
# Every argument is passed to the program unchanged. The program folder (kolvar.ini, Kolvar.sdb)
# is build/src/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
PROGRAM_DIR="$BUILD/src"

# No cd: arguments such as file names stay relative to the caller's folder.
bash "$ROOT/scripts/install-deps.sh"

# Same build type as scripts/test.sh, so both share build/ without reconfiguring each other.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only the program and the demo record generator: a half-finished test or benchmark must not
# keep it from starting.
cmake --build "$BUILD" -j"$(nproc)" --target kolvar kolvar_generate

# --- Demo database hook --------------------------------------------------------------------
# On the first run, fill the program folder with a demo database. scripts/make-demo-db.sh is
# optional; without it nothing is prepared here. It runs from the repository root and gets
# the program folder relative to it.
if [[ ! -e "$PROGRAM_DIR/Kolvar.sdb" && -f "$ROOT/scripts/make-demo-db.sh" ]]; then
  (cd "$ROOT" && bash scripts/make-demo-db.sh build/src)
fi
# --------------------------------------------------------------------------------------------

# The display is checked after the build on purpose: the build and the demo database are
# worth having anyway, and the suggested `xvfb-run -a scripts/run.sh` then finds everything
# up to date and starts at once. Checking here keeps Qt's own "could not connect to display"
# abort and its stack dump away from the user.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "kolvar: no display (DISPLAY and WAYLAND_DISPLAY are not set); start it on a virtual display with: xvfb-run -a scripts/run.sh" >&2
  exit 2
fi

exec "$PROGRAM_DIR/kolvar" "$@"
