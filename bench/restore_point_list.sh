#!/bin/sh
# How long the main window takes to fill its restore point list with the largest number of
# restore points an archive can hold (65,535). Runs under Xvfb when xvfb-run is installed,
# offscreen otherwise.
#
#   bench/restore_point_list.sh [BUILD_DIR] [--points N] [--runs R]
#
# The archive of N restore points (500) is made once under bench/corpus/.
exec "$(dirname "$0")/window_bench.sh" restore_point_list vorkeep_restore_point_list_bench "$@"
