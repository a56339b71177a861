#!/usr/bin/env bash
# Runs the README's two commands (scripts/run.sh, scripts/test.sh) on a fresh
# Debian 12: a minimal root made by debootstrap (plus git and ca-certificates),
# the commit under test cloned into it, both commands run there as root with an
# empty environment. Fails if either fails; prints how long each took.
# KESTROVA_FRESH_COMMANDS names other scripts/ commands to run instead (for
# example "test-windows.sh").
#
# Kept between runs, outside the clone (KESTROVA_FRESH_CACHE, default
# /var/cache/kestrova): the pristine root as fresh-root-bookworm.tar, and the
# .deb files the commands download (apt-archives/), put into each run's
# /var/cache/apt/archives beforehand so that apt downloads only what is new.
# Each run works on its own copy of the root in a private mount and process
# namespace, so an interrupted run leaves no mounts or processes behind; its
# files are removed on exit.
# When this machine cannot run the check (not root, no namespaces or mounts,
# no debootstrap), it says so in one line and exits 0.
set -euo pipefail

self=$(readlink -f "$0")
repo=$(cd "$(dirname "$self")/.." && pwd)
cache=${KESTROVA_FRESH_CACHE:-/var/cache/kestrova}
suite=bookworm
base_tar=$cache/fresh-root-$suite.tar
clean_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
work=
inner=

say() { echo "check-fresh-machine: $*"; }
skip() { say "skipped: $*"; exit 0; }

# Copies the .deb files of one folder that another lacks (hard links where
# they can be): apt only ever adds whole files there, its partial downloads
# stay in partial/.
keep_packages() {
  local file
  mkdir -p "$2"
  for file in "$1"/*.deb; do
    [ -f "$file" ] || continue
    [ -e "$2/${file##*/}" ] || ln "$file" "$2/" 2>/dev/null || cp -n "$file" "$2/"
  done
}

# The first Debian mirror in the apt sources under folder $1 (/etc/apt for
# this machine; one-line .list files and deb822 .sources files alike) that
# serves the suite.
mirror() {
  local file url
  for file in "$1/sources.list" "$1"/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    url=$(awk -v suite="$suite" '$1 == "deb" {
        i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == suite && $i ~ /^https?:/) { print $i; exit } }' "$file")
    if [ -n "$url" ]; then echo "$url"; return; fi
  done
  for file in "$1"/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    url=$(awk -v suite="$suite" 'BEGIN { RS = ""; FS = "\n" } {
        types = uris = suites = enabled = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) types = $i
          if ($i ~ /^URIs:/) uris = $i
          if ($i ~ /^Suites:/) suites = $i
          if ($i ~ /^Enabled:/) enabled = $i
        }
        if (enabled !~ /[ \t]no[ \t]*$/ && types ~ /[ \t]deb([ \t]|$)/ \
            && (suites " ") ~ ("[ \t]" suite "[ \t]")) {
          split(uris, u, /[ \t]+/); if (u[2] ~ /^https?:/) { print u[2]; exit } } }' "$file")
    if [ -n "$url" ]; then echo "$url"; return; fi
  done
}

# The inner half: pid 1 of a private pid and mount namespace. Mounts what a
# system needs into the root, clones the commit and runs the two commands.
inside() {
  local root=$1 bundle=$2 failed=0 command start status took
  mount --make-rprivate /
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs tmpfs "$root/dev/shm" -o mode=1777
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  cp "$bundle" "$root/tmp/kestrova.bundle"

  in_root() {
    chroot "$root" /usr/bin/env -i PATH="$clean_path" HOME=/root /bin/bash -c "$1"
  }
  in_root "git -c advice.detachedHead=false clone --quiet /tmp/kestrova.bundle /root/kestrova && rm /tmp/kestrova.bundle"
  say "testing commit $(in_root 'git -C /root/kestrova rev-parse --short HEAD')"

  for command in ${KESTROVA_FRESH_COMMANDS:-run.sh test.sh}; do
    say "== bash scripts/$command"
    start=$(date +%s)
    status=0
    in_root "cd /root/kestrova && bash scripts/$command" </dev/null || status=$?
    took=$(( $(date +%s) - start ))
    if [ $status -eq 0 ]; then
      say "scripts/$command passed in $took s"
    else
      say "scripts/$command FAILED with status $status after $took s"
      failed=1
    fi
  done
  keep_packages "$root/var/cache/apt/archives" "$cache/apt-archives"
  return $failed
}

