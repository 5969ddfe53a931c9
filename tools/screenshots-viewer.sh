#!/usr/bin/env bash
# Draws the file history viewer showing a comparison under Xvfb (docs/screenshots/file-view-compare.png)
# and renders its HTML export of a highlighted file in headless Chromium
# (docs/screenshots/file-view-html-export.png). Needs xvfb and chromium; uses the build in
# BUILD_DIR (build/), where the target test_file_view must be built.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
OUT=${OUT:-$ROOT/docs/screenshots}
TEST="$ROOT/$BUILD_DIR/tests/gui/test_file_view"
command -v xvfb-run >/dev/null || { echo "screenshots-viewer: xvfb-run is missing" >&2; exit 1; }
[ -x "$TEST" ] || { echo "screenshots-viewer: build test_file_view in $BUILD_DIR first" >&2; exit 1; }
CHROMIUM=$(command -v chromium || command -v chromium-browser || true)
[ -n "$CHROMIUM" ] || { echo "screenshots-viewer: chromium is missing" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8
mkdir -p "$OUT"
VORKEEP_SCREENSHOT_DIR="$OUT" VORKEEP_EXPORT_DIR="$WORK" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$TEST" -silent screenshot
"$CHROMIUM" --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=900,500 \
    --user-data-dir="$WORK/chromium" --screenshot="$OUT/file-view-html-export.png" \
    "file://$WORK/export.html" 2>/dev/null
ls "$OUT"/file-view-*.png
