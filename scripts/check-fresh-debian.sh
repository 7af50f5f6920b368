#!/usr/bin/env bash
# Runs the test command the way a new machine would: in a minimal Debian 12 root
# (debootstrap --variant=minbase bookworm) in which only git is installed, on a clone of one commit
# of this repository, `CI=true bash .ci/run` as root. So a package that the scripts or tests need
# and that a developer's machine merely happens to have shows up here. Prints how long each step
# took and exits with the test run's code. Whatever ends it (failure, Ctrl+C), the processes left
# in the root are stopped, everything mounted is unmounted and the root is removed.
#
#   sudo scripts/check-fresh-debian.sh [COMMIT]     # default: the commit checked out here (HEAD)
#
# Only committed work is checked. It needs root, the network to a Debian mirror, about 8 GB of
# disk and, on two cores, one to two hours. Settings:
#   KOLVAR_FRESH_MIRROR    Debian mirror (default http://deb.debian.org/debian)
#   KOLVAR_FRESH_SECURITY  Debian security mirror (default http://deb.debian.org/debian-security)
#   KOLVAR_FRESH_DIR       folder in which the root is made (default /var/tmp)
#   KOLVAR_FRESH_KEEP=1    leave the root in place afterwards to look into (still unmounted)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SELF="$ROOT/scripts/$(basename "${BASH_SOURCE[0]}")"
MIRROR="${KOLVAR_FRESH_MIRROR:-http://deb.debian.org/debian}"
SECURITY="${KOLVAR_FRESH_SECURITY:-http://deb.debian.org/debian-security}"
BASE="${KOLVAR_FRESH_DIR:-/var/tmp}"

say() { printf '== %s\n' "$*"; }
die() { printf 'check-fresh-debian: %s\n' "$*" >&2; exit 2; }
duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

[[ $(id -u) -eq 0 ]] || die "must run as root (chroot and mount need it): sudo $0 $*"
[[ "$BASE" != *[[:space:]]* ]] || die "KOLVAR_FRESH_DIR must not contain spaces: $BASE"

# In a mount namespace of its own, whatever it mounts disappears with it even if it is killed
# outright, and the mounts never show on the rest of the machine.
if [[ -z "${KOLVAR_FRESH_NAMESPACE:-}" ]]; then
  command -v unshare >/dev/null || die "unshare (util-linux) is missing"
  export KOLVAR_FRESH_NAMESPACE=1
  exec unshare --mount --propagation private -- bash "$SELF" "$@"
fi

commit="$(git -C "$ROOT" rev-parse --verify --quiet "${1:-HEAD}^{commit}")" ||
  die "no such commit in $ROOT: ${1:-HEAD}"
