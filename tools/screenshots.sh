#!/usr/bin/env bash
# Runs Vorkeep under Xvfb with a small sample tree and saves pictures of the main window to
# docs/screenshots/. Needs xvfb, xdotool and imagemagick; uses the build in BUILD_DIR (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
OUT=${OUT:-$ROOT/docs/screenshots}
CLI="$ROOT/$BUILD_DIR/cli/vorkeep-cli"
APP="$ROOT/$BUILD_DIR/app/vorkeep"
for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 1; }
done
[ -x "$APP" ] && [ -x "$CLI" ] || { echo "screenshots: build first ($APP, $CLI)" >&2; exit 1; }

WORK=$(mktemp -d)
XVFB_PID=
APP_PID=
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8

# A portable copy: the configuration lives beside the program.
mkdir "$WORK/bin"
cp "$APP" "$WORK/bin/vorkeep"

# Sample projects: a few folders, archives with several restore points.
sample() { # name folder-name versions...
    local name=$1 key=$2 folder="$WORK/src/$2"
    shift 2
    mkdir -p "$folder/src" "$folder/doc"
    printf 'program %s;\nbegin\nend.\n' "$name" >"$folder/src/main.pas"
    printf '# %s\n' "$name" >"$folder/doc/readme.md"
    "$CLI" create "$WORK/$key.pbf" --name "$name" --folder "$folder" >/dev/null
    local i=0
    for version in "$@"; do
        i=$((i + 1))
        head -c $((i * 7000)) /dev/urandom | base64 >"$folder/src/unit$i.pas"
        "$CLI" backup "$WORK/$key.pbf" --version "$version" --description "Release $version: unit $i added" >/dev/null
    done
}
sample "Accounting" accounting 1.0.0.1 1.0.0.2 1.0.1.3 1.1.0.4 1.1.0.5 1.2.0.6 2.0.0.7
sample "Customer portal" portal 0.9.0.1 0.9.1.2 1.0.0.3
sample "Stock keeper" stock 3.1.0.1 3.1.0.2
sample "Build scripts" scripts 1.0.0.1
sample "Old importer" importer 0.1.0.1
rm -rf "$WORK/src/importer" # its folder is gone: the tree shows it grey

cat >"$WORK/bin/Vorkeep.config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<VorkeepConfig>
	<ProjectList>
		<ProjectGroup Selected="0" Expanded="-1" Name="Clients">
			<ProjectFile Selected="-1">$WORK/accounting.pbf</ProjectFile>
			<ProjectFile Selected="0">$WORK/portal.pbf</ProjectFile>
			<ProjectGroup Selected="0" Expanded="-1" Name="Archived">
				<ProjectFile Selected="0">$WORK/importer.pbf</ProjectFile>
			</ProjectGroup>
		</ProjectGroup>
		<ProjectGroup Selected="0" Expanded="-1" Name="In house">
			<ProjectFile Selected="0">$WORK/stock.pbf</ProjectFile>
			<ProjectFile Selected="0">$WORK/scripts.pbf</ProjectFile>
		</ProjectGroup>
	</ProjectList>
	<Options Minimize="False" ShowInfoPanel="True" ActionManagerInfo="" />
</VorkeepConfig>
XML

DISPLAY_NUMBER=${DISPLAY_NUMBER:-97}
Xvfb ":$DISPLAY_NUMBER" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUMBER"
export QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

"$WORK/bin/vorkeep" >"$WORK/vorkeep.log" 2>&1 &
APP_PID=$!
WID=
for _ in $(seq 100); do
    WID=$(xdotool search --onlyvisible --name '^Vorkeep$' 2>/dev/null | head -1) && [ -n "$WID" ] && break
    sleep 0.1
done
[ -n "$WID" ] || { echo "screenshots: the window did not appear" >&2; cat "$WORK/vorkeep.log" >&2; exit 1; }
sleep 1
mkdir -p "$OUT"

# Enter on the selected project focuses the newest restore point and shows its description.
xdotool windowfocus --sync "$WID" 2>/dev/null || true
xdotool key --window "$WID" Return
sleep 0.5
import -window "$WID" "$OUT/main-window.png"

# The Project menu, opened from the keyboard.
xdotool key --window "$WID" alt+p
sleep 0.5
import -window root -crop "$(xdotool getwindowgeometry "$WID" | awk '/Geometry/ {print $2}')+$(xdotool getwindowgeometry "$WID" | awk -F'[ ,]+' '/Position/ {print $3"+"$4}')" \
    "$OUT/project-menu.png"
xdotool key --window "$WID" Escape
sleep 0.3

kill "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=
echo "screenshots: wrote $OUT/main-window.png and $OUT/project-menu.png"
