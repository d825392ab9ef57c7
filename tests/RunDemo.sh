#!/bin/sh
# Runs the demo in a folder of its own and closes its window as a user
# would, so that tests can read what it wrote there.
# Usage: RunDemo.sh WINE_RUN DEMO.exe CLOSER.exe FOLDER
set -eu
wine_run="$1"
demo="$2"
closer="$3"
folder="$4"
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"
"$wine_run" "$demo" &
pid=$!
"$wine_run" "$closer" wait 60
"$wine_run" "$closer" close
wait "$pid"
