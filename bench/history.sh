#!/bin/bash
# Finding the history. "grep --all" over a project with 50 restore points beside "git grep" over
# the same 50 snapshots as commits (git grep PATTERN $(git rev-list --all)); "grep" of one
# restore point beside "git grep PATTERN HEAD"; "find" over 65,535 restore points. The
# project is the last 50 commits of this repository; the corpora are made once under
# bench/corpus/.
#
#   bench/history.sh [BUILD_DIR [OLD_CLI]]     (needs git, hyperfine, jq)
#
# With OLD_CLI (another build's vorkeep-cli) "find file07.c" and opening alone are also timed with it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cli=$build/cli/vorkeep-cli
corpus=$build/bench/history/vorkeep_history_corpus
for tool in "$cli" "$corpus"; do
    [ -x "$tool" ] || { echo "build $(basename "$tool") in $build first" >&2; exit 1; }
done
work=$here/corpus/history
mkdir -p "$work" "$here/results"

# 50 restore points and 50 commits of the same snapshots.
grep50=$work/grep50
if [ ! -f "$grep50/done" ]; then
    rm -rf "$grep50"
    mkdir -p "$grep50/proj"
    git init -q --bare "$grep50/ref.git"
    "$cli" create "$grep50/p.pbf" --name "Vorkeep" --folder "$grep50/proj" >/dev/null
    for c in $(git -C "$here/.." rev-list --first-parent -n 50 --reverse HEAD); do
        find "$grep50/proj" -mindepth 1 -delete
        git -C "$here/.." archive "$c" | tar -x -C "$grep50/proj"
        "$cli" backup "$grep50/p.pbf" --description "$c" >/dev/null
        git --git-dir="$grep50/ref.git" --work-tree="$grep50/proj" add -A
        git --git-dir="$grep50/ref.git" --work-tree="$grep50/proj" \
            -c user.name=bench -c user.email=bench@localhost commit -q -m "$c"
    done
    git --git-dir="$grep50/ref.git" gc -q
    touch "$grep50/done"
fi
revs=$(git --git-dir="$grep50/ref.git" rev-list --all | tr '\n' ' ')

# 65,535 restore points of 21 files.
find65535=$work/find65535.pbf
if [ ! -f "$find65535" ]; then
    "$corpus" "$find65535.part" "$work/find65535" 65535
    mv "$find65535.part" "$find65535"
fi

# mean wall and CPU time of each command of a hyperfine run, in ms
report() { # title, json
    jq -r --arg title "$1" '.results as $r | $title + ":",
        ($r[] | "  \(.command | .[0:34] | . + " " * (34 - length)) wall \(.mean * 1000 | floor) ms" +
                "   cpu \((.user + .system) * 1000 | floor) ms")' "$2"
}

for pattern in TPBF 'Stream read error'; do
    ours=$("$cli" grep "$grep50/p.pbf" "$pattern" --all | cut -d: -f2,4- | sort -u | md5sum)
    theirs=$(git --git-dir="$grep50/ref.git" grep -e "$pattern" $revs | cut -d: -f2- | sort -u | md5sum)
    [ "$ours" = "$theirs" ] && same=yes || same=NO
    json=$here/results/history_grep_$(echo "$pattern" | tr -c 'A-Za-z0-9\n' _).json
    hyperfine -N --warmup 1 --runs 5 --ignore-failure --export-json "$json" \
        -n "vorkeep grep --all" "$cli grep $grep50/p.pbf '$pattern' --all" \
        -n "git grep, 50 commits" "git --git-dir=$grep50/ref.git grep -e '$pattern' $revs" \
        -n "vorkeep grep, newest point" "$cli grep $grep50/p.pbf '$pattern'" \
        -n "git grep HEAD" "git --git-dir=$grep50/ref.git grep -e '$pattern' HEAD" >/dev/null 2>&1
    report "grep \"$pattern\" (distinct name:line pairs the same as git's: $same)" "$json"
done

json=$here/results/history_find.json
old=()
if [ -n "${2:-}" ]; then
    old=(-n "find file07.c, OLD_CLI" "$2 find $find65535 file07.c" -n "info (opening alone), OLD_CLI" "$2 info $find65535")
fi
hyperfine -N --warmup 1 --runs 5 --ignore-failure --export-json "$json" \
    -n "find file07.c ($("$cli" find "$find65535" file07.c | wc -l) lines)" "$cli find $find65535 file07.c" \
    -n "find scratch ($("$cli" find "$find65535" scratch | wc -l) lines)" "$cli find $find65535 scratch" \
    -n "find '*.c' ($("$cli" find "$find65535" '*.c' | wc -l) lines)" "$cli find $find65535 '*.c'" \
    -n "find nothing" "$cli find $find65535 nothing" -n "info (opening alone)" "$cli info $find65535" \
    "${old[@]}" >/dev/null 2>&1
report "find over 65,535 restore points" "$json"
