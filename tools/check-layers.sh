#!/usr/bin/env bash
# Fails when a source includes a header of a layer above its own. Bottom up: support/, archive/,
# window_rules/ (the windows' rules without a screen), then qtcommon/, dialogs/, app/ for the
# window program and cli/ for the command-line tool.
set -euo pipefail
cd "$(dirname "$0")/.."
# folder, then the folders whose headers it must not include
rules=(
    "support      archive window_rules qtcommon dialogs app cli"
    "archive      window_rules qtcommon dialogs app cli"
    "window_rules qtcommon dialogs app cli"
    "qtcommon     archive window_rules dialogs app cli"
    "dialogs      app cli"
    "cli          window_rules qtcommon dialogs app"
)
status=0
for rule in "${rules[@]}"; do
    read -r folder forbidden <<<"$rule"
    pattern="^#include \"($(echo "$forbidden" | tr -s ' ' '|'))/"
    if grep -rnE "$pattern" "$folder" --include='*.cpp' --include='*.h'; then
        echo "$folder/ includes from a layer above it (or beside it): $forbidden" >&2
        status=1
    fi
done
exit $status
