#!/usr/bin/env bash
# The benchmarks of the shared-server path (ODBC to MariaDB), run against a private MariaDB
# server made for the run (scripts/mariadb-test-server.sh) that is stopped and removed whatever
# happens. Builds the benchmarks first in the given build folder (default: build).
#
#   bench/run-server-benchmarks.sh [BUILD_DIR]
#
# Each prints its figures as ratios against its reference and "within target: yes|no"; the
# script's exit status is 1 when a benchmark failed to run (not when a ratio missed its target).
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
benchmarks=(bench_server_open bench_server_next_number bench_server_workstations)

[[ -f "$build/CMakeCache.txt" ]] || { echo "No configured build in $build (run scripts/test.sh or cmake first)" >&2; exit 1; }
cmake --build "$build" -j2 --target "${benchmarks[@]}" || exit 1

# shellcheck source=../scripts/mariadb-test-server.sh
source "$root/scripts/mariadb-test-server.sh"
# A benchmark runs in the background while the script waits for it, so an interrupt is handled
# at once (bash holds traps while a foreground command runs): the benchmark is ended, then the
# server is stopped.
bench_pid=""
on_signal() {
  [[ -n "$bench_pid" ]] && kill "$bench_pid" 2>/dev/null
  exit 130
}
trap kolvar_mariadb_stop EXIT
trap on_signal INT TERM HUP
kolvar_mariadb_start || exit 1

echo "Load before the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
status=0
for b in "${benchmarks[@]}"; do
  echo
  echo "== $b"
  "$build/bench/$b" &
  bench_pid=$!
  wait "$bench_pid" || status=1
  bench_pid=""
done
echo
echo "Load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"
