#!/usr/bin/env bash
# What vorkeep-cli says about its command line, byte for byte: the overview, every command's
# --help, the answers to mistakes in the command line (text and exit code) and the manual page,
# compared with tests/data/cli_help.txt. After a deliberate change of these texts, rewrite it:
#   help_text_test.sh path/to/vorkeep-cli path/to/vorkeep_cli_man_page tests/data/cli_help.txt --update
set -u
CLI=$(realpath "${1:?usage: help_text_test.sh path/to/vorkeep-cli path/to/vorkeep_cli_man_page EXPECTED [--update]}")
MAN_PAGE=$(realpath "$2")
EXPECTED=$(realpath -m "$3")
cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT

run() { # words: the words given to vorkeep-cli, what it printed on each stream and its exit code
    "$CLI" "$@" >out 2>err
    local code=$?
    echo "\$ vorkeep-cli $*"
    [ -s out ] && { echo "--- standard output"; cat out; }
    [ -s err ] && { echo "--- standard error"; cat err; }
    echo "--- exit $code"
    echo
}

transcript() {
    run --help
    run
    run bogus
    local name
    for name in $("$CLI" --help | awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }'); do
        run "$name" --help
    done
    # Mistakes in the command line, each found before any archive is opened.
    run info p.pbf --bogus
    run info p.pbf --json=yes
    run restore p.pbf 0 --to
    run restore p.pbf 0
    run create q.pbf --name N
    run create --name N --folder .
    run compare p.pbf a.txt 0 1 2
    run grep p.pbf x --point 1 --all
    run grep p.pbf x --all --point=1
    run create q.pbf --name N --folder . --compare md5
    run create q.pbf --name N --folder . --compare=date --compression zip
    run restore p.pbf 0 --to d --overwrite always
    run schedule --list p.pbf
    run schedule p.pbf
    echo "\$ vorkeep_cli_man_page 1.0 2000-01-01"
    "$MAN_PAGE" 1.0 2000-01-01
}

if [ "${4:-}" = --update ]; then
    transcript >"$EXPECTED"
    exit
fi
if transcript | diff -u "$EXPECTED" -; then
    echo "the command line's texts are as expected"
else
    echo "FAILED: the command line's texts differ from $EXPECTED (lines with + are new)"
    exit 1
fi
