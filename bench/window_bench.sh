#!/bin/sh
# Runs one of the window benchmarks: under Xvfb when xvfb-run is installed, offscreen otherwise.
# Its data is made once under bench/corpus/.
#
#   bench/window_bench.sh FOLDER TARGET [BUILD_DIR] [ARGUMENTS...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
folder=$1 target=$2
shift 2
build=$here/../build
case ${1:-} in
--*) ;;
"") ;;
*) build=$1; shift ;;
esac
bench=$build/bench/$folder/$target
[ -x "$bench" ] || { echo "build the target $target in $build first" >&2; exit 1; }
mkdir -p "$here/corpus"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
fi
if command -v xvfb-run >/dev/null 2>&1; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$here/corpus" "$@"
else
    QT_QPA_PLATFORM=offscreen "$bench" "$here/corpus" "$@"
fi
