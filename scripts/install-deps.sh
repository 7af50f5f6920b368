#!/usr/bin/env bash
# Installs the Debian packages Kolvar needs to build, run and test.
# Only packages that are missing are installed; a machine that has them all is left untouched.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools
  libsqlite3-dev sqlite3
  libsimpleini-dev
  unixodbc-dev unixodbc
  libsane-dev libsane1 sane-utils
  fonts-liberation poppler-utils
  xvfb xauth openbox
  qt6-translations-l10n
  dpkg-dev desktop-file-utils xdotool
  tzdata
)
if [[ "${KOLVAR_WITH_SERVER:-0}" == 1 ]]; then
  PACKAGES+=(mariadb-server odbc-mariadb)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  # Another installation running at the same moment is waited for, not failed on.
  lock=(-o DPkg::Lock::Timeout=600)
  $SUDO apt-get "${lock[@]}" update -qq
  $SUDO apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
