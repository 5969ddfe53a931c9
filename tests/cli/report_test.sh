#!/usr/bin/env bash
# What vorkeep-cli tells a script: exit codes, options read as getopt-style tools read them,
# failures that name what failed and why, folders and same-named files in a restore, and names
# quoted so that every listed line is one name. Every check runs; each surprise is printed with
# what it tests, and the script exits non-zero when there was any.
set -u
CLI=$(realpath "${1:?usage: report_test.sh path/to/vorkeep-cli}")
source "$(dirname "$(realpath "$0")")/checks.sh"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

exit_is() { # exit code, command...
    local code=$1
    shift
    "$@" >/dev/null 2>&1
    [ $? -eq "$code" ]
}
stderr_has() { # fragment, command...
    local fragment=$1
    shift
    "$@" 2>&1 >/dev/null | grep -qF -- "$fragment"
}
stdout_is() { # expected text, command...
    local expected=$1
    shift
    [ "$("$@" 2>/dev/null)" = "$expected" ]
}
stdout_has() { # fragment, command (its exit code does not matter)...
    local fragment=$1
    shift
    "$@" 2>/dev/null | grep -qF -- "$fragment"
}

mkdir -p proj/src proj/a proj/b
printf 'alpha\n' >proj/a.txt
printf 'int main;\n' >proj/src/main.c
printf 'first x\n' >proj/a/x.c
printf 'second x\n' >proj/b/x.c
printf 'dash h\n' >proj/-h
printf 'tab\n' >"proj/tab$(printf '\t')name"
printf 'quote\n' >'proj/say "hi"'
mkfifo proj/pipe
"$CLI" create a.pbf --name Report --folder proj --compression none >/dev/null

# A FIFO is never opened: the report lists it as skipped, with its kind, and it is no error.
check "a backup with a FIFO exits 0" exit_is 0 "$CLI" backup a.pbf --description "$(printf 'first\nline')"
check "lists it as skipped" stdout_has 'skipped  pipe (FIFO)' "$CLI" backup a.pbf
check "says when nothing changed" stdout_has "No new files." "$CLI" backup a.pbf
check "and says nothing on stderr" bash -c "[ -z \"\$('$CLI' backup a.pbf 2>&1 >/dev/null)\" ]"

# Exit code 3: a restore point was made, or nothing changed, but files could not be read.
printf 'bad\n' >'proj/bad\name'
check "a backup where nothing changed but a name it cannot store exits 3" exit_is 3 "$CLI" backup a.pbf
check "and names it on stderr with the reason" \
    stderr_has 'vorkeep-cli backup: cannot back up "bad\\name": the name holds a backslash, which the archive cannot store' \
    "$CLI" backup a.pbf
rm proj/pipe 'proj/bad\name'
printf 'more\n' >>proj/a.txt
check "without unreadable files a backup exits 0" exit_is 0 "$CLI" backup a.pbf
check "the help documents exit code 3" stdout_has "  3  backup: a restore point was made" "$CLI" --help
check "so does the help of a command" stdout_has "  2  a mistake in the command line" "$CLI" backup --help

# A description from the command line is stored with CR LF, as the Backup dialog stores it.
check "the description's line break is CR LF" perl -0777 -ne 'exit(/first\r\nline/ ? 0 : 1)' a.pbf

# Options as getopt reads them: a value option takes the next word, "--" ends the options.
printf 'changed\n' >>proj/a.txt
check "--help as an option's value is the value" output_has "Restore point 2" "$CLI" backup a.pbf --description --help
check "and is stored as the description" stdout_has "--help" "$CLI" points a.pbf
check "after -- a word that looks like an option is a name" output_is "dash h" "$CLI" cat a.pbf 0 -- -h
check "--help where an option may stand asks for help" output_has "Usage: vorkeep-cli files" "$CLI" files a.pbf --help
check "and exits 0" exit_is 0 "$CLI" files a.pbf -h
check "-h after -- is no request for help" fails_with 1 '"-h.c" is not in restore point 0' "$CLI" cat a.pbf 0 -- -h.c

