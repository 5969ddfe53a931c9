#!/usr/bin/env bash
# Draws the project, backup, restore, exclusions and ToDo dialogs with sample data under Xvfb and
# saves them as docs/screenshots/dialog-*.png. Needs xvfb; uses the build in BUILD_DIR (build/),
# where the tool dialog_screenshots must be built (or: cmake --build build --target screenshots-dialogs).
set -euo pipefail
NAME=screenshots-dialogs
TARGET=dialog_screenshots
source "$(dirname "$0")/screenshots-common.sh"

run_on_xvfb
ls "$OUT"/dialog-*.png
