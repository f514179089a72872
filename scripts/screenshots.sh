#!/usr/bin/env bash
# Takes the README's screenshots of the window under a virtual X display
# (xvfb-run) into docs/screenshots/: the main page, the settings page and the
# log page after converting a book with errors.
#   scripts/screenshots.sh [BUILD_DIR]     (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
tool="$build/tests/quillbook_screenshots"
if [ ! -x "$tool" ]; then
  echo "screenshots: $tool is missing (build with Qt 6 and the tests)" >&2
  exit 1
fi
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is missing (Debian package xvfb)" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  "$tool" docs/screenshots tests/data/conversion/many-errors.xls
