#!/usr/bin/env bash
# Runs a test program on a virtual X server (Xvfb) with Qt's xcb platform, where the clipboard is
# shared between processes as on a desktop. Exits 77, which CTest counts as skipped, only where no
# X server can start here.
set -uo pipefail

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed: no X server to run on"
  exit 77
fi
if ! xvfb-run -a -s "-screen 0 1024x768x24" true >/dev/null 2>&1; then
  echo "no X server could start here"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb "$@"
