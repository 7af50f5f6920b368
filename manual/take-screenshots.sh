#!/usr/bin/env bash
# Takes the manual's pictures of the real program:
#   take-screenshots.sh OUTPUT_FOLDER KOLVAR_EXECUTABLE KOLVAR_GENERATE_EXECUTABLE
# The program runs in a program folder of its own with a fresh demo database, in Slovak, on a
# private virtual display with the openbox window manager and private session and accessibility
# buses; screenshots.py drives it and photographs it. Nothing of the caller's display, desktop
# session or home folder is used or changed. The folder is filled anew on every run.
set -euo pipefail

out="${1:?usage: take-screenshots.sh OUTPUT_FOLDER KOLVAR GENERATE}"
program="${2:?usage: take-screenshots.sh OUTPUT_FOLDER KOLVAR GENERATE}"
generate="${3:?usage: take-screenshots.sh OUTPUT_FOLDER KOLVAR GENERATE}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$here/.."

for tool in Xvfb openbox xdotool xprop import dbus-run-session sqlite3; do
  command -v "$tool" >/dev/null || { echo "take-screenshots.sh: $tool is missing; scripts/install-deps.sh installs it" >&2; exit 1; }
done
# The accessibility bindings live with the system's Python (python3-gi, gir1.2-atspi-2.0).
python=/usr/bin/python3
[[ -x "$python" ]] || python="$(command -v python3)"
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null ||
  { echo "take-screenshots.sh: python3-gi and gir1.2-atspi-2.0 are missing; scripts/install-deps.sh installs them" >&2; exit 1; }

work="$(mktemp -d)"
xvfb=""
cleanup() {
  if [[ -n "$xvfb" ]]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A program folder: the executable, the demo database and INI file.
mkdir -p "$work/program" "$work/home" "$work/runtime" "$work/sane"
chmod 700 "$work/runtime"
cp "$program" "$work/program/kolvar"
KOLVAR_GENERATE="$generate" KOLVAR_DEMO_RECORDS=400 bash "$root/scripts/make-demo-db.sh" "$work/program" >/dev/null
# The user taking the pictures works in the department with the most open records of office 1,
# so the list of unresolved records has something to show.
user="$(id -un)"
sqlite3 -bail "$work/program/Kolvar.sdb" <<SQL
DELETE FROM RUzivatelia WHERE user_name='${user//\'/\'\'}';
INSERT INTO RUzivatelia (c_podatelne, user_name, opravnenie, utvar)
  SELECT 1, '${user//\'/\'\'}', 2, komu_pridel FROM Kolvar
  WHERE c_podatelne=1 AND d_vybav IS NULL AND komu_pridel<>''
  GROUP BY komu_pridel ORDER BY count(*) DESC, komu_pridel LIMIT 1;
SQL
# No scanner is probed.
: > "$work/sane/dll.conf"

# A display of its own; Xvfb names it once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || { echo "take-screenshots.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }

env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config" \
  DISPLAY=":$(cat "$work/display")" LANG=sk_SK.UTF-8 LANGUAGE=sk \
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 SANE_CONFIG_DIR="$work/sane" \
  timeout 900 dbus-run-session -- bash -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    # The window manager owns the screen before the first window appears.
    for _ in $(seq 1 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
    rm -rf "$2"
    "$1" "$3" "$2" "$4" -a
    rc=$?
    kill $wm 2>/dev/null
    exit $rc
  ' take-screenshots "$python" "$out" "$here/screenshots.py" "$work/program/kolvar"
