#!/usr/bin/env bash
# Builds the program and runs it on a freshly built demo host tree in ./demo:
# file mode on the demo packet, or the mode given as argument, for example
#   bash scripts/run-demo.sh NETWORKID=1
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build

# A new tree every run, so the packet holds all its messages again and the
# message ages count from now.
demo="$repo/demo"
rm -rf -- "$demo"
build/bin/make_demo_tree "$demo" >/dev/null

export VBBS='C:\VBBS'
export NETLOUPE_DRIVE_C="$demo/C"
export PATH="$repo/build/bin:$PATH"

# The program keeps NETLOUPE.TMP and unpacked packets in the current directory.
cd "$demo/C/WORK"
if [ $# -eq 0 ]; then
  set -- 'C:\WORK\DEMO.PKT'
fi
exec "$repo/build/bin/netloupe" "$@"
