#!/bin/bash
# Reading through a mounted archive beside reading the restored files: a 300 MB text file read
# whole, and 200 reads of up to 512 KiB at random offsets through one descriptor (most of them
# backwards). Every run starts on a fresh mount, so nothing comes from the kernel's cache; the
# restored copy is read from the page cache, so the ratios show what unpacking costs; a whole read
# is also set beside `vorkeep-cli cat` of the same file, which unpacks it without the kernel between.
#
#   bench/mount.sh [BUILD_DIR [OLD_CLI]]   (default: build; needs hyperfine, python3, fuse3, /dev/fuse)
#
# With OLD_CLI (another build's vorkeep-cli) the whole file is also read through its mount.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cli=$build/cli/vorkeep-cli
reads=$build/tests/vorkeep_random_reads
[ -x "$cli" ] && [ -x "$reads" ] || { echo "build vorkeep-cli and vorkeep_random_reads in $build first" >&2; exit 1; }
work=$(mktemp -d)
mnt=$work/mnt
trap 'mountpoint -q "$mnt" && fusermount3 -u "$mnt"; rm -rf "$work"' EXIT
mkdir -p "$work/proj" "$mnt" "$here/results"
seq 1 8000000 | sed 's/$/ a line of text that packs well/' >"$work/proj/huge.txt"
"$cli" create "$work/p.pbf" --name Bench --folder "$work/proj" >/dev/null
"$cli" backup "$work/p.pbf" >/dev/null
"$cli" restore "$work/p.pbf" 0 --to "$work/copy" >/dev/null
remount_with() { # vorkeep-cli
    echo "mountpoint -q $mnt && fusermount3 -u $mnt; $1 mount $work/p.pbf $mnt --background 2>/dev/null"
}
remount=$(remount_with "$cli")
mounted=$mnt/latest/huge.txt
copy=$work/copy/huge.txt
# hyperfine pairs the n-th --prepare and name with the n-th command.
cases=()
add() { # prepare, name, command
    cases+=(--prepare "$1" -n "$2" "$3")
}
add "$remount" "whole, mounted" "cat $mounted"
add "$remount" "whole, vorkeep-cli cat" "$cli cat $work/p.pbf 0 huge.txt"
add "$remount" "whole, restored" "cat $copy"
add "$remount" "random, mounted" "$reads $mounted $copy 200 1"
add "$remount" "random, restored" "$reads $copy $copy 200 1"
if [ -n "${2:-}" ]; then
    add "$(remount_with "$2")" "whole, mounted by OLD_CLI" "cat $mounted"
fi

json=$here/results/mount.json
hyperfine --min-runs 5 --export-json "$json" "${cases[@]}" --output=null >/dev/null 2>&1
python3 - "$json" <<'PY'
import json, sys
runs = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
cat = runs["whole, vorkeep-cli cat"]
for kind in ("whole", "random"):
    base = runs[f"{kind}, restored"]
    for name, mean in runs.items():
        if name.startswith(kind):
            line = f"{name:26s} {mean * 1000:8.1f} ms   {mean / base:6.1f} x the restored file"
            if kind == "whole":
                line += f"   {mean / cat:5.2f} x vorkeep-cli cat"
            print(line)
PY
