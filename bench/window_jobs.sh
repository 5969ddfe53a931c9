#!/bin/sh
# A backup and a restore started from the windows (the backup dialog with its progress window
# and report; the restore dialog opened on the restore point, then "Restore") beside the same
# jobs through vorkeep-cli, on the same files, runs interleaved. Runs under Xvfb when xvfb-run
# is installed, offscreen otherwise.
#
#   bench/window_jobs.sh [BUILD_DIR] [--files N] [--runs R]
#
# The files are a project made by bench/engine_corpus.py (N files, 20,000 by default), once,
# under bench/corpus/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
case ${1:-} in
--* | "") ;;
*) build=$1; shift ;;
esac
files=20000 runs=5
while [ $# -gt 0 ]; do
    case $1 in
    --files) files=$2; shift ;;
    --runs) runs=$2; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
    shift
done
cli=$(cd "$build" && pwd)/cli/vorkeep-cli
[ -x "$cli" ] || { echo "build the target vorkeep-cli in $build first" >&2; exit 1; }
tree=$here/corpus/window-jobs-$files
if [ ! -d "$tree" ]; then
    echo "making the project ($files files), once..."
    rm -rf "$tree.part"
    python3 "$here/engine_corpus.py" project "$tree.part" "$files"
    mv "$tree.part" "$tree"
fi
exec "$here/window_bench.sh" window_jobs vorkeep_window_jobs_bench "$build" --tree "$tree" --cli "$cli" --runs "$runs"
