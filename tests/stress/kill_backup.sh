#!/usr/bin/env bash
# Kills a real `vorkeep-cli backup` with SIGKILL at random moments, again and again, and checks
# after every kill that the archive is whole:
#   - `vorkeep-cli check --read-data` passes (it sees the archive as the next writer will);
#   - after the next open for writing (`shrink`, which also cuts the dead bytes) the archive is
#     byte for byte the one before the backup, or it has exactly one restore point more: header,
#     older blocks and the property and ToDo sections unchanged, and the new restore point
#     restores to exactly the project folder.
# Usage: kill_backup.sh path/to/vorkeep-cli [RUNS]     (500 by default; CI runs 30)
# Works in /dev/shm when there is one (a kill, unlike a power cut, does not depend on the disk),
# or in STRESS_TMP.
set -euo pipefail
CLI=$(realpath "${1:?usage: kill_backup.sh path/to/vorkeep-cli [RUNS]}")
RUNS=${2:-500}
TMP=${STRESS_TMP:-/dev/shm}
[ -d "$TMP" ] && [ -w "$TMP" ] || TMP=${TMPDIR:-/tmp}
WORK=$(mktemp -d -p "$TMP")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
RANDOM=${SEED:-$$}

fail() {
    echo "FAILED in run $run: $*" >&2
    cp before.pbf "$WORK/../kill_backup_before.pbf" 2>/dev/null || true
    cp archive.pbf "$WORK/../kill_backup_after.pbf" 2>/dev/null || true
    exit 1
}

le32() { # file, offset: a little-endian int32
    od -An -t d4 -j "$2" -N 4 "$1" | tr -d ' '
}

points_end() { # file: where the restore point blocks end
    local count at i
    count=$(od -An -t u2 -j 28 -N 2 "$1" | tr -d ' ')
    at=32
    for ((i = 0; i < count; i++)); do
        at=$((at + $(le32 "$1" "$at")))
    done
    echo "$at"
}

# A project of many small files and a few large ones (the large ones are streamed in pieces).
mkdir -p proj/src proj/doc proj/big
echo "kept" >proj/doc/readme.txt
for i in $(seq 1 60); do
    head -c $((RANDOM % 4000)) /dev/urandom | base64 >"proj/src/file$i.txt"
done
big_file() { # over the size the backup packs whole, so it is streamed
    seq "$RANDOM" 320000 >"proj/big/$1"
}
big_file blob1.txt
big_file blob2.txt

change_project() { # a few files changed, sometimes one added or deleted, rarely a large one
    local i
    for i in 1 2 3; do
        head -c $((RANDOM % 4000)) /dev/urandom | base64 >"proj/src/file$((RANDOM % 60 + 1)).txt"
    done
    if ((RANDOM % 4 == 0)); then
        head -c 500 /dev/urandom | base64 >"proj/doc/note$run.txt"
    fi
    if ((RANDOM % 4 == 0)); then
        rm -f "$(ls proj/doc/note*.txt 2>/dev/null | head -n 1)"
    fi
    if ((RANDOM % 4 == 0)); then
        big_file "blob$((RANDOM % 2 + 1)).txt"
    fi
}

new_archive() {
    rm -f archive.pbf
    "$CLI" create archive.pbf --name Stress --folder proj --description "kill -9 test" >/dev/null
    "$CLI" backup archive.pbf >/dev/null
}

new_archive
run=0
change_project
big_file blob1.txt
start=$(date +%s%N)
"$CLI" backup archive.pbf >/dev/null
duration_ms=$((($(date +%s%N) - start) / 1000000))
window_ms=$((duration_ms * 12 / 10 + 5))
echo "A backup of a few changed files takes about $duration_ms ms; kills fall within $window_ms ms of its start."

before_state=0
after_state=0
journals=0
for ((run = 1; run <= RUNS; run++)); do
    if ((run % 50 == 1 && run > 1)); then
        echo "$((run - 1)) runs: $before_state as before, $after_state with the new restore point, $journals journals"
    fi
    # A fresh archive now and then keeps the checks of every stored file short.
    if ((run % 100 == 0)); then
        new_archive
    fi
    change_project
    cp archive.pbf before.pbf
    "$CLI" shrink before.pbf >/dev/null
    old_end=$(points_end before.pbf)
    old_count=$(od -An -t u2 -j 28 -N 2 before.pbf | tr -d ' ')

    "$CLI" backup archive.pbf --description "run $run" >/dev/null 2>&1 &
    pid=$!
    # Every other kill falls in the second half, where the writing happens.
    if ((run % 2)); then
        delay=$((RANDOM * window_ms / 32768))
    else
        delay=$((duration_ms / 2 + RANDOM * (window_ms - duration_ms / 2) / 32768))
    fi
    sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true

    [ -e archive.pbf-journal ] && journals=$((journals + 1))
    "$CLI" check archive.pbf --read-data >check.txt 2>&1 || fail "check --read-data: $(cat check.txt)"
    "$CLI" shrink archive.pbf >/dev/null || fail "the archive does not open for writing"
    [ -e archive.pbf-journal ] && fail "the journal is still there after an open for writing"

    if cmp -s archive.pbf before.pbf; then
        before_state=$((before_state + 1))
        continue
    fi
    count=$(od -An -t u2 -j 28 -N 2 archive.pbf | tr -d ' ')
    [ "$count" -eq $((old_count + 1)) ] || fail "neither the old archive nor one with a new restore point"
    cmp -s -n 28 archive.pbf before.pbf || fail "the header changed beyond the restore point count"
    cmp -s -i 30 -n 2 archive.pbf before.pbf || fail "the header's reserved bytes changed"
    cmp -s -i 32 -n $((old_end - 32)) archive.pbf before.pbf || fail "an older restore point block changed"
    new_end=$(points_end archive.pbf)
    cmp -s -i "$new_end:$old_end" archive.pbf before.pbf || fail "the property or ToDo section changed"
    rm -rf restored
    "$CLI" restore archive.pbf "$old_count" --to restored >/dev/null || fail "the new restore point does not restore"
    diff -r proj restored >/dev/null || fail "the new restore point differs from the project folder"
    after_state=$((after_state + 1))
done

echo "$RUNS kills: $before_state left the archive as before, $after_state with the new restore point" \
    "($journals times a journal was rolled back or removed); every check passed."
