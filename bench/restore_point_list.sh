#!/bin/sh
# How long the main window takes to fill its restore point list with the largest number of
# restore points an archive can hold (65,535). Runs under Xvfb when xvfb-run is installed,
# offscreen otherwise.
#
#   bench/restore_point_list.sh [BUILD_DIR] [--points N] [--runs R]
#
# The archive of N restore points (500) is made once under bench/corpus/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
case ${1:-} in
--*) ;;
"") ;;
*) build=$1; shift ;;
esac
bench=$build/bench/restore_point_list/vorkeep_restore_point_list_bench
[ -x "$bench" ] || { echo "build the target vorkeep_restore_point_list_bench in $build first" >&2; exit 1; }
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
