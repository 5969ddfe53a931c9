#!/bin/sh
# How long the file history viewer takes to open a file of 100,000 lines and to compare two
# versions of it with 1% of the lines changed (the limit is 1 s each). Runs under Xvfb when
# xvfb-run is installed, offscreen otherwise.
#
#   bench/file_view.sh [BUILD_DIR] [--lines N] [--runs R]
#
# The archive (two backups of a generated file) is made once under bench/corpus/.
exec "$(dirname "$0")/window_bench.sh" file_view vorkeep_file_view_bench "$@"
