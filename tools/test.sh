#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Vorkeep and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
bash tools/build.sh
source tools/env.sh
ctest --test-dir build --output-on-failure -j2
