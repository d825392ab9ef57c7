#!/bin/sh
# Runs the frames example in a folder of its own and checks what it wrote
# there. Judges no timing.
#   run:    for FRAMES frames: the log, the report, the frames file with one
#           row a frame, the summary whose frames block counts them and the
#           trace with an event a frame
#   refuse: with options it cannot read: it exits with 2 and writes nothing
# Usage: RunFramesExample.sh run|refuse WINE_RUN EXAMPLE.exe FOLDER FRAMES
set -eu
check="$1"
wine_run="$2"
example="$3"
folder="$4"
frames="$5"
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"

fail() {
  echo "frames example: $*" >&2
  exit 1
}

refuse() {
  status=0
  "$wine_run" "$example" "$@" || status=$?
  [ "$status" -eq 2 ] || fail "\"$*\" exited with $status, not 2"
}

if [ "$check" = refuse ]; then
  refuse --frames 0
  refuse --frames -5
  refuse --frames 12x
  refuse --frames 99999999999
  refuse --frames
  refuse --fast
  [ -z "$(ls)" ] || fail "options it refused still wrote $(ls | tr '\n' ' ')"
  echo "frames example: every option it cannot read refused"
  exit 0
fi

status=0
"$wine_run" "$example" --frames "$frames" || status=$?
[ "$status" -eq 0 ] || fail "exited with $status"
for file in "Code Profiler Log.txt" "Code Profiler Summary.txt" "Code Profiler Frames.csv" \
            "Code Profiler Trace.json" "Code Profiler Report.html"; do
  [ -s "$file" ] || fail "\"$file\" was not written"
done

# The frames file: a header, then one row a frame, the last numbered FRAMES.
rows=$(tr -d '\r' < "Code Profiler Frames.csv" | sed 1d | grep -c .)
[ "$rows" -eq "$frames" ] || fail "the frames file has $rows rows, not $frames"
last=$(tr -d '\r' < "Code Profiler Frames.csv" | sed -n '$p' | cut -d, -f1)
[ "$last" = "$frames" ] || fail "the frames file's last row is frame \"$last\", not $frames"
# The summary opens with the frames block of the default set.
tr -d '\r' < "Code Profiler Summary.txt" | grep -q "^Frame: $frames frames, " ||
  fail "the summary's frames block does not count $frames frames"
# The trace's frames track: one complete event a frame.
events=$(grep -o '"cat":"frame","ph":"X"' "Code Profiler Trace.json" | wc -l)
[ "$events" -eq "$frames" ] || fail "the trace has $events frame events, not $frames"
# Each region of the frame loop is in the summary.
for region in UpdateScene SlowStep DrawScene Present; do
  grep -q "$region" "Code Profiler Summary.txt" || fail "the summary has no row for $region"
done
echo "frames example: $rows frames written"
