#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Vorkeep and starts the window program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
bash tools/build.sh
source tools/env.sh
if [ -x build/app/vorkeep ]; then
    exec build/app/vorkeep "$@"
fi
exec build/cli/vorkeep-cli --help
