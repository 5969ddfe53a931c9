#!/usr/bin/env bash
# Archives whose packed texts claim far more than their fields can hold (tests/data/Hostile*.pbf):
# every command that opens one reports the damage and the text it is in, and exits 1, within a
# memory limit that unpacking such a claim would break. Exits non-zero at the first surprise.
set -u
source "$(dirname "$(realpath "$0")")/checks.sh"
CLI=$(realpath "${1:?usage: hostile_test.sh path/to/vorkeep-cli}")
DATA=$(realpath "$(dirname "$0")/../data")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# Sanitizer builds reserve terabytes of address space: the limit holds for plain builds only.
limit=
if ! grep -qa -e __asan_init -e __tsan_init "$CLI"; then
    limit="ulimit -v 524288;"
fi
run() { # runs the command line under the memory limit (a mount that opened would stay: a time limit), output to out
    timeout 60 bash -c "$limit exec \"\$@\"" run "$@" >out 2>&1
}

cp "$DATA/HostileNameList.pbf" list.pbf
damage="The archive is damaged: the name list of restore point 0 cannot be unpacked."
commands="info points files history cat restore grep find export-history shrink delete-last backup"
if "$CLI" mount --help >/dev/null 2>&1; then
    commands+=" mount"
    mkdir mnt
fi
for command in $commands; do
    case $command in
    files | delete-last | shrink | backup | info | points) args=() ;;
    history) args=(f) ;;
    cat) args=(0 f) ;;
    restore) args=(0 --to restored) ;;
    grep) args=(x --all) ;;
    find) args=('*') ;;
    export-history) args=(history.html) ;;
    mount) args=(mnt) ;;
    esac
    run "$CLI" "$command" list.pbf "${args[@]}"
    expect "$command fails on 20 million names for one file" [ $? -eq 1 ]
    expect "$command names the damage and the restore point" has "vorkeep-cli $command: $damage" out
done
run "$CLI" check list.pbf --read-data
expect "check fails on it" [ $? -eq 1 ]
expect "check names the damage" has "damage: The archive does not open: $damage" out
expect "nothing changed the archive" cmp -s list.pbf "$DATA/HostileNameList.pbf"

# One packed text of each kind.
while read -r fixture text; do
    run "$CLI" info "$DATA/$fixture"
    expect "info fails on $fixture" [ $? -eq 1 ]
    expect "and names $text" has "The archive is damaged: $text cannot be unpacked." out
    run "$CLI" check "$DATA/$fixture"
    expect "check fails on $fixture" [ $? -eq 1 ]
done <<'CASES'
HostileSmallNameList.pbf the name list of restore point 0
HostilePointDescription.pbf the description of restore point 0
HostileProjectDescription.pbf the project description
HostileMasks.pbf the exclude masks
HostileFolders.pbf the excluded folders
HostileToDo.pbf the ToDo list
CASES

if [ "$failed" -gt 0 ]; then
    echo "$failed check(s) failed"
    exit 1
fi
echo "All hostile archive checks passed."
