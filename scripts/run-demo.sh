#!/usr/bin/env bash
# Builds the program and runs it on the demo host tree in ./demo.
#
#   bash scripts/run-demo.sh             network mode on the host's first network (NETWORKID=1)
#   bash scripts/run-demo.sh --file      file mode on the demo packet, C:\WORK\DEMO.PKT
#   bash scripts/run-demo.sh ARGUMENT    netloupe ARGUMENT: NETWORKID=2, NETWORKID=3 or a packet path
#   bash scripts/run-demo.sh --fresh ... the tree built afresh first
#
# The tree is kept between runs, so that what a run saved (messages deleted, a
# node's archive updated) is still there in the next one; --fresh puts every
# packet back as it was built, with message ages counted from now.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
repo=$(pwd)

usage() {
  sed -n '2,11s/^# \{0,1\}//p' "$0"
}

fresh=0
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --fresh) fresh=1 ;;
    --file) args+=('C:\WORK\DEMO.PKT') ;;
    -h|--help) usage; exit 0 ;;
    # A packet named relative to where the script was started from.
    *) if [[ "$1" != /* && -e "$here/$1" ]]; then args+=("$here/$1"); else args+=("$1"); fi ;;
  esac
  shift
done
[ ${#args[@]} -gt 0 ] || args=(NETWORKID=1)

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
# Only what this script runs: the tests and benchmarks are built by
# scripts/test.sh, and a fresh clone reaches the node list sooner.
cmake --build build --target netloupe nlconf pkzip pkunzip make_demo_tree

# Built beside the tree and moved into place whole, so that an interrupted
# build never leaves half a tree to be taken for a whole one.
demo="$repo/demo"
if [ "$fresh" -eq 1 ] || [ ! -d "$demo/C/VBBS" ]; then
  rm -rf -- "$demo.new"
  build/bin/make_demo_tree "$demo.new" >/dev/null
  rm -rf -- "$demo"
  mv -- "$demo.new" "$demo"
fi

export VBBS='C:\VBBS'
export NETLOUPE_DRIVE_C="$demo/C"
export PATH="$repo/build/bin:$PATH"

# A word for the shell, in single quotes.
quoted() {
  printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}

# The program keeps NETLOUPE.TMP and unpacked packets in the current directory.
cd "$demo/C/WORK"
status=0
netloupe "${args[@]}" || status=$?

# Left under the program's last screen: the same run from a shell.
command_line="netloupe"
for a in "${args[@]}"; do command_line+=" $(quoted "$a")"; done
cat <<LINES

To run it again from a shell (the demo tree is kept; --fresh rebuilds it):
  cd $(quoted "$demo/C/WORK")
  export VBBS=$(quoted "$VBBS") NETLOUPE_DRIVE_C=$(quoted "$NETLOUPE_DRIVE_C") PATH=$(quoted "$repo/build/bin"):"\$PATH"
  $command_line
LINES
exit "$status"
