#!/usr/bin/env bash
# The Debian package: it builds from this build tree, holds the program folder, the desktop entry
# and the icons, depends on what the program needs at run time, and the program unpacked from it
# starts on a virtual display and shows its main window.
#   package_test.sh BUILD_DIR
set -euo pipefail

BUILD="${1:?usage: package_test.sh BUILD_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$work/out" >/dev/null
deb="$(ls "$work"/out/kolvar_*.deb)"
root="$work/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"

for f in opt/kolvar/kolvar opt/kolvar/kolvar.ini opt/kolvar/schema/sqlite.sql opt/kolvar/schema/mysql.sql \
         opt/kolvar/schema/demo.sql usr/share/applications/kolvar.desktop \
         usr/share/icons/hicolor/scalable/apps/kolvar.svg usr/share/icons/hicolor/48x48/apps/kolvar.png; do
  [[ -e "$root/$f" ]] || fail "the package lacks /$f"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for p in libqt6widgets6 libsqlite3-0 libodbc2 sqlite3 fonts-liberation; do
  [[ "$depends" == *"$p"* ]] || fail "Depends lacks $p: $depends"
done
grep -qx /opt/kolvar/kolvar.ini "$work/control/conffiles" || fail "kolvar.ini is not kept over upgrades"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/kolvar.desktop"
fi

# The journal folder the installed INI names, as the package's set-up script makes it, but in
# the scratch root; the INI beside the program is pointed there.
data="$root/var/lib/kolvar"
mkdir -p "$data/Prilohy"
sqlite3 -bail "$data/Kolvar.sdb" < "$root/opt/kolvar/schema/sqlite.sql"
sqlite3 -bail "$data/Kolvar.sdb" < "$root/opt/kolvar/schema/demo.sql"
sed -i "s#^Databaza=/var/lib/kolvar/Kolvar.sdb#Databaza=$data/Kolvar.sdb#; s#^Adresar=/var/lib/kolvar/Prilohy#Adresar=$data/Prilohy#" \
  "$root/opt/kolvar/kolvar.ini"
grep -q "^Databaza=$data/Kolvar.sdb" "$root/opt/kolvar/kolvar.ini" || fail "the installed INI names no database"

# Start it on a display of its own and wait for a main window (the error box is far smaller).
cat > "$work/run.sh" <<INNER
#!/usr/bin/env bash
set -u
unset QT_QPA_PLATFORM
"$root/opt/kolvar/kolvar" > "$work/program.log" 2>&1 &
pid=\$!
for _ in \$(seq 1 100); do
  for w in \$(xdotool search --onlyvisible --name '^Kolvar' 2>/dev/null); do
    eval "\$(xdotool getwindowgeometry --shell "\$w")"
    if (( WIDTH >= 600 && HEIGHT >= 400 )); then
      echo "main window \${WIDTH}x\${HEIGHT}"
      kill \$pid; wait \$pid 2>/dev/null
      exit 0
    fi
  done
  kill -0 \$pid 2>/dev/null || { echo "the program ended"; cat "$work/program.log"; exit 1; }
  sleep 0.2
done
echo "no main window"; cat "$work/program.log"; kill \$pid; exit 1
INNER
chmod +x "$work/run.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$work/run.sh" || fail "the installed program did not show its main window"
echo "PASS: package $(basename "$deb")"
