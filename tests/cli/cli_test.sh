#!/usr/bin/env bash
# End-to-end checks of vorkeep-cli on a real folder: every check runs, each surprise is printed
# with what it tests, and the script exits non-zero when there was any.
set -u
CLI=$(realpath "${1:?usage: cli_test.sh path/to/vorkeep-cli}")
source "$(dirname "$(realpath "$0")")/checks.sh"
WORK=$(mktemp -d)
trap 'chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT
cd "$WORK"

mkdir -p proj/src proj/bin
printf 'alpha\n' >proj/a.txt
printf 'int main() { return 0; }\n' >proj/src/main.c
printf 'object' >proj/bin/tool.o
printf 'scratch' >proj/notes.tmp
touch -d '2024-05-06 07:08:10' proj/a.txt

check "create" "$CLI" create p.pbf --name Demo --folder proj --description "Demo project" --mask '*.tmp' --exclude-folder bin
check "create refuses to replace an archive" fails_with 1 "already exists" "$CLI" create p.pbf --name X --folder proj
check "create refuses a bad mask" fails_with 2 "Invalid file mask" "$CLI" create q.pbf --name X --folder proj --mask 'a[b'
check "create needs name and folder" fails_with 2 "Usage: vorkeep-cli create" "$CLI" create q.pbf
check "info shows the exclusions" output_has "Excluded folders: bin/" "$CLI" info p.pbf
check "first backup stores two files" output_has "2 files successfully copied, 0 errors!" "$CLI" backup p.pbf --version 1.2.3.4 --description first
check "second backup finds nothing" output_is "No new files." "$CLI" backup p.pbf
printf 'alpha changed\n' >proj/a.txt
rm proj/src/main.c
check "third backup proposes the next build" output_has "version 1.2.3.5" "$CLI" backup p.pbf
check "points lists newest first" bash -c "[ \"\$('$CLI' points p.pbf | cut -c1-5 | tr -d ' ' | paste -sd,)\" = 1,0 ]"
check "points shows files (new)" output_has "1 (1)" "$CLI" points p.pbf
check "files of restore point 0" output_has "src/main.c" "$CLI" files p.pbf 0
check "files of the newest point lack the deleted file" \
    bash -c "out=\$('$CLI' files p.pbf) && grep -q '^a.txt' <<<\"\$out\" && ! grep -q main.c <<<\"\$out\""
check "cat gives the stored bytes" output_is "alpha" "$CLI" cat p.pbf 0 a.txt
check "cat accepts backslashes" output_is "int main() { return 0; }" "$CLI" cat p.pbf 0 'src\main.c'
check "history lists both versions" bash -c "[ \$('$CLI' history p.pbf a.txt | wc -l) -eq 2 ]"
check "restore point 0" output_is "2 files restored, 0 skipped." "$CLI" restore p.pbf 0 --to out
check "restored bytes" cmp out/src/main.c <(printf 'int main() { return 0; }\n')
check "restored date" bash -c "[ \"\$(stat -c %Y out/a.txt)\" = \"\$(date -d '2024-05-06 07:08:10' +%s)\" ]"
check "skip keeps existing files" output_is "0 files restored, 1 skipped." "$CLI" restore p.pbf 1 --to out a.txt
check "overwrite replaces" output_is "1 files restored, 0 skipped." "$CLI" restore p.pbf 1 --to out --overwrite overwrite a.txt
check "overwritten content" output_is "alpha changed" cat out/a.txt
check "no-paths" output_is "1 files restored, 0 skipped." "$CLI" restore p.pbf 0 --to flat --no-paths src/main.c
check "no-paths target" test -f flat/main.c
check "unknown point" fails_with 1 "There is no restore point 9" "$CLI" files p.pbf 9
check "unknown option" fails_with 2 "unknown option --bogus" "$CLI" info p.pbf --bogus
printf '%040d' 0 >foreign.bin
check "not an archive" fails_with 1 "is not a project backup file" "$CLI" info foreign.bin
check "a file too short to be an archive" fails_with 1 "Stream read error" "$CLI" info proj/a.txt
check "missing archive" fails_with 1 "does not exist" "$CLI" info nothere.pbf
check "help of a command" output_has "Usage: vorkeep-cli restore ARCHIVE POINT --to DIR" "$CLI" restore --help
check "delete-last" output_has "Deleted restore point 1" "$CLI" delete-last p.pbf
check "shrink" output_has "kb ->" "$CLI" shrink p.pbf
check "one restore point left" bash -c "[ \$('$CLI' points p.pbf | wc -l) -eq 1 ]"

