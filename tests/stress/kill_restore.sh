#!/usr/bin/env bash
# Kills a real `vorkeep-cli restore` over an existing tree with SIGKILL at random moments while it
# writes, then restores once in full: the tree must hold exactly the project's names, each file
# equal to the source, so no temporary file of a killed run is left behind.
# Usage: kill_restore.sh path/to/vorkeep-cli [RUNS]     (15 by default)
# Works in /dev/shm when there is one, or in STRESS_TMP.
set -euo pipefail
CLI=$(realpath "${1:?usage: kill_restore.sh path/to/vorkeep-cli [RUNS]}")
RUNS=${2:-15}
TMP=${STRESS_TMP:-/dev/shm}
[ -d "$TMP" ] && [ -w "$TMP" ] || TMP=${TMPDIR:-/tmp}
WORK=$(mktemp -d -p "$TMP")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
RANDOM=${SEED:-$$}

# Two large files, streamed to their targets, take most of a run; small files beside them.
mkdir -p proj/src proj/big
for i in $(seq 1 40); do
    head -c $((RANDOM % 4000)) /dev/urandom | base64 >"proj/src/file$i.txt"
done
seq 1 6000000 >proj/big/numbers.txt
seq 7 3 9000000 >proj/big/more.txt
"$CLI" create archive.pbf --name Stress --folder proj >/dev/null
"$CLI" backup archive.pbf >/dev/null
"$CLI" restore archive.pbf 0 --to tree >/dev/null

start=$(date +%s%N)
"$CLI" restore archive.pbf 0 --to tree --overwrite overwrite >/dev/null
duration_ms=$((($(date +%s%N) - start) / 1000000))
echo "A restore over the tree takes about $duration_ms ms; kills fall within it."

for ((run = 1; run <= RUNS; run++)); do
    "$CLI" restore archive.pbf 0 --to tree --overwrite overwrite >/dev/null 2>&1 &
    pid=$!
    delay=$((duration_ms / 10 + RANDOM * (duration_ms * 8 / 10) / 32768))
    sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
done
left=$(find tree -name '.*.vk*' | wc -l)
echo "$RUNS kills left $left temporary files."

"$CLI" restore archive.pbf 0 --to tree --overwrite overwrite >/dev/null
if ! diff -r proj tree; then
    echo "FAILED: after $RUNS kills and a full restore the tree is not the project" >&2
    exit 1
fi
echo "After $RUNS kills and a full restore the tree holds exactly the project."