# Every failure names what failed and why, with one exit code per kind.
"$CLI" create e.pbf --name Empty --folder proj >/dev/null
check "files of a missing restore point" fails_with 1 "There is no restore point 5 (the archive has 0)" "$CLI" files e.pbf 5
check "files of a restore point that is no number" fails_with 2 'POINT must be a restore point number, not "abc"' "$CLI" files e.pbf abc
check "files of an archive without restore points" fails_with 1 "The archive has no restore points." "$CLI" files e.pbf
check "history of a file never stored" fails_with 1 '"nothere" is not stored in any restore point.' "$CLI" history a.pbf nothere
check "check of a missing archive says it is missing" fails_with 1 '"nothere.pbf" does not exist.' "$CLI" check nothere.pbf
mkdir folder.pbf
check "an archive that is a folder" fails_with 1 '"folder.pbf" is a folder' "$CLI" backup folder.pbf
check "check of a folder" fails_with 1 '"folder.pbf" is a folder' "$CLI" check folder.pbf
# The script itself holds the writer's lock, so it is let go of exactly when the check is done.
exec 9<a.pbf
flock -x 9
check "an archive another program writes" fails_with 1 '"a.pbf" is being written by another program.' "$CLI" backup a.pbf
flock -u 9
exec 9<&-
check "a bad mask is a usage error" fails_with 2 "Usage: vorkeep-cli create" "$CLI" create m.pbf --name M --folder proj --mask 'a[b'
check "so is a bad excluded folder" fails_with 2 "Usage: vorkeep-cli create" "$CLI" create m.pbf --name M --folder proj --exclude-folder ../up
check "delete-last without restore points" fails_with 1 "There is no restore point to delete" "$CLI" delete-last e.pbf

# Damaged stored data names the file.
mkdir big
seq 1 40000 >big/numbers.txt
"$CLI" create z.pbf --name Z --folder big >/dev/null
"$CLI" backup z.pbf >/dev/null
size=$(stat -c %s z.pbf)
printf '\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377' |
    dd of=z.pbf bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
check "cat of damaged data names the file" \
    fails_with 1 'Cannot read "numbers.txt" (stored in restore point 0): its stored data is damaged (Error).' \
    "$CLI" cat z.pbf 0 numbers.txt
check "so does a restore, at its end" fails_with 1 \
    'vorkeep-cli restore: cannot restore "numbers.txt" (stored in restore point 0): its stored data is damaged (Error).' \
    "$CLI" restore z.pbf 0 --to zout
check "which goes on past it" output_is "1 files restored, 0 skipped, 1 failed." bash -c \
    "printf 'other\\n' >big/other.txt; '$CLI' backup z.pbf >/dev/null 2>&1; '$CLI' restore z.pbf 1 --to zout2 2>/dev/null"
check "and leaves nothing of the damaged file" bash -c "[ \"\$(ls -A zout2)\" = other.txt ]"

# A folder as NAME; same-named files without paths.
check "a folder as NAME restores what is below it" output_is "2 files restored, 0 skipped." "$CLI" restore a.pbf 0 --to f1 src a/
check "the file below the folder" test -f f1/src/main.c
check "and the other folder's" test -f f1/a/x.c
check "a NAME that is neither" fails_with 1 '"nothing" is neither a file nor a folder of restore point 0.' "$CLI" restore a.pbf 0 --to f1 nothing
check "--no-paths restores the first of two same-named files" stdout_is "1 files restored, 1 skipped." "$CLI" restore a.pbf 0 --to flat --no-paths a b
check "and names the one it skipped" stderr_has 'skipped "b/x.c": "a/x.c" has the same name' "$CLI" restore a.pbf 0 --to flat2 --no-paths a b
check "the first one's content" output_is "first x" cat flat/x.c

# Names with a backslash, a control character or a double quote are quoted and escaped.
check "files quotes a tab" stdout_has '"tab\tname"' "$CLI" files a.pbf 0
check "and a double quote" stdout_has '"say \"hi\""' "$CLI" files a.pbf 0
check "a plain name stays plain" bash -c "'$CLI' files a.pbf 0 | grep -q '^a.txt'"
check "every file is one line" bash -c "[ \$('$CLI' files a.pbf 0 | wc -l) -eq 7 ]"
printf 'b\n' >'proj/back\slash.txt'
printf 'l\n' >"proj/line$(printf '\nx')"
printf 'new\n' >proj/new.txt
"$CLI" backup a.pbf >report.out 2>report.err
check "the report quotes a backslash, not a folder" grep -qF 'error  "back\\slash.txt"' report.out
check "and a line break" grep -qF 'error  "line\nx"' report.out
check "the stored file stays plain" grep -qF 'ok     new.txt' report.out
check "stderr quotes the same way" grep -qF 'cannot back up "back\\slash.txt"' report.err

echo "report: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
