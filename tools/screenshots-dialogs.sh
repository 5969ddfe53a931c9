#!/usr/bin/env bash
# Draws the project, backup, restore, exclusions and ToDo dialogs with sample data under Xvfb and
# saves them as docs/screenshots/dialog-*.png. Needs xvfb; uses the build in BUILD_DIR (build/),
# where the target test_dialog_screenshots must be built.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
OUT=${OUT:-$ROOT/docs/screenshots}
SHOTS="$ROOT/$BUILD_DIR/tests/gui/test_dialog_screenshots"
command -v xvfb-run >/dev/null || { echo "screenshots-dialogs: xvfb-run is missing" >&2; exit 1; }
[ -x "$SHOTS" ] || { echo "screenshots-dialogs: build test_dialog_screenshots in $BUILD_DIR first" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8
mkdir -p "$OUT"
VORKEEP_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$SHOTS" -silent
ls "$OUT"/dialog-*.png