# Ends the inner half (and with it every process of the root) and removes
# the run's folder.
cleanup() {
  trap - EXIT INT TERM
  # unshare ignores SIGINT and SIGTERM while its child runs; killed, it takes
  # the child down, and the kernel every other process of the namespace.
  if [ -n "$inner" ] && kill -0 "$inner" 2>/dev/null; then
    kill -KILL "$inner" 2>/dev/null || true
    wait "$inner" 2>/dev/null || true
  fi
  # The mounts lived in the inner namespace only; never delete through one.
  if [ -z "$work" ]; then
    return
  elif grep -q " $work" /proc/self/mounts; then
    say "mounts are left under $work; not removing it"
  else
    rm -rf --one-file-system "$work"
  fi
}

# The outer half: checks what the machine offers, makes or unpacks the root,
# starts the inner half and removes everything when it ends.
outside() {
  [ "$(id -u)" -eq 0 ] || skip "needs root (debootstrap, chroot and mounts)"
  git -C "$repo" rev-parse --verify -q HEAD >/dev/null 2>&1 \
    || skip "$repo is not a git checkout with a commit to clone"
  unshare --mount --pid --fork --kill-child true 2>/dev/null \
    || skip "cannot make private mount and pid namespaces here"
  if ! command -v debootstrap >/dev/null 2>&1; then
    say "installing debootstrap"
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends debootstrap; } >/dev/null 2>&1 \
      || skip "debootstrap is not installed and could not be installed"
  fi

  mkdir -p "$cache"
  work=$(mktemp -d /var/tmp/kestrova-fresh.XXXXXX)
  trap cleanup EXIT
  trap 'say "interrupted: cleaning up"; exit 130' INT
  trap 'say "stopped: cleaning up"; exit 143' TERM

  if [ ! -f "$base_tar" ]; then
    url=$(mirror /etc/apt)
    [ -n "$url" ] || skip "no Debian $suite mirror in this machine's apt sources"
    say "making the base root from $url (cached in $base_tar)"
    keyring=()
    if [ -f /usr/share/keyrings/debian-archive-keyring.gpg ]; then
      keyring=(--keyring=/usr/share/keyrings/debian-archive-keyring.gpg)
    fi
    start=$(date +%s)
    if ! debootstrap --variant=minbase --include=git,ca-certificates "${keyring[@]}" \
        "$suite" "$work/bootstrap" "$url" >"$work/debootstrap.log" 2>&1; then
      tail -n 20 "$work/debootstrap.log"
      say "debootstrap failed"
      exit 1
    fi
    # No downloaded packages in the pristine root: a fresh machine has none.
    rm -f "$work"/bootstrap/var/cache/apt/archives/*.deb
    tar -C "$work/bootstrap" --numeric-owner -cf "$base_tar.$$.part" .
    mv "$base_tar.$$.part" "$base_tar"
    rm -rf --one-file-system "$work/bootstrap"
    say "base root made in $(( $(date +%s) - start )) s"
  fi

  mkdir "$work/root"
  tar -C "$work/root" --numeric-owner -xpf "$base_tar"
  keep_packages "$cache/apt-archives" "$work/root/var/cache/apt/archives"
  git -C "$repo" bundle create "$work/kestrova.bundle" HEAD 2>/dev/null
  if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    say "uncommitted changes are not part of the check: it tests the commit at HEAD"
  fi

  start=$(date +%s)
  unshare --mount --pid --fork --kill-child /bin/bash "$self" --inside "$work/root" "$work/kestrova.bundle" &
  inner=$!
  status=0
  wait "$inner" || status=$?
  inner=
  if [ $status -eq 0 ]; then
    say "passed in $(( $(date +%s) - start )) s"
  else
    say "FAILED (status $status)"
  fi
  exit $status
}

# Bash reads a script as it runs; with everything in functions, a checkout
# that changes this file during a run cannot change what the run does.
case "${1:-}" in
  --inside) inside "$2" "$3"; exit ;;
  --mirror) mirror "$2"; exit 0 ;;  # for the tests
  *) outside; exit ;;
esac
