#!/usr/bin/env bash
# A private MariaDB server for the test suite: its own data folder in a temporary directory,
# listening on 127.0.0.1 on a free port and on its own socket, with a database user whose
# password is made up for this run.
#
#   source scripts/mariadb-test-server.sh
#   kolvar_mariadb_start     # exports KOLVAR_TEST_MARIADB (an ODBC connection string without DATABASE)
#   kolvar_mariadb_stop      # stops the server and removes its folder
set -uo pipefail

# The server itself lives in /usr/sbin, which a user's PATH may lack.
case ":$PATH:" in *:/usr/sbin:*) ;; *) PATH="$PATH:/usr/sbin" ;; esac

KOLVAR_MARIADB_DIR=""

kolvar_mariadb_free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

kolvar_mariadb_start() {
  local root dir port password driver user
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  dir="$(mktemp -d "${TMPDIR:-/tmp}/kolvar-mariadb.XXXXXX")"
  KOLVAR_MARIADB_DIR="$dir"
  user="$(id -un)"
  port="$(kolvar_mariadb_free_port)" || { echo "MariaDB: no free port found" >&2; return 1; }
  password="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"

  mariadb-install-db --no-defaults --datadir="$dir/data" --user="$user" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 ||
    { echo "MariaDB: data folder could not be made (see $dir/install.log)" >&2; cat "$dir/install.log" >&2; return 1; }

  mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/mysqld.sock" --port="$port" \
    --bind-address=127.0.0.1 --pid-file="$dir/mysqld.pid" --user="$user" \
    --skip-log-bin --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=2 \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --log-error="$dir/server.log" >/dev/null 2>&1 &

  for _ in $(seq 1 100); do
    if mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot ping >/dev/null 2>&1; then
      break
    fi
    sleep 0.2
  done
  if ! mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot ping >/dev/null 2>&1; then
    echo "MariaDB: the server did not start (see $dir/server.log)" >&2
    tail -20 "$dir/server.log" >&2
    return 1
  fi

  mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot <<SQL || return 1
CREATE USER 'kolvar'@'127.0.0.1' IDENTIFIED BY '$password';
-- Each test makes and drops a database of its own.
GRANT ALL PRIVILEGES ON *.* TO 'kolvar'@'127.0.0.1';
CREATE DATABASE kolvar CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
SQL
  # The create script must load as it stands.
  mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot kolvar <"$root/src/data/schema/mysql.sql" || return 1
  mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot kolvar <"$root/src/data/schema/demo.sql" || return 1

  driver="$(odbcinst -q -d 2>/dev/null | tr -d '[]' | grep -i mariadb | head -1)"
  [[ -n "$driver" ]] || { echo "MariaDB: no MariaDB ODBC driver registered" >&2; return 1; }
  export KOLVAR_TEST_MARIADB="DRIVER={$driver};SERVER=127.0.0.1;PORT=$port;UID=kolvar;PWD=$password"
  echo "MariaDB test server on 127.0.0.1:$port (folder $dir)"
}

kolvar_mariadb_stop() {
  local dir="$KOLVAR_MARIADB_DIR"
  [[ -n "$dir" && -d "$dir" ]] || return 0
  if [[ -S "$dir/mysqld.sock" ]]; then
    mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot shutdown >/dev/null 2>&1 || true
  fi
  if [[ -f "$dir/mysqld.pid" ]]; then
    local pid
    pid="$(cat "$dir/mysqld.pid" 2>/dev/null || true)"
    for _ in $(seq 1 50); do
      [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    [[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
  KOLVAR_MARIADB_DIR=""
  unset KOLVAR_TEST_MARIADB
}
