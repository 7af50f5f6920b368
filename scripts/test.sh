#!/usr/bin/env bash
# Installs what is missing, builds everything into build/ (program, tests, benchmarks) and runs
# every test headless. Exits non-zero when a build step or a test fails. Works from any folder.
#
#   CTEST_PARALLEL_LEVEL=N   run N test executables at once (ctest's own variable; default 1)
#   KOLVAR_TEST_TIMEOUT=S    seconds one test executable may take (default 600), so a test stuck
#                            on an unanswered modal dialog fails instead of hanging the run
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
BUILD="$ROOT/build"

# Anything started below is stopped here, however the script ends.
# shellcheck source=scripts/mariadb-test-server.sh
source "$ROOT/scripts/mariadb-test-server.sh"
set -e
cleanup() {
  local rc=$?
  kolvar_mariadb_stop
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The server packages come too, for the multi-workstation tests.
KOLVAR_WITH_SERVER=1 bash "$ROOT/scripts/install-deps.sh"

# -Wall -Wextra come from CMakeLists.txt. Same build type as scripts/run.sh.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j"$(nproc)"

# Benchmarks are built (so they keep compiling) but never run here. Named explicitly so they
# are built even if a benchmark is ever left out of the default target.
bench_targets=()
for src in "$ROOT"/bench/bench_*.cpp; do
  [[ -e "$src" ]] || continue
  name="$(basename "$src" .cpp)"
  bench_targets+=("$name")
done
if ((${#bench_targets[@]})); then
  cmake --build "$BUILD" -j"$(nproc)" --target "${bench_targets[@]}"
fi

# A private MariaDB server for the database suites, so every engine-dependent rule is also
# proven on a real server through ODBC. KOLVAR_SKIP_SERVER=1 runs them on SQLite only.
if [[ "${KOLVAR_SKIP_SERVER:-0}" == 1 ]]; then
  echo "Database engines tested: SQLite (server tests skipped by KOLVAR_SKIP_SERVER=1)"
else
  kolvar_mariadb_start
  echo "Database engines tested: SQLite and MariaDB $(mariadbd --version | awk '{print $3}') through ODBC"
fi

export QT_QPA_PLATFORM=offscreen
# Finding no test at all means the build lost them: an error, not a pass.
ctest --test-dir "$BUILD" --output-on-failure --no-tests=error \
  --timeout "${KOLVAR_TEST_TIMEOUT:-600}"
