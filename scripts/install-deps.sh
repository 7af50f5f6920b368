#!/usr/bin/env bash
# Installs the Debian packages Kolvar needs to build, run and test.
# Only packages that are missing are installed; a machine that has them all is left untouched.
# Afterwards every program the scripts and tests call must be there: a package that no longer
# brings one stops the run here, named, instead of failing a test much later.
set -euo pipefail

# One package a line, then the programs of it that the scripts and tests call, if any.
PACKAGES=(
  "build-essential      g++ make"
  "cmake                cmake ctest cpack"
  "pkg-config           pkg-config"
  "qt6-base-dev"
  "qt6-base-dev-tools"
  "libsqlite3-dev"
  "sqlite3              sqlite3"
  "libsimpleini-dev"
  "unixodbc-dev"
  "unixodbc"
  "libsane-dev"
  "libsane1"
  "sane-utils           scanimage"
  "fonts-liberation"
  "poppler-utils        pdftotext"
  "xvfb                 Xvfb xvfb-run"
  "x11-xkb-utils        setxkbmap"
  "xauth                xauth"
  "openbox              openbox"
  "qt6-translations-l10n"
  "dpkg-dev             dpkg-deb dpkg-shlibdeps"
  "file                 file"
  "desktop-file-utils   desktop-file-validate"
  "xdotool              xdotool"
  "lintian              lintian"
  "xdg-utils            xdg-open"
  "openbox              openbox"
  "imagemagick          import"
  "x11-utils            xprop"
  "dbus                 dbus-daemon dbus-run-session"
  "at-spi2-core"
  "python3-gi           python3"
  "gir1.2-atspi-2.0"
  "tzdata"
  "locales"
)
if [[ "${KOLVAR_WITH_SERVER:-0}" == 1 ]]; then
  PACKAGES+=(
    "mariadb-server       mariadbd mariadb-install-db mariadb-admin mariadb"
    "odbc-mariadb"
    "odbcinst             odbcinst"
  )
fi

missing=()
for line in "${PACKAGES[@]}"; do
  read -r p _ <<<"$line"
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Another installation running at the same moment is waited for, not failed on.
  lock=(-o DPkg::Lock::Timeout=600)
  $SUDO apt-get "${lock[@]}" update -qq
  $SUDO apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

# The server's programs live in sbin, which the script that starts the server adds to its PATH.
absent=()
for line in "${PACKAGES[@]}"; do
  read -r p programs <<<"$line"
  for program in $programs; do
    if ! PATH="$PATH:/usr/sbin:/sbin" command -v "$program" >/dev/null; then
      absent+=("$program (package $p)")
    fi
  done
done
if ((${#absent[@]})); then
  echo "install-deps.sh: missing after the installation: ${absent[*]}" >&2
  exit 1
fi

# The locales the locale tests run under (C.UTF-8 comes with the C library).
for loc in sk_SK en_US; do
  if ! locale -a 2>/dev/null | grep -qix "${loc}.utf8"; then
    echo "Generating the locale ${loc}.UTF-8"
    $SUDO localedef -i "$loc" -c -f UTF-8 -A /usr/share/locale/locale.alias "${loc}.UTF-8"
  fi
done