if [[ -z "${1:-}" && -n "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]]; then
  echo "Note: $ROOT has uncommitted changes; only the commit is checked."
fi

if ! command -v debootstrap >/dev/null; then
  say "Installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends debootstrap debian-archive-keyring
fi

mkdir -p "$BASE"
work="$(mktemp -d "$BASE/kolvar-fresh.XXXXXX")"
root="$work/root"
mkdir "$root"

# The long steps run in a session of their own in the background, so that a signal to this script
# is heard at once (not only when the step ends) and the whole step can be stopped with it.
step_pid=""
run_step() {
  local rc=0
  setsid "$@" &
  step_pid=$!
  wait "$step_pid" || rc=$?
  step_pid=""
  return "$rc"
}

stop_step() {
  [[ -n "$step_pid" ]] || return 0
  kill -TERM -- "-$step_pid" 2>/dev/null
  for _ in $(seq 1 50); do
    kill -0 -- "-$step_pid" 2>/dev/null || return 0
    sleep 0.2
  done
  kill -KILL -- "-$step_pid" 2>/dev/null
}

# Mount points at or under the root, deepest first.
mounts_in_root() {
  awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}

stop_processes() {
  local p alive pids=()
  for p in /proc/[0-9]*; do
    [[ "$(readlink "$p/root" 2>/dev/null)" == "$root" ]] && pids+=("${p#/proc/}")
  done
  ((${#pids[@]})) || return 0
  echo "Stopping what still runs in the root: ${pids[*]}"
  kill -TERM "${pids[@]}" 2>/dev/null
  for _ in $(seq 1 50); do
    alive=0
    for p in "${pids[@]}"; do
      kill -0 "$p" 2>/dev/null && alive=1
    done
    ((alive)) || return 0
    sleep 0.2
  done
  kill -KILL "${pids[@]}" 2>/dev/null
  sleep 0.5
}

cleanup() {
  local rc=$? m
  set +e
  trap - EXIT INT TERM
  stop_step
  stop_processes
  for m in $(mounts_in_root); do
    umount "$m" 2>/dev/null || umount -l "$m"
  done
  if [[ -n "$(mounts_in_root)" ]]; then
    echo "check-fresh-debian: still mounted, so $work is left in place:" >&2
    mounts_in_root >&2
    exit 1
  fi
  if [[ "${KOLVAR_FRESH_KEEP:-0}" == 1 ]]; then
    echo "The root is kept in $root"
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs a command in the root as root, with a clean environment like a fresh log-in's.
in_root() {
  local env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
             TERM="${TERM:-dumb}" DEBIAN_FRONTEND=noninteractive)
  [[ -n "${LANG:-}" ]] && env+=(LANG="$LANG")
  [[ -n "${LC_ALL:-}" ]] && env+=(LC_ALL="$LC_ALL")
  run_step chroot "$root" /usr/bin/env -i "${env[@]}" "$@" </dev/null
}

started=$SECONDS

say "Minimal Debian 12 root in $root (mirror $MIRROR)"
if ! run_step debootstrap --variant=minbase bookworm "$root" "$MIRROR" >"$work/debootstrap.log" 2>&1; then
  tail -n 20 "$work/debootstrap.log" >&2
  [[ -f "$root/debootstrap/debootstrap.log" ]] && tail -n 20 "$root/debootstrap/debootstrap.log" >&2
  die "debootstrap failed (above its last lines)"
fi
bootstrapped=$SECONDS

# What a Debian 12 installation has besides the packages: its package sources, and the names of
# this machine and of its name servers.
rm -f "$root/etc/apt/sources.list"
cat >"$root/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $MIRROR
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $SECURITY
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
cp -L /etc/hosts "$root/etc/hosts"
# Installed services are not started: a chroot has no init, and a daemon left running would keep
# the root busy. The tests start the servers they need themselves.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

mount -t proc proc "$root/proc"
mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys" 2>/dev/null || mount --bind /sys "$root/sys"
# A /dev of its own: the usual device nodes bound in, a fresh pseudo-terminal instance, and
# its own shared memory.
mount -t tmpfs -o nosuid,mode=0755,size=16m tmpfs "$root/dev"
for d in null zero full random urandom tty; do
  touch "$root/dev/$d"
  mount --bind "/dev/$d" "$root/dev/$d"
done
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
mount -t tmpfs -o nosuid,nodev,mode=1777 tmpfs "$root/dev/shm"
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
chmod 1777 "$root/tmp"

say "Installing git, nothing else"
in_root apt-get -qq update
in_root apt-get -qq install -y --no-install-recommends git >/dev/null

say "Cloning $(git -C "$ROOT" log -1 --format='%h %s' "$commit")"
# The commit and its history go into a repository inside the root, from which the root's own git
# clones it.
git init -q --bare --initial-branch=main "$root/root/kolvar-origin.git"
git -C "$ROOT" push -q "$root/root/kolvar-origin.git" "$commit:refs/heads/main"
in_root git clone -q /root/kolvar-origin.git /root/kolvar
prepared=$SECONDS

say "CI=true bash .ci/run"
if in_root bash -c 'cd /root/kolvar && CI=true bash .ci/run'; then rc=0; else rc=$?; fi
finished=$SECONDS

echo
say "Root made in $(duration $((bootstrapped - started))), git and clone in $(duration $((prepared - bootstrapped))), .ci/run in $(duration $((finished - prepared))); $(duration $((finished - started))) in all"
if ((rc == 0)); then
  say "PASSED: .ci/run on a fresh minimal Debian 12, commit ${commit:0:12}"
else
  say "FAILED: .ci/run exited with $rc on a fresh minimal Debian 12, commit ${commit:0:12}"
fi
exit "$rc"
