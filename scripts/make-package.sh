#!/usr/bin/env bash
# Builds the Debian package of Kolvar into build/: installs what is missing, builds what the
# package holds (the program and its manual, whose pictures are taken on a virtual display) and
# runs CPack. The tests and benchmarks are not built. Prints the path of the .deb.
# Install it with: sudo apt install ./build/kolvar_*.deb
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"

bash "$ROOT/scripts/install-deps.sh"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j"$(nproc)" --target kolvar manual
(cd "$BUILD" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
ls -1 "$BUILD"/kolvar_*.deb
