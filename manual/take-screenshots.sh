#!/usr/bin/env bash
# Takes the manual's pictures of the real program:
#   take-screenshots.sh OUTPUT_FOLDER KOLVAR_EXECUTABLE KOLVAR_GENERATE_EXECUTABLE
# The program runs in a program folder of its own with a fresh demo database, in Slovak, on a
# private virtual desktop (scripts/virtual-desktop.sh); screenshots.py drives it and photographs
# it. Nothing of the caller's display, desktop session or home folder is used or changed. The
# folder is filled anew on every run.
set -euo pipefail

out="${1:?usage: take-screenshots.sh OUTPUT_FOLDER KOLVAR GENERATE}"
program="${2:?usage: take-screenshots.sh OUTPUT_FOLDER KOLVAR GENERATE}"
generate="${3:?usage: take-screenshots.sh OUTPUT_FOLDER KOLVAR GENERATE}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$here/.."

for tool in xdotool xprop import sqlite3; do
  command -v "$tool" >/dev/null || { echo "take-screenshots.sh: $tool is missing; scripts/install-deps.sh installs it" >&2; exit 1; }
done
# The accessibility bindings live with the system's Python (python3-gi, gir1.2-atspi-2.0).
python=/usr/bin/python3
[[ -x "$python" ]] || python="$(command -v python3)"
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null ||
  { echo "take-screenshots.sh: python3-gi and gir1.2-atspi-2.0 are missing; scripts/install-deps.sh installs them" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A program folder: the executable, the demo database and INI file.
mkdir -p "$work/program" "$work/home" "$work/sane"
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

rm -rf "$out"
env -i PATH="$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" LANG=sk_SK.UTF-8 LANGUAGE=sk \
  SANE_CONFIG_DIR="$work/sane" \
  timeout 900 bash "$root/scripts/virtual-desktop.sh" "$python" "$here/screenshots.py" "$out" "$work/program/kolvar" -a
