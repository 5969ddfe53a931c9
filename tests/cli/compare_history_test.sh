#!/usr/bin/env bash
# End-to-end checks of "vorkeep-cli compare" and "vorkeep-cli export-history".
set -u
CLI=$(realpath "${1:?usage: compare_history_test.sh path/to/vorkeep-cli}")
source "$(dirname "$(realpath "$0")")/checks.sh"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

mkdir -p proj/src
printf 'A\nB\nC\nD\nE\n' >proj/src/a.txt
"$CLI" create p.pbf --name Demo --folder proj --description 'Line one' >/dev/null
"$CLI" backup p.pbf --version 1.0.0.1 --description 'First' >/dev/null            # point 0
printf 'A\r\nB\r\nX\r\nD\r\nE' >proj/src/a.txt
"$CLI" backup p.pbf --version 1.0.0.2 >/dev/null                                  # point 1, no description
printf 'new\n' >proj/b.txt
"$CLI" backup p.pbf --version 1.2.3.45 --description 'Added b' >/dev/null         # point 2 stores only b.txt

check "two stored versions" output_is $'  A\n  B\n- C\n+ X\n  D\n  E' "$CLI" compare p.pbf src/a.txt 0 1
check "a point takes the newest version at or before it" \
    output_is $'  A\n  B\n- X\n+ C\n  D\n  E' "$CLI" compare p.pbf 'src\a.txt' 2 0
check "same version" output_is $'  A\n  B\n  X\n  D\n  E' "$CLI" compare p.pbf src/a.txt 1 2
printf 'Z\nA\nB\nX\nD\nE\n' >proj/src/a.txt
check "against the current file" output_is $'+ Z\n  A\n  B\n  X\n  D\n  E' "$CLI" compare p.pbf src/a.txt 2
check "no version before the point" fails_with 1 "is not stored in restore point 1 or before it" \
    "$CLI" compare p.pbf b.txt 1 2
check "unknown point" fails_with 1 "There is no restore point 7" "$CLI" compare p.pbf src/a.txt 0 7
check "point must be a number" fails_with 2 "Usage: vorkeep-cli compare" "$CLI" compare p.pbf src/a.txt x
check "too few arguments" fails_with 2 "Usage: vorkeep-cli compare" "$CLI" compare p.pbf src/a.txt
rm proj/b.txt
check "missing current file" fails_with 1 "Cannot read" "$CLI" compare p.pbf b.txt 2

check "export-history" "$CLI" export-history p.pbf page.htm
check "page title" grep -qF '<title>Demo project history</title>' page.htm
check "page declares UTF-8" grep -qF 'charset=UTF-8' page.htm
check "described points newest first, others left out" \
    output_is $'Version 1.2.3.45\nVersion 1.0.0.1' bash -c "grep -oE 'Version [0-9.]+' page.htm"
check "page ends without a line break" output_is '</body></html>' tail -c 14 page.htm
check "export-history replaces a file" "$CLI" export-history p.pbf page.htm
check "export-history into a missing folder" fails_with 1 "Cannot write" "$CLI" export-history p.pbf no/page.htm
check "export-history help" output_is 'Usage: vorkeep-cli export-history ARCHIVE FILE' \
    bash -c "'$CLI' export-history --help | head -1"

echo "compare and export-history: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
