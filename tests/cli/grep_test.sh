#!/usr/bin/env bash
# End-to-end checks of "grep": the lines it finds are those GNU grep -E finds in the restored tree,
# no expression can hang it, and a bad expression is a mistake in the command line.
set -u
CLI=$(realpath "${1:?usage: grep_test.sh path/to/vorkeep-cli}")
source "$(dirname "$(realpath "$0")")/checks.sh"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export LC_ALL=C

mkdir -p proj/src proj/doc
printf 'foo\nbar\nfoo  bar\n\ntail \nx42\nfoo\tbar\r\n\nend' >proj/src/lines.c
printf 'int main() {\n    return 0;  \n}\n\n\nfoo\n   bar 7\n' >proj/src/main.c
printf '# Notes 1.2\n\nfoo bar baz 2024\nfoo\n\tbar\n' >proj/doc/notes.md
"$CLI" create p.pbf --name Demo --folder proj >/dev/null
"$CLI" backup p.pbf >/dev/null
printf 'no digits\n' >proj/doc/notes.md
"$CLI" backup p.pbf >/dev/null
"$CLI" restore p.pbf 0 --to restored >/dev/null

# name:line of every matched line, sorted: ours from restore point 0, GNU grep's from its restored tree.
ours() { "$CLI" grep p.pbf "$1" --point 0 | cut -d: -f2,3 | sort; }
theirs() { (cd restored && grep -rnE -- "$1" . | cut -d: -f1,2 | sed 's|^\./||' | sort); }
same_as_grep() { # pattern
    local mine
    mine=$(ours "$1") && [ -n "$mine" ] && [ "$mine" = "$(theirs "$1")" ]
}
for pattern in '[[:space:]]$' 'foo[[:space:]]+bar' '^$' '[[:digit:]]+' '\s$' 'foo\s+bar' '[^a-z]$' \
    '^[^#f]' 'o\s*$' '\<bar\>' '^(foo|bar)$' 'a{1,2}r' '\.'; do
    check "grep '$pattern' finds the lines GNU grep -E finds" same_as_grep "$pattern"
done

check "grep --all: restore point order" bash -c "'$CLI' grep p.pbf 'o' --all | cut -d: -f1 | sort -c -n"
check "grep --all: both versions of notes.md" output_is $'0:doc/notes.md:4:foo\n1:doc/notes.md:1:no digits' \
    bash -c "'$CLI' grep p.pbf '^(foo|no digits)$' --all --name notes.md"

check "a back-reference is refused" fails_with 2 "back-references such as \\1 are not supported" \
    "$CLI" grep p.pbf '(a)\1'
check "a bad expression is a usage error" fails_with 2 'Invalid regular expression "a(b": missing )' \
    "$CLI" grep p.pbf 'a(b'
check "an unknown class is a usage error" fails_with 2 "unknown character class" "$CLI" grep p.pbf '[[:word:]]'
check "an expression too big is a usage error" fails_with 2 "too big" \
    "$CLI" grep p.pbf "$(printf '([a-z]{1000})%.0s' $(seq 1000))"
check "a bad expression is refused before the archive is opened" fails_with 2 "missing )" \
    "$CLI" grep no-such.pbf 'a(b'
check "no match is exit 1" fails_with 1 "" "$CLI" grep p.pbf 'no such text'

# 40 lines of 30,000 bytes: a backtracking or start-by-start matcher takes minutes; this one no time.
python3 -c "print(('x' * 30000 + '\n') * 40, end='')" >proj/long.txt
"$CLI" backup p.pbf >/dev/null
check "(x+x+)+y on long lines ends, without a match" fails_with 1 "" timeout 20 "$CLI" grep p.pbf '(x+x+)+y'
check "(x+x+)+x on long lines finds them" output_is 40 \
    bash -c "timeout 20 '$CLI' grep p.pbf '(x+x+)+x' --name long.txt | wc -l"

echo "grep: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
