#!/usr/bin/env bash
# Runs a command on a private virtual desktop, as a clerk's session would be: an Xvfb display, the
# openbox window manager, a session bus and, through it, the accessibility bus that lets a script
# find the program's windows and controls by their texts (Qt reports them when
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON is set). Everything started here ends with the command.
#   virtual-desktop.sh COMMAND [ARGUMENT...]
# The command's exit code is the script's. Nothing of the caller's display or session is used.
set -euo pipefail

for tool in Xvfb openbox xprop dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "virtual-desktop.sh: $tool is missing; scripts/install-deps.sh installs it" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb=""
cleanup() {
  if [[ -n "$xvfb" ]]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and names it once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || { echo "virtual-desktop.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }

mkdir -m 700 "$work/runtime"
export DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR="$work/runtime" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_QPA_PLATFORM WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

set +e
dbus-run-session -- bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  # The window manager owns the screen before the first window appears.
  for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  "$@"
  rc=$?
  kill $wm 2>/dev/null
  exit $rc
' virtual-desktop "$@"
