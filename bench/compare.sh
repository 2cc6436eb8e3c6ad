#!/usr/bin/env bash
# The whole program against references, side by side on this machine:
#   bash bench/compare.sh [RUNS]      (default 5; BUILD=dir for another build)
#
# Builds a demo host tree with two benchmark packets (100,000 messages, about
# 234 MB, and 10,000, about 23 MB) and, in alternating runs (ours, then the
# reference), measures:
#   - launch to the first viewer screen, 100,000 messages, against a minimal
#     reader (bench/tools/minimal_reader.cpp: two positioned reads a record);
#   - a header search over all 100,000 messages, against the same reader;
#   - the save with one message deleted, 10,000 messages, against cp of the
#     file and an fsync of the copy;
#   - the bytes sent to the terminal for a line down, a page down, the next
#     message and the first screen, against less -R on the same texts;
#   - a find (/) of text that only the last of the 100,000 messages holds,
#     across the ANSI colours of its line, against grep -c -E of the same
#     pattern over the packet file;
#   - netloupe --list on the 100,000 messages into /dev/null, against
#     netloupe --show 1 on them (the same open and scan, and one message);
#   - the scripted deletion: netloupe --delete of one message of the 10,000,
#     the whole process, against cp of the file and an fsync of the copy; and
#     --delete-matching title=... over the 100,000 messages with nothing
#     matching, against --list of them. ONLY=delete runs this part alone;
#   - once: the CPU time the program uses while it waits 5 s for a key, and
#     its peak memory on the 100,000 messages against a one-message packet;
#   - network mode at hub scale (bench/tools/make_hub.cpp: 300, 3,000 and
#     30,000 nodes, three loose packets each, an archive for every tenth):
#     launch to the node list against ls -l of the packet folder and cat of
#     STATUS.NET and NET.1; choosing a zipped packet of 23 MB to its first
#     viewer screen against unzip -o of that entry; peak memory at 30,000
#     nodes. ONLY=hub runs this part alone.
#   - netloupe --find with nothing matching: over the 100,000 messages against
#     grep -c -E of the file, and over every waiting packet of the 3,000-node
#     hub (NETWORKID=1) against grep -r -c of its packet folder plus one
#     unzip -p of its archives into grep -c; and the screen's find over the
#     hub (/ in the node list) of what only the last node's packets hold, Enter
#     to its hit list drawn, against --find of it. ONLY=find runs this part
#     alone; TASKSET_CPUS=0 (or 0,1) pins both to those processors;
#   - netloupe --check of the 100,000 messages against --list of them into
#     /dev/null, and --check NETWORKID=1 and --nodes NETWORKID=1 of the
#     3,000-node hub against cat of every packet of its folder plus unzip -p
#     of every archive. ONLY=check runs this part alone;
#   - the trash: the viewer's save of one deletion of the 10,000 messages,
#     trash on, against cp + fsync; --delete-matching taking 10,000 of the
#     100,000, trash on, against the same with --no-trash. ONLY=trash runs
#     this part alone;
#   - Esc to "Find stopped." during a find of (a+)+Q, which backtracks long
#     on every row of a packet of 3,000 messages of 30 rows, against a goal
#     of 100 ms (Esc alone is told from a key's escape sequence after 50 ms).
# Bytes and times of the terminal figures are read through a pseudo-terminal
# (bench/tools/pty_bytes.cpp). Prints the median of the pairwise ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
runs=${1:-5}
build=${BUILD:-$repo/build}
bin=$build/bin

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target netloupe pkunzip make_demo_tree make_bench_packet make_hub pty_bytes minimal_reader >/dev/null
command -v less >/dev/null || { echo "less is needed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/netloupe-compare-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
only=${ONLY:-all}
# Whatever the figures delete goes into a trash of their own, never the user's.
export NETLOUPE_TRASH=$work/trash.db NETLOUPE_SYSLOG_SOCKET=$work/no-log.sock
now_ms() { echo "${EPOCHREALTIME/./}" | awk '{ printf "%.1f", $1 / 1000 }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Milliseconds since the now_ms reading $1.
ms_since() { awk -v a="$1" -v b="$(now_ms)" 'BEGIN { print b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# "name bytes ms" lines of pty_bytes: field 2 or 3 of the n-th line named so.
field() { awk -v name="$2" -v n="$3" -v f="$4" '$1 == name && ++seen == n { print $f }' "$1"; }

packet_figures() {
"$bin/make_demo_tree" "$work/demo" >/dev/null
packets=$work/demo/C/WORK
"$bin/make_bench_packet" 100000 "$packets/P100K.PKT" "$work/pager.txt"
"$bin/make_bench_packet" 10000 "$work/P10K.ORIG"
"$bin/make_bench_packet" 1 "$packets/P1.PKT"
"$bin/make_bench_packet" --backtracking 3000 "$packets/STOP.PKT"
cat "$packets/P100K.PKT" "$work/P10K.ORIG" >/dev/null   # the page cache warm

export VBBS='C:\VBBS' NETLOUPE_DRIVE_C="$work/demo/C" TERM=xterm-256color LANG=C.UTF-8
# The terminal's own 16 colours, as less -R sends them, whatever the shell's terminal declares.
unset COLORTERM NO_COLOR NETLOUPE_PALETTE
cd "$packets"


# Only the last message holds it; an ANSI reset stands between "Line 1" and " of".
find_pattern='Line [0-9]+ of message 100000:'

declare -a r_launch r_search r_save r_down r_page r_flip r_first r_find r_list esc_stop
for ((run = 1; run <= runs; ++run)); do
  # Ours on the large packet: the first screen, then a To-name search that matches nothing.
  "$bin/pty_bytes" --keys S,enter,str:NOBODY,enter -- "$bin/netloupe" 'C:\WORK\P100K.PKT' >"$work/ours_large"
  # The reader needs no terminal: its whole run, start to exit, is its figure.
  start=$(now_ms); "$bin/minimal_reader" P100K.PKT NOBODY >/dev/null
  reader_ms=$(ms_since "$start")
  # Ours on the smaller packet: three lines down, a page, the next message, then delete it and save.
  # Ours: the find from the first message, Enter to the found screen drawn.
  "$bin/pty_bytes" --log "$work/find_log" --keys "str:/,str:$find_pattern,enter" -- "$bin/netloupe" 'C:\WORK\P100K.PKT' >"$work/ours_find"
  awk '/=== enter/ { f = 1 } f' "$work/find_log" | grep -a -q '(100%)' || { echo "the find did not reach the last message" >&2; exit 1; }
  start=$(now_ms); grep -c -E "$find_pattern" P100K.PKT >/dev/null || true
  grep_ms=$(ms_since "$start")
  cp "$work/P10K.ORIG" P10K.PKT && sync P10K.PKT
  # The save ends the program; its figure runs to the program's last byte.
  "$bin/pty_bytes" --until-exit --keys down,down,down,pgdn,right,del,esc,y -- "$bin/netloupe" 'C:\WORK\P10K.PKT' >"$work/ours_small"
  cmp -s P10K.PKT "$work/P10K.ORIG" && { echo "the save did not happen" >&2; exit 1; }
  "$bin/pty_bytes" --keys j,j,j,space -- less -R "$work/pager.txt" >"$work/pager"
  rm -f COPY.PKT
  start=$(now_ms); cp "$work/P10K.ORIG" COPY.PKT && sync COPY.PKT
  cp_ms=$(ms_since "$start")
  rm -f COPY.PKT

  # Esc 300 ms after the find went quiet; its figure runs to the status line's last byte
  # (a screen counts as done after 3 s without output, so that a slow stop is still timed).
  "$bin/pty_bytes" --quiet 3000 --log "$work/stop_log" --keys "str:/,str:(a+)+Q,enter,idle:300,esc" -- "$bin/netloupe" 'C:\WORK\STOP.PKT' >"$work/ours_stop"
  awk '/=== esc/ { f = 1 } f' "$work/stop_log" | grep -a -q 'Find stopped\.' || { echo "Esc did not stop the find" >&2; exit 1; }
  esc_stop+=("$(field "$work/ours_stop" esc 1 3)")

  start=$(now_ms); "$bin/netloupe" --list P100K.PKT >/dev/null
  list_ms=$(ms_since "$start")
  start=$(now_ms); "$bin/netloupe" --show 1 P100K.PKT >/dev/null
  scan_ms=$(ms_since "$start")

  r_list+=("$(ratio "$list_ms" "$scan_ms")")
  r_launch+=("$(ratio "$(field "$work/ours_large" first 1 3)" "$reader_ms")")
  r_search+=("$(ratio "$(field "$work/ours_large" enter 2 3)" "$reader_ms")")
  r_save+=("$(ratio "$(field "$work/ours_small" y 1 3)" "$cp_ms")")
  downs=$(( $(field "$work/ours_small" down 1 2) + $(field "$work/ours_small" down 2 2) + $(field "$work/ours_small" down 3 2) ))
  js=$(( $(field "$work/pager" j 1 2) + $(field "$work/pager" j 2 2) + $(field "$work/pager" j 3 2) ))
  r_down+=("$(ratio "$downs" "$js")")
  r_page+=("$(ratio "$(field "$work/ours_small" pgdn 1 2)" "$(field "$work/pager" space 1 2)")")
  r_flip+=("$(ratio "$(field "$work/ours_small" right 1 2)" "$(field "$work/pager" first 1 2)")")
  r_find+=("$(ratio "$(field "$work/ours_find" enter 1 3)" "$grep_ms")")
  r_first+=("$(ratio "$(field "$work/ours_large" first 1 2)" "$(field "$work/pager" first 1 2)")")
  echo "run $run: launch $(field "$work/ours_large" first 1 3) ms / reader $reader_ms ms," \
       "search $(field "$work/ours_large" enter 2 3) ms, save $(field "$work/ours_small" y 1 3) ms / cp+fsync $cp_ms ms," \
       "bytes down $((downs / 3)) / $((js / 3)), page $(field "$work/ours_small" pgdn 1 2) / $(field "$work/pager" space 1 2)," \
       "flip $(field "$work/ours_small" right 1 2), first $(field "$work/ours_large" first 1 2) / $(field "$work/pager" first 1 2)," \
       "find $(field "$work/ours_find" enter 1 3) ms / grep $grep_ms ms," \
       "--list $list_ms ms / --show 1 $scan_ms ms, Esc to \"Find stopped.\" $(field "$work/ours_stop" esc 1 3) ms"
done

echo
echo "Medians of the pairwise ratios over $runs runs (goal in brackets):"
printf '  %-58s %6s x  (<= %s)\n' \
  "launch to the first viewer screen, 100,000 messages / reader" "$(median "${r_launch[@]}")" 1.0 \
  "header search over 100,000 messages / reader" "$(median "${r_search[@]}")" 1.0 \
  "save with one message deleted, 10,000 messages / cp + fsync" "$(median "${r_save[@]}")" 1.3 \
  "bytes per line down / less -R" "$(median "${r_down[@]}")" 1.2 \
  "bytes per page down / less -R" "$(median "${r_page[@]}")" 1.0 \
  "bytes per message flip / less -R's first screen" "$(median "${r_flip[@]}")" 1.5 \
  "bytes of the first screen (scan box and viewer) / less -R's" "$(median "${r_first[@]}")" 2.0 \
  "find in the last of 100,000 messages / grep -c -E" "$(median "${r_find[@]}")" 1.5 \
  "netloupe --list, 100,000 messages / --show 1 (the scan alone)" "$(median "${r_list[@]}")" 1.5
echo
echo "Esc to \"Find stopped.\", (a+)+Q on 3,000 messages of 30 rows: median $(median "${esc_stop[@]}") ms (goal < 100 ms)"

"$bin/pty_bytes" --keys idle:5000 -- "$bin/netloupe" 'C:\WORK\P100K.PKT' >"$work/idle_large"
"$bin/pty_bytes" -- "$bin/netloupe" 'C:\WORK\P1.PKT' >"$work/idle_one"
large_kb=$(field "$work/idle_large" peak_kb 1 2)
one_kb=$(field "$work/idle_one" peak_kb 1 2)
echo
echo "CPU ticks while waiting 5 s for a key, 100,000 messages: $(field "$work/idle_large" idle 1 4) (goal 0)"
echo "Peak memory: 100,000 messages $((large_kb)) KB, one message $((one_kb)) KB;" \
     "goal <= 2 x $((one_kb)) + 10 x 1024 = $((2 * one_kb + 10240)) KB"
cd "$repo"
}

# Network mode at hub scale.
hub_figures() {
  declare -A launch
  local nodes
  for nodes in 300 3000 30000; do
    "$bin/make_demo_tree" "$work/hub$nodes" >/dev/null
    "$bin/make_hub" "$work/hub$nodes" "$nodes"
  done
  # --list of the whole network against --list of each of its loose packets,
  # one process each (the archives' packets are left out of the reference).
  export VBBS='C:\VBBS' NETLOUPE_DRIVE_C=$work/hub3000/C
  local -a r_netlist
  for ((run = 1; run <= runs; ++run)); do
    local start end ours ref
    start=$(now_ms); "$bin/netloupe" --list NETWORKID=1 >/dev/null
    ours=$(ms_since "$start")
    start=$(now_ms)
    for packet in "$work"/hub3000/C/VBBS/NET/HUB/[PQR]*; do "$bin/netloupe" --list "$packet" >/dev/null; done
    ref=$(ms_since "$start")
    r_netlist+=("$(ratio "$ours" "$ref")")
    echo "run $run: --list NETWORKID=1, 3,000 nodes $ours ms / each loose packet's --list $ref ms"
  done
  # The first node of the 3,000-node hub also has an archive holding the 23 MB packet.
  "$bin/make_bench_packet" 10000 "$work/A0000001.007"
  (cd "$work" && zip -q -j "$work/hub3000/C/VBBS/NET/HUB/Z0000001.007" A0000001.007)
  export VBBS='C:\VBBS' TERM=xterm-256color LANG=C.UTF-8
  unset COLORTERM NO_COLOR NETLOUPE_PALETTE
  local -a r_hub300 r_hub3000 r_hub30000 r_growth r_zip
  for ((run = 1; run <= runs; ++run)); do
    local line="run $run:"
    for nodes in 300 3000 30000; do
      local hub=$work/hub$nodes/C
      export NETLOUPE_DRIVE_C=$hub
      (cd "$hub/WORK" && "$bin/pty_bytes" -- "$bin/netloupe" NETWORKID=1) >"$work/hub_ours"
      local start end ours ref
      start=$(now_ms)
      ls -l "$hub/VBBS/NET/HUB" >/dev/null
      cat "$hub/VBBS/NET/HUB/STATUS.NET" "$hub/VBBS/NET/NET.1" >/dev/null
      end=$(now_ms)
      ours=$(field "$work/hub_ours" first 1 3)
      ref=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
      launch[$nodes]=$ours
      eval "r_hub$nodes+=(\"\$(ratio \"\$ours\" \"\$ref\")\")"
      line+=" $nodes nodes $ours ms / ls+cat $ref ms,"
    done
    r_growth+=("$(ratio "${launch[30000]}" "${launch[3000]}")")
    # The zipped packet: the first node, its last packet (the archive's entry).
    export NETLOUPE_DRIVE_C=$work/hub3000/C
    rm -f "$work/hub3000/C/WORK/A0000001.007"
    (cd "$work/hub3000/C/WORK" && "$bin/pty_bytes" --keys enter,end,enter -- "$bin/netloupe" NETWORKID=1) >"$work/zip_ours"
    mkdir -p "$work/unzipped"
    start=$(now_ms)
    (cd "$work/unzipped" && unzip -o -q "$work/hub3000/C/VBBS/NET/HUB/Z0000001.007" A0000001.007)
    ref=$(ms_since "$start")
    ours=$(field "$work/zip_ours" enter 2 3)
    r_zip+=("$(ratio "$ours" "$ref")")
    echo "$line zipped 23 MB packet $ours ms / unzip -o $ref ms"
  done
  export NETLOUPE_DRIVE_C=$work/hub30000/C
  (cd "$work/hub30000/C/WORK" && "$bin/pty_bytes" -- "$bin/netloupe" NETWORKID=1) >"$work/hub_peak"
  "$bin/make_bench_packet" 1 "$work/hub30000/C/WORK/P1.PKT"
  (cd "$work/hub30000/C/WORK" && "$bin/pty_bytes" -- "$bin/netloupe" 'C:\WORK\P1.PKT') >"$work/hub_one"
  local peak_kb one_kb
  peak_kb=$(field "$work/hub_peak" peak_kb 1 2)
  one_kb=$(field "$work/hub_one" peak_kb 1 2)
  echo
  echo "Network mode at hub scale, medians of the pairwise ratios over $runs runs (goal in brackets):"
  printf '  %-58s %6s x  (<= %s)\n' \
    "launch to the node list, 300 nodes / ls -l + cat" "$(median "${r_hub300[@]}")" 2.0 \
    "launch to the node list, 3,000 nodes / ls -l + cat" "$(median "${r_hub3000[@]}")" 2.0 \
    "launch to the node list, 30,000 nodes / ls -l + cat" "$(median "${r_hub30000[@]}")" 2.0 \
    "launch, 30,000 nodes / 3,000 nodes" "$(median "${r_growth[@]}")" 12 \
    "zipped packet of 23 MB to its first screen / unzip -o" "$(median "${r_zip[@]}")" 1.0 \
    "--list NETWORKID=1, 3,000 nodes / --list of each loose packet" "$(median "${r_netlist[@]}")" 0.5
  echo "Peak memory at 30,000 nodes: $peak_kb KB; goal < 2 x $one_kb + 30 x 1024 = $((2 * one_kb + 30 * 1024)) KB"
}

# What the read-only requests read: the 100,000-message packet in folder $1
# and the 3,000-node hub (made once), with VBBS naming the hub and the page
# cache warm.
read_only_setup() {
  mkdir -p "$1"
  [[ -f $1/P100K.PKT ]] || "$bin/make_bench_packet" 100000 "$1/P100K.PKT"
  if [[ ! -d $work/hub3000 ]]; then
    "$bin/make_demo_tree" "$work/hub3000" >/dev/null
    "$bin/make_hub" "$work/hub3000" 3000
  fi
  export VBBS='C:\VBBS' NETLOUPE_DRIVE_C=$work/hub3000/C
  cat "$1/P100K.PKT" "$work/hub3000/C/VBBS/NET/HUB"/* >/dev/null
}

# The read-only --find, the whole process, against grep over the same bytes.
find_figures() {
  local dir=$work/find pin=()
  [[ -n ${TASKSET_CPUS:-} ]] && pin=(taskset -c "$TASKSET_CPUS")
  read_only_setup "$dir"
  local net=$work/hub3000/C/VBBS/NET/HUB
  local -a r_packet r_hub r_screen
  local run start end ours ref
  # What only the last node's packets hold (make_hub numbers node i 1000 + 7 i).
  local last_node='for node 22000\.'
  export TERM=xterm-256color LANG=C.UTF-8
  unset COLORTERM NO_COLOR NETLOUPE_PALETTE
  for ((run = 1; run <= runs; ++run)); do
    start=$(now_ms); "${pin[@]}" "$bin/netloupe" --find 'no such text anywhere' "$dir/P100K.PKT" >/dev/null || true
    ours=$(ms_since "$start")
    start=$(now_ms); "${pin[@]}" grep -c -E 'no such text anywhere' "$dir/P100K.PKT" >/dev/null || true
    ref=$(ms_since "$start")
    r_packet+=("$(ratio "$ours" "$ref")")
    local line="run $run: --find over 100,000 messages $ours ms / grep -c -E $ref ms,"
    start=$(now_ms); "${pin[@]}" "$bin/netloupe" --find 'no such text anywhere' NETWORKID=1 >/dev/null || true
    ours=$(ms_since "$start")
    start=$(now_ms)
    "${pin[@]}" grep -r -c 'no such text anywhere' "$net" >/dev/null || true
    for archive in "$net"/Z*; do "${pin[@]}" unzip -p "$archive"; done | "${pin[@]}" grep -c 'no such text anywhere' >/dev/null || true
    ref=$(ms_since "$start")
    r_hub+=("$(ratio "$ours" "$ref")")
    line+=" --find NETWORKID=1 over the 3,000-node hub $ours ms / grep -r -c + unzip -p | grep -c $ref ms,"
    # The screen's find from the node list: Enter on the pattern to its hit list drawn.
    (cd "$work/hub3000/C/WORK" &&
      "${pin[@]}" "$bin/pty_bytes" --log "$work/netfind_log" --keys "str:/,str:$last_node,enter" -- "$bin/netloupe" NETWORKID=1) >"$work/netfind"
    awk '/=== enter/ { f = 1 } f' "$work/netfind_log" | grep -a -q 'lines found' || { echo "the network find showed no hit list" >&2; exit 1; }
    ours=$(field "$work/netfind" enter 1 3)
    start=$(now_ms); "${pin[@]}" "$bin/netloupe" --find "$last_node" NETWORKID=1 >/dev/null
    ref=$(ms_since "$start")
    r_screen+=("$(ratio "$ours" "$ref")")
    echo "$line screen find of the last node's text $ours ms / --find $ref ms"
  done
  echo
  echo "--find, medians of the pairwise ratios over $runs runs (goal in brackets):"
  printf '  %-58s %6s x  (<= %s)\n' \
    "--find over 100,000 messages / grep -c -E" "$(median "${r_packet[@]}")" 1.0 \
    "--find over the 3,000-node hub / grep -r -c + unzip -p" "$(median "${r_hub[@]}")" 1.0 \
    "screen find (/ in the node list) to its hits / --find" "$(median "${r_screen[@]}")" 1.0
}

# The packet check and the node report, the whole process, against reading
# the same bytes.
check_figures() {
  local dir=$work/check
  read_only_setup "$dir"
  local net=$work/hub3000/C/VBBS/NET/HUB
  local -a r_packet r_network r_nodes
  local run start end ours ref reading
  for ((run = 1; run <= runs; ++run)); do
    start=$(now_ms); "$bin/netloupe" --check "$dir/P100K.PKT" >/dev/null
    ours=$(ms_since "$start")
    start=$(now_ms); "$bin/netloupe" --list "$dir/P100K.PKT" >/dev/null
    ref=$(ms_since "$start")
    r_packet+=("$(ratio "$ours" "$ref")")
    local line="run $run: --check of 100,000 messages $ours ms / --list $ref ms,"
    start=$(now_ms)
    cat "$net"/[P-R]* >/dev/null
    for archive in "$net"/Z*; do unzip -p "$archive" >/dev/null; done
    reading=$(ms_since "$start")
    start=$(now_ms); "$bin/netloupe" --check NETWORKID=1 >/dev/null
    ours=$(ms_since "$start")
    r_network+=("$(ratio "$ours" "$reading")")
    line+=" --check NETWORKID=1 $ours ms"
    start=$(now_ms); "$bin/netloupe" --nodes NETWORKID=1 >/dev/null
    ours=$(ms_since "$start")
    r_nodes+=("$(ratio "$ours" "$reading")")
    echo "$line, --nodes NETWORKID=1 $ours ms / cat + unzip -p $reading ms"
  done
  echo
  echo "--check and --nodes, medians of the pairwise ratios over $runs runs (goal in brackets):"
  printf '  %-58s %6s x  (<= %s)\n' \
    "--check of 100,000 messages / --list" "$(median "${r_packet[@]}")" 1.0 \
    "--check NETWORKID=1, 3,000 nodes / cat + unzip -p" "$(median "${r_network[@]}")" 1.0 \
    "--nodes NETWORKID=1, 3,000 nodes / cat + unzip -p" "$(median "${r_nodes[@]}")" 1.0
}

# The scripted deletion, the whole process from start to exit.
delete_figures() {
  local dir=$work/delete
  mkdir -p "$dir"
  "$bin/make_bench_packet" 100000 "$dir/P100K.PKT"
  "$bin/make_bench_packet" 10000 "$dir/P10K.ORIG"
  cat "$dir/P100K.PKT" "$dir/P10K.ORIG" >/dev/null   # the page cache warm
  cd "$dir"
  local -a r_delete r_matching
  local run start end ours ref
  for ((run = 1; run <= runs; ++run)); do
    cp P10K.ORIG P10K.PKT && sync P10K.PKT
    start=$(now_ms); "$bin/netloupe" --delete 5000 P10K.PKT >/dev/null
    ours=$(ms_since "$start")
    cmp -s P10K.PKT P10K.ORIG && { echo "the deletion did not happen" >&2; exit 1; }
    rm -f COPY.PKT
    start=$(now_ms); cp P10K.ORIG COPY.PKT && sync COPY.PKT
    ref=$(ms_since "$start")
    rm -f COPY.PKT
    r_delete+=("$(ratio "$ours" "$ref")")
    local line="run $run: --delete 5000 of 10,000 messages $ours ms / cp+fsync $ref ms,"
    start=$(now_ms); "$bin/netloupe" --delete-matching 'title=no such title anywhere' P100K.PKT >/dev/null
    ours=$(ms_since "$start")
    start=$(now_ms); "$bin/netloupe" --list P100K.PKT >/dev/null
    ref=$(ms_since "$start")
    r_matching+=("$(ratio "$ours" "$ref")")
    echo "$line --delete-matching title= over 100,000 messages, none matching, $ours ms / --list $ref ms"
  done
  echo
  echo "Scripted deletion, medians of the pairwise ratios over $runs runs (goal in brackets):"
  printf '  %-58s %6s x  (<= %s)\n' \
    "--delete of one message of 10,000 / cp + fsync" "$(median "${r_delete[@]}")" 1.3 \
    "--delete-matching title= of 100,000, none matching / --list" "$(median "${r_matching[@]}")" 1.2
  cd "$repo"
}

# The trash's share of a save, the whole process: the viewer's save of one
# deletion of 10,000 messages against cp + fsync (and the same save with
# --no-trash, for what the trash adds), and --delete-matching
# taking 10,000 of 100,000 messages against the same with --no-trash.
trash_figures() {
  local dir=$work/trash
  "$bin/make_demo_tree" "$dir/demo" >/dev/null
  local packets=$dir/demo/C/WORK
  "$bin/make_bench_packet" 100000 "$dir/P100K.ORIG"
  "$bin/make_bench_packet" 10000 "$dir/P10K.ORIG"
  cat "$dir/P100K.ORIG" "$dir/P10K.ORIG" >/dev/null   # the page cache warm
  (
  export VBBS='C:\VBBS' NETLOUPE_DRIVE_C="$dir/demo/C" TERM=xterm-256color LANG=C.UTF-8
  export NETLOUPE_TRASH="$dir/trash.db"
  cd "$packets"
  local -a r_save r_bare r_matching
  local run start end ours bare ref
  for ((run = 1; run <= runs; ++run)); do
    cp "$dir/P10K.ORIG" P10K.PKT && sync P10K.PKT
    "$bin/pty_bytes" --until-exit --keys del,esc,y -- "$bin/netloupe" 'C:\WORK\P10K.PKT' >"$dir/ours_save"
    cmp -s P10K.PKT "$dir/P10K.ORIG" && { echo "the save did not happen" >&2; exit 1; }
    ours=$(field "$dir/ours_save" y 1 3)
    # The same save without the trash: what the trash itself adds.
    cp "$dir/P10K.ORIG" P10K.PKT && sync P10K.PKT
    "$bin/pty_bytes" --until-exit --keys del,esc,y -- "$bin/netloupe" --no-trash 'C:\WORK\P10K.PKT' >"$dir/bare_save"
    bare=$(field "$dir/bare_save" y 1 3)
    rm -f COPY.PKT
    start=$(now_ms); cp "$dir/P10K.ORIG" COPY.PKT && sync COPY.PKT
    ref=$(ms_since "$start")
    rm -f COPY.PKT
    r_save+=("$(ratio "$ours" "$ref")")
    r_bare+=("$(ratio "$bare" "$ref")")
    local line="run $run: viewer save, trash on, $ours ms (--no-trash $bare ms) / cp+fsync $ref ms,"
    cp "$dir/P100K.ORIG" P100K.PKT && sync P100K.PKT
    start=$(now_ms); "$bin/netloupe" --delete-matching 'title=0$' P100K.PKT >/dev/null
    ours=$(ms_since "$start")
    cp "$dir/P100K.ORIG" P100K.PKT && sync P100K.PKT
    start=$(now_ms); "$bin/netloupe" --no-trash --delete-matching 'title=0$' P100K.PKT >/dev/null
    ref=$(ms_since "$start")
    r_matching+=("$(ratio "$ours" "$ref")")
    echo "$line --delete-matching of 10,000 of 100,000, trash on, $ours ms / --no-trash $ref ms"
  done
  echo
  echo "The trash, medians of the pairwise ratios over $runs runs (goal in brackets):"
  printf '  %-58s %6s x  (<= %s)\n' \
    "viewer save of one of 10,000, trash on / cp + fsync" "$(median "${r_save[@]}")" 1.3 \
    "--delete-matching 10,000 of 100,000, trash / --no-trash" "$(median "${r_matching[@]}")" 2.0
  printf '  %-58s %6s x\n' "(the viewer's save with --no-trash / cp + fsync)" "$(median "${r_bare[@]}")"
  )
}

if [[ $only == all || $only == packet ]]; then packet_figures; fi
if [[ $only == all || $only == trash ]]; then trash_figures; fi
if [[ $only == all || $only == delete ]]; then delete_figures; fi
if [[ $only == all || $only == hub ]]; then hub_figures; fi
if [[ $only == all || $only == find ]]; then find_figures; fi
if [[ $only == all || $only == check ]]; then check_figures; fi
