#!/usr/bin/env bash
# End-to-end checks of finding the history: "find", "grep" and the --json forms.
set -u
CLI=$(realpath "${1:?usage: history_test.sh path/to/vorkeep-cli}")
source "$(dirname "$(realpath "$0")")/checks.sh"
command -v jq >/dev/null || { echo "history_test.sh needs jq (tools/setup-debian.sh installs it)"; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

put() { # relative name, content (printf format), date
    mkdir -p "proj/$(dirname "$1")"
    printf "$2" >"proj/$1"
    touch -d "$3" "proj/$1"
}
put a.txt 'alpha\nneedle one\n' '2024-05-06 07:08:10'
put src/main.c 'int main() {\n    return 0; // needle\n}\n' '2024-05-06 07:08:10'
put doc/readme.md 'read me\nneedle in the readme\n' '2024-05-06 07:08:10'
put tool.bin 'head\0needle\0tail' '2024-05-06 07:08:10'
put $'odd "name"\t.txt' 'needle\n' '2024-05-06 07:08:10'
"$CLI" create p.pbf --name Demo --folder proj >/dev/null
"$CLI" backup p.pbf --version 1.0.0.0 >/dev/null                       # point 0
put a.txt 'alpha two\nno match\n' '2024-05-07 08:00:00'
rm proj/doc/readme.md
"$CLI" backup p.pbf >/dev/null                                         # point 1
put doc/readme.md 'read me\nneedle in the readme\n' '2024-05-06 07:08:10'
put src/main.c 'int main() {\n    return 1; // needle\n}\n' '2024-05-08 09:00:00'
"$CLI" backup p.pbf >/dev/null                                         # point 2
rm proj/a.txt
"$CLI" backup p.pbf >/dev/null                                         # point 3

fields() { "$@" | awk '{ print $1, $2, $5, $6 }'; }
check "find: versions and the deletion" output_is $'0 1.0.0.0 17 a.txt\n1 1.0.0.1 19 a.txt\n3 1.0.0.3 deleted a.txt' \
    fields "$CLI" find p.pbf a.txt
check "find: a file deleted and back" \
    output_is $'0 1.0.0.0 29 doc/readme.md\n1 1.0.0.1 deleted doc/readme.md\n2 1.0.0.2 29 doc/readme.md' \
    fields "$CLI" find p.pbf README
check "find: the file date" output_has "2024.05.07  08:00          19  a.txt" "$CLI" find p.pbf a.txt
check "find: wildcard on the name" output_is $'0 1.0.0.0 39 src/main.c\n2 1.0.0.2 39 src/main.c' \
    fields "$CLI" find p.pbf '*.c'
check "find: wildcard on the path" output_is $'0 1.0.0.0 39 src/main.c\n2 1.0.0.2 39 src/main.c' \
    fields "$CLI" find p.pbf 'SRC/*'
check "find: one restore point" output_is $'1 1.0.0.1 19 a.txt' fields "$CLI" find p.pbf --point 2 a.txt
check "find: nothing found is no error" output_is "" "$CLI" find p.pbf nothing
check "find: unknown point" fails_with 1 "There is no restore point 9" "$CLI" find p.pbf a --point 9
check "find: needs a pattern" fails_with 2 "Usage: vorkeep-cli find" "$CLI" find p.pbf

check "grep: the newest point" output_is $'3:doc/readme.md:2:needle in the readme\n3:src/main.c:2:    return 1; // needle' \
    bash -c "'$CLI' grep p.pbf 'needle' --name '*.md' --name '*.c' | sort"
check "grep: a binary file" output_is "0:tool.bin: binary file matches" "$CLI" grep p.pbf needle --point 0 --name tool.bin
check "grep: regex and line numbers" output_is $'0:src/main.c:1:int main() {\n0:src/main.c:3:}' \
    "$CLI" grep p.pbf '^(int|})' --point 0 --name main.c
check "grep --all: every stored version once" output_is \
    $'0:a.txt:2:needle one\n0:doc/readme.md:2:needle in the readme\n0:src/main.c:2:    return 0; // needle\n2:doc/readme.md:2:needle in the readme\n2:src/main.c:2:    return 1; // needle' \
    bash -c "'$CLI' grep p.pbf needle --all --name '*.txt' --name '*.c' --name '*.md' | grep -v odd | sort"
check "grep: exit 1 when nothing matches" fails_with 1 "" "$CLI" grep p.pbf 'no such text'
check "grep: nothing printed when nothing matches" output_is "" bash -c "'$CLI' grep p.pbf 'no such text'; true"
check "grep: a bad regex" fails_with 2 "Invalid regular expression" "$CLI" grep p.pbf 'a(b'
check "grep: --point and --all" fails_with 2 "cannot be given together" "$CLI" grep p.pbf x --point 1 --all

check "info --json" jq -e '.name == "Demo" and .points == 4 and .compare == "hash" and .compression == "zlib"
    and .excluded_masks == [] and .todo_open == 0 and (.file_size | type) == "number"' \
    <("$CLI" info p.pbf --json)
check "points --json: newest first with versions" \
    jq -e '[.[].point] == [3,2,1,0] and .[3].version == "1.0.0.0" and .[3].new_files == 5 and .[0].files == 4' \
    <("$CLI" points p.pbf --json)
check "files --json" jq -e 'length == 5 and (map(select(.name == "a.txt"))[0] |
    .size == 17 and .date == "2024-05-06T07:08:10" and .stored_in == 0 and (.md5 | length) == 32)' \
    <("$CLI" files p.pbf 0 --json)
check "files --json: an odd name round-trips" output_is $'odd "name"\t.txt' \
    jq -r '.[] | select(.name | startswith("odd")) | .name' <("$CLI" files p.pbf 0 --json)
check "history --json" jq -e '[.[].point] == [0,1] and .[1].size == 19' <("$CLI" history p.pbf a.txt --json)
check "find --json" jq -e '[.[] | [.point, .deleted, .size]] == [[0,false,17],[1,false,19],[3,true,null]]' \
    <("$CLI" find p.pbf a.txt --json)
check "check --json" jq -e '.sound == true and .damage == 0 and (.findings | type) == "array"' \
    <("$CLI" check p.pbf --json)
check "files --json of an archive without restore points" output_is "[]" bash -c \
    "'$CLI' create e.pbf --name E --folder proj >/dev/null && '$CLI' files e.pbf --json"
printf 'XXX' | dd of=p.pbf bs=1 seek=32 conv=notrunc 2>/dev/null
check "check --json of a damaged archive exits 1" fails_with 1 "" "$CLI" check p.pbf --json
check "check --json names the damage" jq -e '.sound == false and .damage > 0 and .findings[0].kind == "damage"' \
    <("$CLI" check p.pbf --json)

echo "history: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
