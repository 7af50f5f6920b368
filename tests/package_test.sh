#!/usr/bin/env bash
# The Debian package, as an office gets it:
#  - it builds from this build tree and holds the program folder with the manual, kolvar.ini in
#    /etc/kolvar, the desktop entry, the icons and its papers (copyright, changelog);
#  - lintian finds no error in it;
#  - the program unpacked from it starts on a virtual display and shows its main window;
#  - installed (as root, over a package of the first layout with an edited kolvar.ini), it keeps
#    the administrator's edits, reads kolvar.ini only for root and the group users, and two clerks
#    of the group, each with their own umask and group, attach a file each into the same new year
#    folder through the program's windows; "Manuál" hands /opt/kolvar/manual.pdf to xdg-open;
#    purging the package leaves the journal in /var/lib/kolvar.
# The installation part needs root and a machine where Kolvar is not installed otherwise; it is
# skipped (exit code 77) where it cannot run. Package tests of several checkouts take turns.
#   package_test.sh BUILD_DIR
set -euo pipefail

BUILD="${1:?usage: package_test.sh BUILD_DIR}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
chmod 755 "$work"
clerks=(kolvar-referent1 kolvar-referent2)
installed=""

cleanup() {
  local rc=$?
  if [[ -n "$installed" ]]; then
    dpkg --purge kolvar >/dev/null 2>&1 || true
    [[ -e /var/lib/kolvar/.package-test ]] && rm -rf /var/lib/kolvar
    for clerk in "${clerks[@]}"; do
      id "$clerk" >/dev/null 2>&1 && userdel "$clerk" 2>/dev/null
      getent group "$clerk" >/dev/null && groupdel "$clerk" 2>/dev/null
    done
  fi
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
mode() { stat -c '%a %U %G' "$1"; }

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$work/out" >/dev/null
deb="$(ls "$work"/out/kolvar_*.deb)"
root="$work/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"

# --- What the package holds ---------------------------------------------------------------------
for f in opt/kolvar/kolvar opt/kolvar/manual.pdf etc/kolvar/kolvar.ini opt/kolvar/schema/sqlite.sql \
         opt/kolvar/schema/mysql.sql opt/kolvar/schema/demo.sql usr/share/applications/kolvar.desktop \
         usr/share/icons/hicolor/scalable/apps/kolvar.svg usr/share/icons/hicolor/48x48/apps/kolvar.png \
         usr/share/doc/kolvar/copyright usr/share/doc/kolvar/changelog.Debian.gz; do
  [[ -e "$root/$f" ]] || fail "the package lacks /$f"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for p in libqt6widgets6 libsqlite3-0 libodbc2 sqlite3 fonts-liberation xdg-utils; do
  [[ "$depends" == *"$p"* ]] || fail "Depends lacks $p: $depends"
done
grep -qx /etc/kolvar/kolvar.ini "$work/control/conffiles" || fail "kolvar.ini is not kept over upgrades"
version="$(dpkg-deb -f "$deb" Version)"
zcat "$root/usr/share/doc/kolvar/changelog.Debian.gz" | head -1 | grep -q "^kolvar ($version)" ||
  fail "the changelog does not name version $version"
head -1 "$root/usr/share/doc/kolvar/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not machine-readable"
desktop-file-validate "$root/usr/share/applications/kolvar.desktop"

# --- lintian: no error (warnings are fixed or explained in the README) ---------------------------
lintian_rc=0
lintian --fail-on error "$deb" > "$work/lintian.log" 2>&1 || lintian_rc=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[[ $lintian_rc -eq 0 ]] || fail "lintian reports errors"

# --- The unpacked program starts ----------------------------------------------------------------
# The journal folder the installed INI names, as the package's set-up script makes it, but in the
# scratch root; the program folder gets an edited copy of the INI (installed, a link to /etc).
data="$root/var/lib/kolvar"
mkdir -p "$data/Prilohy"
sqlite3 -bail "$data/Kolvar.sdb" < "$root/opt/kolvar/schema/sqlite.sql"
sqlite3 -bail "$data/Kolvar.sdb" < "$root/opt/kolvar/schema/demo.sql"
sed "s#^Databaza=/var/lib/kolvar/Kolvar.sdb#Databaza=$data/Kolvar.sdb#; s#^Adresar=/var/lib/kolvar/Prilohy#Adresar=$data/Prilohy#" \
  "$root/etc/kolvar/kolvar.ini" > "$root/opt/kolvar/kolvar.ini"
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
xvfb-run -a -s "-screen 0 1280x1024x24" "$work/run.sh" || fail "the unpacked program did not show its main window"

# --- Installed, for two clerks ------------------------------------------------------------------
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: installing the package needs root"
  exit 77
fi
# One package test at a time on a machine: they install the same package.
exec 9>/var/lock/kolvar-package-test.lock
flock -w 500 9 || fail "another package test kept the machine for too long"
if dpkg-query -W -f='${Status}' kolvar 2>/dev/null | grep -q 'ok installed'; then
  [[ -e /var/lib/kolvar/.package-test ]] || { echo "SKIP: Kolvar is installed on this machine; its journal is left alone"; exit 77; }
  dpkg --purge kolvar >/dev/null
fi
if [[ -e /var/lib/kolvar && ! -e /var/lib/kolvar/.package-test ]]; then
  echo "SKIP: /var/lib/kolvar holds a journal that is not this test's"
  exit 77
fi
rm -rf /var/lib/kolvar
installed=1
for clerk in "${clerks[@]}"; do
  id "$clerk" >/dev/null 2>&1 && userdel "$clerk"
  getent group "$clerk" >/dev/null && groupdel "$clerk"
done

# A package of the first layout, kolvar.ini a conffile in the program folder, edited by the
# administrator; the package under test replaces it.
old="$work/old"
mkdir -p "$old/DEBIAN" "$old/opt/kolvar"
cat > "$old/DEBIAN/control" <<CONTROL
Package: kolvar
Version: 0.1
Architecture: all
Maintainer: Kolvar maintainers <maintainers@users.noreply.c-seed-e3433b71.example>
Description: registry journal (first package layout)
CONTROL
echo /opt/kolvar/kolvar.ini > "$old/DEBIAN/conffiles"
cp "$root/etc/kolvar/kolvar.ini" "$old/opt/kolvar/kolvar.ini"
dpkg-deb --root-owner-group --build "$old" "$work/kolvar_0.1_all.deb" >/dev/null
dpkg -i "$work/kolvar_0.1_all.deb" >/dev/null
echo "; PWD of the server: edited by the administrator" >> /opt/kolvar/kolvar.ini
mkdir -p /var/lib/kolvar
touch /var/lib/kolvar/.package-test
dpkg -i "$deb" >/dev/null || fail "the package did not install"

grep -q "edited by the administrator" /etc/kolvar/kolvar.ini || fail "the administrator's kolvar.ini was lost in the upgrade"
[[ "$(readlink /opt/kolvar/kolvar.ini)" == /etc/kolvar/kolvar.ini ]] || fail "/opt/kolvar/kolvar.ini is not the link to /etc"
# (dpkg keeps the package's own version beside it as kolvar.ini.dpkg-new, for comparing.)
ls -a /opt/kolvar | grep -q 'dpkg-' && fail "the upgrade left the old kolvar.ini behind in the program folder"
[[ "$(mode /etc/kolvar/kolvar.ini)" == "640 root users" ]] || fail "kolvar.ini is $(mode /etc/kolvar/kolvar.ini), not 640 root users"
[[ "$(mode /var/lib/kolvar)" == "2775 root users" ]] || fail "/var/lib/kolvar is $(mode /var/lib/kolvar)"
[[ "$(mode /var/lib/kolvar/Prilohy)" == "2775 root users" ]] || fail "the attachments folder is $(mode /var/lib/kolvar/Prilohy)"
[[ -s /var/lib/kolvar/Kolvar.sdb ]] || fail "the package made no journal"
year="$(date +%Y)"
[[ ! -e "/var/lib/kolvar/Prilohy/$year" ]] || fail "the year folder exists before the first attachment"

# The clerks: a group of their own each (as Debian makes users), members of users, umask 022.
# What they run and attach lies in this test's folder, readable for them.
cp "$SOURCE/scripts/virtual-desktop.sh" "$SOURCE/manual/screenshots.py" "$SOURCE/tests/package_clerk.py" "$work/"
mkdir -p "$work/bin" "$work/files" "$work/sane"
: > "$work/sane/dll.conf"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "$KOLVAR_OPENED"\n' > "$work/bin/xdg-open"
chmod 755 "$work/bin/xdg-open"
letter="Žiadosť o stavebné povolenie.pdf"
printf '%%PDF-1.4\n%%%%EOF\n' > "$work/files/$letter"
chmod -R a+rX "$work/bin" "$work/files" "$work/sane" "$work"/*.py "$work/virtual-desktop.sh"
for clerk in "${clerks[@]}"; do
  useradd -M -U -G users -s /bin/sh -d "$work/home-$clerk" "$clerk"
  mkdir -m 700 "$work/home-$clerk"
  chown "$clerk:" "$work/home-$clerk"
done

clerk_session() {  # clerk [--manual]
  local clerk="$1"
  shift
  runuser -u "$clerk" -- env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home-$clerk" LANG=sk_SK.UTF-8 \
    SANE_CONFIG_DIR="$work/sane" KOLVAR_OPENED="$work/home-$clerk/opened" \
    bash -c 'umask 022; exec timeout 300 bash "$1/virtual-desktop.sh" /usr/bin/python3 "$1/package_clerk.py" \
      /opt/kolvar/kolvar "$2" "${@:3}"' clerk "$work" "$work/files/$letter" "$@"
}
clerk_session kolvar-referent1 || fail "kolvar-referent1 could not attach a file"
clerk_session kolvar-referent2 --manual || fail "kolvar-referent2 could not attach a file into the year folder kolvar-referent1 made"

folder="/var/lib/kolvar/Prilohy/$year"
[[ "$(mode "$folder")" == "2775 kolvar-referent1 users" ]] || fail "the year folder is $(mode "$folder"), not shared with the group"
[[ "$(mode "$folder/$letter")" == "664 kolvar-referent1 users" ]] || fail "the first copy is $(mode "$folder/$letter")"
second="${letter%.pdf}1.pdf"
[[ "$(mode "$folder/$second")" == "664 kolvar-referent2 users" ]] || fail "the second copy is $(mode "$folder/$second" 2>&1)"
rows="$(sqlite3 /var/lib/kolvar/Kolvar.sdb "SELECT count(*) FROM KolvarPrilohy WHERE subor LIKE '${year}_%'")"
[[ "$rows" == 2 ]] || fail "the journal holds $rows attachments of this year, not 2"
/opt/kolvar/kolvar --audit >"$work/audit.log" 2>&1 || { cat "$work/audit.log"; fail "the journal audit found something after the clerks' records"; }
[[ "$(cat "$work/home-kolvar-referent2/opened" 2>/dev/null)" == /opt/kolvar/manual.pdf ]] ||
  fail "\"Manuál\" did not hand /opt/kolvar/manual.pdf to xdg-open"

# Purging removes the program and its configuration, never the journal.
dpkg --purge kolvar >/dev/null
[[ -s /var/lib/kolvar/Kolvar.sdb && -f "$folder/$letter" ]] || fail "purging the package removed the journal"
[[ ! -e /etc/kolvar/kolvar.ini && ! -e /opt/kolvar/kolvar ]] || fail "purging left the program or its configuration"
dpkg-statoverride --list /etc/kolvar/kolvar.ini >/dev/null && fail "purging left the rights of kolvar.ini registered"

echo "PASS: package $(basename "$deb")"
