#!/usr/bin/env bash
# The CPU the node list takes while it follows the packet folder and nothing
# changes: network mode on the demo tree on a pseudo-terminal, 5 s without a
# key (bench/tools/pty_bytes.cpp counts the clock ticks the program used),
# watched with inotify, looked at once a second, and not followed at all.
#
#   bash bench/idle_watch.sh
#
# BUILD=dir for another build directory.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target netloupe pkunzip make_demo_tree pty_bytes >/dev/null
bin="$PWD/$build/bin"
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
"$bin/make_demo_tree" "$work/demo" >/dev/null
export VBBS='C:\VBBS' NETLOUPE_DRIVE_C="$work/demo/C" TERM=xterm-256color LANG=C.UTF-8
cd "$work/demo/C/WORK"
for watch in inotify poll 0; do
  if [ "$watch" = inotify ]; then unset NETLOUPE_WATCH; else export NETLOUPE_WATCH=$watch; fi
  ticks=$("$bin/pty_bytes" --keys idle:5000 -- "$bin/netloupe" NETWORKID=1 | awk '$1 == "idle" { print $4 }')
  echo "CPU ticks while the node list waits 5 s, NETLOUPE_WATCH=$watch: $ticks (goal 0)"
done
