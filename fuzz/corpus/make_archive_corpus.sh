#!/usr/bin/env bash
# Writes the seed corpus of fuzz_archive: small real archives made by vorkeep-cli, of every shape
# the reader meets (no restore points, stored files and references, deletions, both compare
# methods and compressions, dead bytes), plus the hand-made fixtures with ToDo lists.
# Usage: make_archive_corpus.sh path/to/vorkeep-cli
set -euo pipefail
CLI=$(realpath "${1:?usage: make_archive_corpus.sh path/to/vorkeep-cli}")
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=$HERE/archive
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
cd "$WORK"

project() { # fresh project folder with a few small files
    rm -rf proj && mkdir -p proj/src/deep proj/bin
    printf 'alpha\n' >proj/a.txt
    printf 'int main() { return 0; }\n' >proj/src/main.c
    printf 'x' >proj/src/deep/one
    : >proj/empty
    printf 'object' >proj/bin/out.o
}

make() { # name, create options...
    local name=$1
    shift
    rm -f "$name.pbf"
    "$CLI" create "$name.pbf" --name "$name" --folder proj --description "seed $name" "$@" >/dev/null
}

project
make empty --compare hash --compression zlib
cp empty.pbf "$OUT/empty-zlib.pbf"

make hashzlib --mask '*.o' --exclude-folder bin
"$CLI" backup hashzlib.pbf --version 1.0.0.1 --description first >/dev/null
printf 'alpha, changed\n' >proj/a.txt
rm proj/src/deep/one
"$CLI" backup hashzlib.pbf --description "second
with two lines" >/dev/null
rm proj/empty
"$CLI" backup hashzlib.pbf >/dev/null
cp hashzlib.pbf "$OUT/three-points-hash-zlib.pbf"
"$CLI" delete-last hashzlib.pbf >/dev/null
cp hashzlib.pbf "$OUT/deleted-last-dead-bytes.pbf"

project
make datenone --compare date --compression none
"$CLI" backup datenone.pbf --version 2.1.0.7 >/dev/null
printf 'beta\n' >proj/b.txt
touch -d '2020-01-01 10:00:02' proj/a.txt
"$CLI" backup datenone.pbf >/dev/null
cp datenone.pbf "$OUT/two-points-date-none.pbf"

cp "$HERE/../../tests/data/Uncompressed2Points.pbf" "$HERE/../../tests/data/Zlib1PointNoToDo.pbf" "$OUT/"
# Packed texts that claim more than their fields hold (small enough for the fuzzer's input limit).
cp "$HERE/../../tests/data/HostileSmallNameList.pbf" "$HERE/../../tests/data/HostileToDo.pbf" "$OUT/"
ls -l "$OUT"
