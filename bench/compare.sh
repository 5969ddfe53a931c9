#!/bin/sh
# Line comparison beside GNU diff on the same pairs of files: two versions of a 100,000-line
# file (about 1% of lines changed, a few blocks moved), two unrelated 20,000-line files, and
# repetitive texts: a two-line pattern repeated 10,000 times against the same with a line
# inserted, 20,000 identical lines against 19,999, a 20,000-line file against itself reversed.
#
#   bench/compare.sh [BUILD_DIR]     (default: build; needs hyperfine, python3, diff)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
bench=$build/bench/vorkeep_compare_bench
[ -x "$bench" ] || { echo "build the target vorkeep_compare_bench in $build first" >&2; exit 1; }
work=$here/corpus
mkdir -p "$work" "$here/results"
python3 "$here/make_texts.py" similar 100000 "$work/similar1.txt" "$work/similar2.txt"
python3 "$here/make_texts.py" unrelated 20000 "$work/unrelated1.txt" "$work/unrelated2.txt"
for kind in pattern identical reversed; do
    python3 "$here/make_texts.py" $kind 20000 "$work/${kind}1.txt" "$work/${kind}2.txt"
done

for pair in similar unrelated pattern identical reversed; do
    a=$work/${pair}1.txt
    b=$work/${pair}2.txt
    "$bench" "$a" "$b" --stats >/dev/null
    json=$here/results/$pair.json
    hyperfine --warmup 3 --min-runs 10 -N --ignore-failure --export-json "$json" \
        -n vorkeep "$bench $a $b" -n diff "diff $a $b" >/dev/null 2>&1
    python3 - "$json" "$pair" <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours, diff = runs["vorkeep"], runs["diff"]
cpu = lambda r: r["user"] + r["system"]
print(f"{sys.argv[2]:10s} wall: vorkeep {ours['mean'] * 1000:7.1f} ms  diff {diff['mean'] * 1000:7.1f} ms  "
      f"ratio {ours['mean'] / diff['mean']:4.2f}   cpu: vorkeep {cpu(ours) * 1000:7.1f} ms  "
      f"diff {cpu(diff) * 1000:7.1f} ms  ratio {cpu(ours) / cpu(diff):4.2f}")
PY
done
