#!/usr/bin/env bash
# scripts/demo frames [--frames N]: builds the frames example
# (examples/frames/) for 32 bits and runs it under Wine in
# build/mingw32/run-frames/, where it leaves its outputs.
#
# With a display it runs until its window is closed, or for N frames when
# given. Without one (a server, CI) a virtual display is started and it runs
# for N frames (600, ten seconds, unless given), with a screenshot of the
# display saved beside its outputs. Then it prints the summary, with its
# frames block, says where the other outputs are, and exits with the
# program's exit code.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"

frames=""
case "$#:${1:-}" in
  0:) ;;
  2:--frames)
    frames="$2"
    # The program refuses any other count, telling only the debugger output.
    { [[ "$frames" =~ ^[1-9][0-9]{0,7}$ ]] && (( frames <= 51840000 )); } || { echo "demo: --frames takes a whole number from 1 to 51840000" >&2; exit 2; }
    ;;
  *)
    echo "usage: scripts/demo frames [--frames N]" >&2
    exit 2
    ;;
esac

scripts/setup
cmake --preset mingw32 >/dev/null
cmake --build --preset mingw32 -j "$(nproc)" --target frames_example

interactive=yes
[ -n "${DISPLAY:-}" ] || interactive=no
. scripts/lib/wine-session.sh
wine_session_start

example="$root/build/mingw32/bin/CodeProfilerFrames.exe"
run="$root/build/mingw32/run-frames"
outputs=("Code Profiler Log.txt" "Code Profiler Summary.txt" "Code Profiler Summary.csv"
         "Code Profiler Frames.csv" "Code Profiler Trace.json" "Code Profiler Report.html"
         "Code Profiler Capture.cpcap")
mkdir -p "$run"
for output in "${outputs[@]}" screenshot.png; do
  rm -f "$run/$output"
done
cd "$run"

status=0
if [ "$interactive" = yes ] && [ -z "$frames" ]; then
  echo "demo: running the frames example; close its window to end the run"
  wine "$example" || status=$?
else
  frames="${frames:-600}"
  echo "demo: running the frames example for $frames frames"
  wine "$example" --frames "$frames" &
  program=$!
  if [ "$interactive" = no ]; then
    # Half-way through the first 600 frames, or near the end of fewer.
    shot_at=$(( frames < 600 ? frames * 3 / 4 : 300 ))
    sleep "$(( shot_at / 60 + 1 ))"
    kill -0 "$program" 2>/dev/null && import -window root "$run/screenshot.png" &&
      echo "demo: screenshot saved to $run/screenshot.png"
  fi
  wait "$program" || status=$?
fi

summary="$run/Code Profiler Summary.txt"
if [ -f "$summary" ]; then
  echo "demo: summary $summary:"
  tr -d '\r' < "$summary"
else
  echo "demo: no summary was written" >&2
fi
for output in "${outputs[@]}"; do
  [ -f "$run/$output" ] && echo "demo: $output written to $run/$output"
done
echo "demo: open the report in a browser; open the trace in Perfetto's UI (ui.perfetto.dev), chrome://tracing or speedscope"
echo "demo: exit code $status"
exit "$status"