# schedule: the units land in $XDG_CONFIG_HOME; a stand-in systemctl records what is asked of the
# user manager and answers as a reachable one or as none.
mkdir -p fakebin "my backups"
cp p.pbf "my backups/app-1.pbf"
cat >fakebin/systemctl <<'FAKE'
#!/bin/sh
echo "$*" >>"$SYSTEMCTL_LOG"
[ "$2" != show-environment ] || [ "$SYSTEMCTL_REACHABLE" = 1 ]
FAKE
chmod +x fakebin/systemctl
units="$WORK/config/systemd/user"
timer='vorkeep-backup-'$(printf '%s' "$WORK" | sed 's|^/||; s|-|\\x2d|g; s|/|-|g')'-my\x20backups-app\x2d1.pbf.timer'
sched() { XDG_CONFIG_HOME="$WORK/config" PATH="$WORK/fakebin:$PATH" SYSTEMCTL_LOG="$WORK/systemctl.log" "$CLI" schedule "$@"; }
export SYSTEMCTL_REACHABLE=0
check "schedule without a user manager says how to enable" output_has "systemctl --user enable --now '$timer'" \
    sched "my backups/app-1.pbf" daily --at 18:30
check "schedule wrote the timer" grep -qx 'OnCalendar=\*-\*-\* 18:30:00' "$units/$timer"
check "schedule wrote the service" grep -q 'backup "'"$WORK"'/my backups/app-1.pbf" --description "Scheduled backup"' \
    "$units/${timer%.timer}.service"
check "schedule --list" output_has "$WORK/my backups/app-1.pbf	*-*-* 18:30:00	not enabled" sched --list
export SYSTEMCTL_REACHABLE=1
: >systemctl.log
check "schedule with a user manager enables the timer" output_has "The timer is enabled." \
    sched "my backups/app-1.pbf" weekly
check "daemon-reload, then enable" output_is "--user show-environment
--user daemon-reload
--user enable --now $timer" cat systemctl.log
check "schedule off" output_has "is removed" sched "my backups/app-1.pbf" off
check "schedule off removed the units" bash -c "[ -z \"\$(ls -A '$units')\" ]"
check "schedule off without a schedule" fails_with 1 "is scheduled" sched "my backups/app-1.pbf" off
check "schedule refuses --at with hourly" fails_with 2 "Usage: vorkeep-cli schedule" sched p.pbf hourly --at 10:00
check "schedule needs an archive" fails_with 1 "is not an archive file" sched nothere.pbf daily
check "schedule names the hour that is out of range" fails_with 2 "hour 25 in --at 25:00 is out of range 0..23" \
    sched p.pbf daily --at 25:00
check "schedule names the minute that is out of range" fails_with 2 "minute 60 in --at 07:60 is out of range 0..59" \
    sched p.pbf weekly --at 07:60
# systemd drops every line of a unit file that is not UTF-8, ExecStart= among them.
cp p.pbf "$(printf 'caf\351.pbf')"
check "schedule refuses a path that is not UTF-8" fails_with 1 "systemd cannot load" sched "$(printf 'caf\351.pbf')" daily
check "nothing written for a path that is not UTF-8" bash -c "[ -z \"\$(ls -A '$units')\" ]"
# A backslash at the end of a line continues it in a unit file: the timer's next line must stay its own.
cp p.pbf 'ends in\'
check "schedule an archive whose name ends in a backslash" output_has "backs up $WORK/ends in\\ at" sched 'ends in\' daily
no_line_matches() { ! grep -qE -- "$1" "${@:2}"; }
check "no unit line ends in an unpaired backslash" no_line_matches '(^|[^\\])(\\\\)*\\$' "$units"/*
check "its schedule is listed" output_has "$WORK/ends in\\	*-*-* 00:00:00" sched --list
if command -v systemd-analyze >/dev/null; then
    check "systemd-analyze accepts the units" output_is "" systemd-analyze verify "$units"/*.service "$units"/*.timer
fi
check "its schedule is removed" output_has "is removed" sched 'ends in\' off

echo "cli: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
