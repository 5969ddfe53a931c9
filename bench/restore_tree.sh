#!/bin/sh
# How long the restore dialog takes to open a restore point of 100,000 files (the limit the
# program must meet is 2 s). Runs under Xvfb when xvfb-run is installed, offscreen otherwise.
#
#   bench/restore_tree.sh [BUILD_DIR] [--files N] [--runs R]
#
# The archive (two backups of a generated project) is made once under bench/corpus/.
exec "$(dirname "$0")/window_bench.sh" restore_tree vorkeep_restore_tree_bench "$@"
