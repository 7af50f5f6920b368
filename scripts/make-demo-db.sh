#!/usr/bin/env bash
# Creates the demo database Kolvar.sdb and the demo kolvar.ini in the given program folder,
# each only when it is missing. The database gets generated records (a few hundred, created by
# the demo users and by the user running this) when the record generator is built:
#   KOLVAR_GENERATE   the generator executable (default build/bench/kolvar_generate)
#   KOLVAR_DEMO_RECORDS  how many records (default 400) The database is built in a temporary file and moved into
# place, so an interrupted run never leaves a half-made database behind.
set -euo pipefail

dir="${1:?usage: make-demo-db.sh PROGRAM_FOLDER}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
schema="$root/src/data/schema"

if [[ ! -f "$dir/Kolvar.sdb" ]]; then
  tmp="$(mktemp "$dir/.Kolvar.sdb.XXXXXX")"
  trap 'rm -f "$tmp"' EXIT
  rm -f "$tmp"
  sqlite3 -bail "$tmp" < "$schema/sqlite.sql"
  sqlite3 -bail "$tmp" < "$schema/demo.sql"
  generate="${KOLVAR_GENERATE:-$root/build/bench/kolvar_generate}"
  if [[ -x "$generate" ]]; then
    "$generate" "$tmp" "${KOLVAR_DEMO_RECORDS:-400}" "$(id -un)"
  else
    echo "No record generator at $generate: the demo database has no records." >&2
  fi
  mv "$tmp" "$dir/Kolvar.sdb"
  trap - EXIT
  echo "Demo database created: $dir/Kolvar.sdb"
fi

if [[ ! -f "$dir/kolvar.ini" ]]; then
  cat > "$dir/kolvar.ini" <<'INI'
; Kolvar configuration. Read once at start, never written by the program.
[Konfiguracia]
Driver=SQLite
; Databaza=path of the SQLite file; empty or missing: Kolvar.sdb beside the program

[Zaznamy]
; 0 strict (only additions), 1 same-day edits, 2 free edits
Zmena=1
KontrolnyKod=1
ZnackaFaktur=EF

[Prilohy]
; Databaza: attachments kept in the database; otherwise a folder
Adresar=Databaza
Zmena=1

[Ciselniky]
Typ3=,D,E,P
INI
  echo "Demo configuration created: $dir/kolvar.ini"
fi
