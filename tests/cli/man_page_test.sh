#!/usr/bin/env bash
# The manual pages: groff formats them without a warning, and the page of vorkeep-cli lists every
# command and exit code that its --help lists.
set -u
CLI=$(realpath "${1:?usage: man_page_test.sh path/to/vorkeep-cli vorkeep-cli.1 [more pages...]}")
CLI_PAGE=$2
shift 2
source "$(dirname "$(realpath "$0")")/checks.sh"
command -v groff >/dev/null || { echo "groff is not installed"; exit 77; }

formats_cleanly() { # page
    local warnings
    warnings=$(groff -man -Tutf8 -ww -z "$1" 2>&1)
    [ -z "$warnings" ] || { echo "$warnings" >&2; false; }
}
rendered=$(groff -man -Tascii -P-cbu "$CLI_PAGE" 2>/dev/null)
section() { # heading: the rendered lines below it, up to the next heading
    awk -v h="$1" '/^[A-Z]/ { on = ($0 == h); next } on' <<<"$rendered"
}
lists_command() { # name: an entry of COMMANDS starts with it
    section COMMANDS | grep -qE "^ {7}$1( |$)"
}
lists_exit_code() { # code
    section "EXIT STATUS" | grep -qE "^ {7}$1 "
}

for page in "$CLI_PAGE" "$@"; do
    check "$(basename "$page") formats without warnings" formats_cleanly "$page"
done
commands=$("$CLI" --help | awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }')
check "--help lists commands" test -n "$commands"
for name in $commands; do
    check "the manual page lists the command $name" lists_command "$name"
done
codes=$("$CLI" --help | awk '/^Exit codes:/ { on = 1; next } on && /^  [0-9]/ { print $1 }')
check "--help lists exit codes" test -n "$codes"
for code in $codes; do
    check "the manual page lists the exit code $code" lists_exit_code "$code"
done
check "the page is named as the tool" test "$(section NAME | xargs)" = \
    "vorkeep-cli - keeps versioned backups of a project folder in a .pbf archive"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
