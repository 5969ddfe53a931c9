#!/bin/bash
# What "grep" holds while it searches a large history: peak memory (maximum resident set size from
# /usr/bin/time -v) and time of "grep --all ." (every line of every version matches) and of a
# pattern that matches rarely, over about 150 MB of source-like text in five restore points, beside
# GNU grep -rnE over the same five snapshots as folders. The corpus is made once under
# bench/corpus/grep_memory.
#
#   bench/grep_memory.sh [BUILD_DIR [OLD_CLI]]   (needs python3 and /usr/bin/time)
#
# With OLD_CLI (another build's vorkeep-cli) the same runs are measured with it too.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cli=$build/cli/vorkeep-cli
[ -x "$cli" ] || { echo "build vorkeep-cli in $build first" >&2; exit 1; }
work=$here/corpus/grep_memory
points=5

if [ ! -f "$work/done" ]; then
    rm -rf "$work"
    mkdir -p "$work/proj"
    # One snapshot of 30 MB in 60 files; each restore point changes every line of every file.
    python3 - "$work/base" <<'PY'
import os, random, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[0])))
rng = random.Random(7)
words = ["count", "index", "buffer", "name", "value", "result", "item", "size", "offset", "node",
         "list", "text", "file", "point", "block", "entry", "total", "state", "flags", "data"]
os.makedirs(sys.argv[1])
for f in range(60):
    lines = []
    while sum(map(len, lines)) < 500_000:
        a, b, c = rng.choice(words), rng.choice(words), rng.choice(words)
        lines.append(f"    {a}_{rng.randint(0, 99999)} = {b}({c}, {rng.randint(0, 9999)});\n"
                     if rng.random() < 0.8 else "}\n\n")
    with open(os.path.join(sys.argv[1], f"unit{f:02}.c"), "w") as out:
        out.writelines(lines)
PY
    "$cli" create "$work/p.pbf" --name Bench --folder "$work/proj" >/dev/null
    for p in $(seq 0 $((points - 1))); do
        mkdir -p "$work/snap/$p"
        for f in "$work"/base/*.c; do
            sed "s/^/$p /" "$f" >"$work/snap/$p/$(basename "$f")"
        done
        rm -rf "$work/proj" && cp -r "$work/snap/$p" "$work/proj"
        "$cli" backup "$work/p.pbf" --description "point $p" >/dev/null
    done
    touch "$work/done"
fi
text_mb=$(du -sm --apparent-size "$work/snap" | cut -f1)

measure() { # title, command...: peak memory, CPU and wall time of one run
    local title=$1
    shift
    # Into a file: GNU grep stops at the first match when its output is /dev/null.
    /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" || [ $? -eq 1 ]
    rm -f "$work/out.txt"
    local kb cpu
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    cpu=$(awk -F': ' '/User time|System time/ { t += $2 } END { printf "%.2f", t }' "$work/time.txt")
    printf '  %-44s peak %6d MiB   cpu %6s s   wall %s\n' "$title" $((kb / 1024)) "$cpu" \
        "$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")"
}

echo "grep over $text_mb MB of text in $points restore points ($(du -m "$work/p.pbf" | cut -f1) MB archive):"
for pattern in . 'offset_1234[0-9]'; do
    measure "vorkeep-cli grep --all '$pattern'" "$cli" grep "$work/p.pbf" "$pattern" --all
    [ -n "${2:-}" ] && measure "OLD_CLI grep --all '$pattern'" "$2" grep "$work/p.pbf" "$pattern" --all
    measure "GNU grep -rnE '$pattern', $points folders" grep -rnE "$pattern" "$work/snap"
done
