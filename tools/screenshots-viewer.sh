#!/usr/bin/env bash
# Draws the file history viewer showing a comparison under Xvfb (docs/screenshots/file-view-compare.png)
# and renders its HTML export of a highlighted file in headless Chromium
# (docs/screenshots/file-view-html-export.png). Needs xvfb and chromium; uses the build in
# BUILD_DIR (build/), where the target test_file_view must be built.
set -euo pipefail
NAME=screenshots-viewer
TARGET=test_file_view
source "$(dirname "$0")/screenshots-common.sh"
CHROMIUM=$(command -v chromium || command -v chromium-browser || true)
[ -n "$CHROMIUM" ] || { echo "$NAME: chromium is missing" >&2; exit 1; }

VORKEEP_EXPORT_DIR="$WORK" run_on_xvfb screenshot
"$CHROMIUM" --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=900,500 \
    --user-data-dir="$WORK/chromium" --screenshot="$OUT/file-view-html-export.png" \
    "file://$WORK/export.html" 2>/dev/null
ls "$OUT"/file-view-*.png
