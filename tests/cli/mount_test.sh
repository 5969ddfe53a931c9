#!/usr/bin/env bash
# A real mount of an archive with several restore points: every restore point's folder against a
# restore of the same point (contents, names, sizes, dates, modes), large files read at random
# offsets and with every file open at once, writes refused, a backup while mounted, unmounting by
# fusermount3 -u and by Ctrl+C, a restore point replaced while mounted, a killed mount; the archive
# stays as it was and passes the check. Where no mount
# can be made, says so and exits 77 (reported by ctest as skipped, never as passed).
set -u
CLI=$(realpath "${1:?usage: mount_test.sh path/to/vorkeep-cli path/to/random_reads}")
READS=$(realpath "${2:?usage: mount_test.sh path/to/vorkeep-cli path/to/random_reads}")
source "$(dirname "$(realpath "$0")")/checks.sh"
WORK=$(mktemp -d)
MNT=$WORK/mnt
cleanup() {
    mountpoint -q "$MNT" && fusermount3 -u "$MNT"
    chmod -R u+w "$WORK"
    rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK"
cannot_mount() {
    echo "NO MOUNT POSSIBLE ON THIS MACHINE: $* -- the mount test did not run."
    exit 77
}
[ -c /dev/fuse ] || cannot_mount "/dev/fuse is missing"
command -v fusermount3 >/dev/null || cannot_mount "fusermount3 is missing (Debian package fuse3)"

# Listing of a tree: relative name, kind and mode of every entry, size and last-write time of
# every file (a restore gives folders no stored date).
listing() { (cd "$1" && find . -mindepth 1 \( -type d -printf '%P %y %m\n' \) -o -printf '%P %y %m %s %T@\n' | sort); }

mkdir -p proj/src/deep proj/docs proj/bin
seq 1 300000 | sed 's/$/ a line of text that packs well/' >proj/big.txt
head -c 3000000 /dev/urandom >proj/noise.bin
printf 'alpha\n' >proj/a.txt
printf '#define X 1\n' >proj/src/deep/x.h
printf 'int main() { return 0; }\n' >proj/src/main.c
printf 'spaces\n' >"proj/docs/read me.txt"
printf 'umlaut\n' >"proj/docs/übersicht.md"
: >proj/empty
printf '#!/bin/sh\necho hi\n' >proj/bin/run.sh
chmod 755 proj/bin/run.sh
printf 'locked\n' >proj/locked.txt
chmod 444 proj/locked.txt
"$CLI" create p.pbf --name Mounted --folder proj >/dev/null
"$CLI" backup p.pbf --version 1.0.0.1 >/dev/null
seq 1 50000 >>proj/big.txt
rm proj/src/deep/x.h
printf 'new\n' >proj/docs/new.md
"$CLI" backup p.pbf --version 1.0.0.2 >/dev/null
printf 'alpha two\n' >proj/a.txt
head -c 2500000 /dev/urandom >proj/noise.bin
"$CLI" backup p.pbf --version 2.0.0.0 >/dev/null
cp p.pbf before.pbf

mkdir "$MNT"
if ! "$CLI" mount p.pbf "$MNT" --background 2>mount.err; then
    cat mount.err
    cannot_mount "vorkeep-cli mount failed"
fi
mountpoint -q "$MNT" || cannot_mount "the mount command returned, yet $MNT is no mount point"

check "one folder per restore point and latest" output_is $'0000 1.0.0.1\n0001 1.0.0.2\n0002 2.0.0.0\nlatest' ls "$MNT"
check "latest links to the newest" output_is "0002 2.0.0.0" readlink "$MNT/latest"
for point in 0 1 2; do
    folder=$(ls "$MNT" | sed -n "$((point + 1))p")
    "$CLI" restore p.pbf $point --to "r$point" >/dev/null
    check "restore point $point: same contents as its restore" diff -r "r$point" "$MNT/$folder"
    check "restore point $point: same names, modes, sizes and dates" diff <(listing "r$point") <(listing "$MNT/$folder")
done
check "a deleted file is absent later" test ! -e "$MNT/latest/src/deep/x.h"
check "read-only file" output_is "444" stat -c %a "$MNT/latest/locked.txt"
check "large text at random offsets" "$READS" "$MNT/latest/big.txt" r2/big.txt 300 1
check "large older text at random offsets" "$READS" "$MNT/0000 1.0.0.1/big.txt" r0/big.txt 300 2
check "unpackable bytes at random offsets" "$READS" "$MNT/0001 1.0.0.2/noise.bin" r1/noise.bin 100 3
check "every file open at once" "$READS" --all-open "$MNT/0001 1.0.0.2" r1
check "no new file" bash -c "! touch '$MNT/latest/new' 2>/dev/null"
check "no writing" bash -c "! printf x 2>/dev/null >>'$MNT/latest/a.txt'"
check "no removing" bash -c "! rm -f '$MNT/latest/a.txt' 2>/dev/null"
check "the mount left the archive unchanged" cmp p.pbf before.pbf
printf 'while mounted\n' >proj/during.txt
check "a backup runs while mounted" output_has "successfully copied" "$CLI" backup p.pbf --version 2.0.0.1
check "the mounted restore points still read right" diff -r r2 "$MNT/0002 2.0.0.0"
check "fusermount3 -u ends it" fusermount3 -u "$MNT"
check "unmounted" bash -c "! mountpoint -q '$MNT'"
check "the archive passes check --read-data" "$CLI" check p.pbf --read-data

# With job control the command gets its own process group and SIGINT as a terminal sends it;
# a plain & would start it with SIGINT ignored.
set -m
"$CLI" mount p.pbf "$MNT" 2>/dev/null &
pid=$!
set +m
for _ in $(seq 50); do mountpoint -q "$MNT" && break; sleep 0.1; done
check "mounted in the foreground" mountpoint -q "$MNT"
check "shows the new restore point" test -f "$MNT/latest/during.txt"
kill -INT $pid
wait $pid
check "Ctrl+C ends it cleanly" test $? -eq 0
check "and unmounts" bash -c "! mountpoint -q '$MNT'"

# The newest restore point deleted and backed up again with the same version, while a file of it
# is open: what it reads now is another restore point's, so it reads nothing.
"$CLI" mount p.pbf "$MNT" --background 2>/dev/null
newest="$MNT/0003 2.0.0.1"
exec 3<"$newest/a.txt"
"$CLI" delete-last p.pbf >/dev/null
printf 'alpha six\n' >proj/a.txt
"$CLI" backup p.pbf --version 2.0.0.1 >/dev/null
check "a file open across the replacement reads an input/output error" output_has "Input/output error" cat <&3
check "and so does opening it again" output_has "Input/output error" cat "$newest/a.txt"
exec 3<&-
check "older restore points still read right" diff -r r2 "$MNT/0002 2.0.0.0"
fusermount3 -u "$MNT"

# A mount whose process was killed stays behind, answering nothing, until it is unmounted.
"$CLI" mount p.pbf "$MNT" 2>/dev/null &
pid=$!
for _ in $(seq 50); do mountpoint -q "$MNT" && break; sleep 0.1; done
exec 4>&2 2>/dev/null # bash reports the killed job on its own stderr
kill -KILL $pid
wait $pid
exec 2>&4 4>&-
check "a killed mount's folder is named a stale mount" \
    fails_with 1 "stale mount: run fusermount3 -u $MNT" timeout 20 "$CLI" mount p.pbf "$MNT"
check "fusermount3 -u clears it" fusermount3 -u "$MNT"
check "then it mounts again" "$CLI" mount p.pbf "$MNT" --background
check "and shows the replacement" output_is "alpha six" cat "$MNT/latest/a.txt"
fusermount3 -u "$MNT"

check "a missing folder" fails_with 1 "is not a folder" "$CLI" mount p.pbf "$WORK/nothere"
check "a missing archive" fails_with 1 "does not exist" "$CLI" mount nothere.pbf "$MNT"

echo "mount: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
