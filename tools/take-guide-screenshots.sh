#!/usr/bin/env bash
# Retakes the pictures of the user guide (help/images/) from the real main
# window on a copy of the demo folder, under a virtual display.
#   tools/take-guide-screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
cmake --build "$build" --target guide-screenshots corvisk corvisklink corviskdevice_sim demo_device

work=$(mktemp -d /tmp/guide.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/config"
chmod 700 "$work/run"
cp -r "$build/demo" "$work/demo"
# Slow enough for a picture of the copy under way.
sed -i 's/^ReadDelayMs=.*/ReadDelayMs=300/' "$work/demo/devices/demo-ipad/device.ini"

CORVISK_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/tools/guide-screenshots/guide-screenshots" "$work/demo" "$PWD/help/images" "$work/Music"
