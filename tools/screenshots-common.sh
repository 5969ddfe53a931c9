# Sourced by the screenshot scripts that run a GUI test program on a virtual screen. Set NAME (for
# messages) and TARGET (the program under tests/gui/) first. Checks xvfb-run and the program,
# enters the source folder, and leaves ROOT, BUILD_DIR, OUT (created), PROGRAM and a scratch
# folder WORK that is removed on exit.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
OUT=${OUT:-$ROOT/docs/screenshots}
case $BUILD_DIR in /*) ;; *) BUILD_DIR=$ROOT/$BUILD_DIR ;; esac
PROGRAM="$BUILD_DIR/tests/gui/$TARGET"
command -v xvfb-run >/dev/null || { echo "$NAME: xvfb-run is missing" >&2; exit 1; }
[ -x "$PROGRAM" ] || { echo "$NAME: build $TARGET in $BUILD_DIR first" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8
mkdir -p "$OUT"

# Runs PROGRAM with these arguments on a virtual screen; it saves its pictures in OUT.
run_on_xvfb() {
    VORKEEP_SCREENSHOT_DIR="$OUT" QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$PROGRAM" -silent "$@"
}
