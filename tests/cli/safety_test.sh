#!/usr/bin/env bash
# How vorkeep-cli reports what goes wrong around an archive: the check of a sound and a damaged
# archive, a disk that fills up during a backup, a second writer, and names in an archive that
# would restore outside the target folder. Exits non-zero at the first surprise.
set -u
source "$(dirname "$(realpath "$0")")/checks.sh"
CLI=$(realpath "${1:?usage: safety_test.sh path/to/vorkeep-cli}")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

mkdir proj
printf 'alpha\n' >proj/aaaaaaaa
printf 'bravo\n' >proj/b.txt
"$CLI" create a.pbf --name Safety --folder proj --compression none >/dev/null
"$CLI" backup a.pbf >/dev/null

# The check.
"$CLI" check a.pbf --read-data >out 2>&1
expect "check passes a sound archive" [ $? -eq 0 ]
expect "check says so" has "The archive is sound." out
cp a.pbf damaged.pbf
offset=$(grep -obaF 'bravo' damaged.pbf | head -n 1 | cut -d: -f1)
printf 'B' | dd of=damaged.pbf bs=1 seek="$offset" conv=notrunc 2>/dev/null
"$CLI" check damaged.pbf >out 2>&1
expect "the layout check alone cannot see a changed byte of content" [ $? -eq 0 ]
"$CLI" check damaged.pbf --read-data >out 2>&1
expect "check --read-data fails on a changed byte" [ $? -eq 1 ]
expect "and names the file" has 'damage: Restore point 0: "b.txt" does not match its MD5 digest.' out

# A full disk: the file size limit stops the backup half way.
before=$(cat a.pbf | md5sum)
head -c 1000000 /dev/urandom >proj/big.bin
(
    trap '' XFSZ
    ulimit -f 16
    exec "$CLI" backup a.pbf
) >out 2>err
expect "a backup on a full disk fails" [ $? -eq 1 ]
expect "with the stream's write error on stderr" has "vorkeep-cli backup: Stream write error" err
expect "and leaves no journal" [ ! -e a.pbf-journal ]
expect "and the archive as it was" [ "$(cat a.pbf | md5sum)" = "$before" ]
"$CLI" check a.pbf --read-data >out 2>&1
expect "which checks sound" [ $? -eq 0 ]
"$CLI" backup a.pbf >/dev/null 2>&1
expect "with room again the backup goes through" [ $? -eq 0 ]

# A second writer.
# The holder says through a FIFO once it has the lock, so the backup below never races it.
mkfifo held
flock -x a.pbf sh -c 'echo >held; exec sleep 30' &
holder=$!
read -r _ <held
printf 'more\n' >>proj/b.txt
"$CLI" backup a.pbf >out 2>err
expect "a second writer is refused" [ $? -eq 1 ]
expect "with a clear message" has "Failed to open file!" err
"$CLI" points a.pbf >out 2>&1
expect "while readers go on reading" [ $? -eq 0 ]
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null

# Names that would leave the target folder are refused, and nothing is written for them.
cp a.pbf hostile.pbf
perl -pi -e 's/aaaaaaaa/..\\evil1/g' hostile.pbf
mkdir restored
"$CLI" restore hostile.pbf 0 --to restored >out 2>err
expect "a restore with a hostile name fails" [ $? -eq 1 ]
expect "and says why" has 'vorkeep-cli restore: cannot restore "../evil1" (stored in restore point 0): the name would leave the target folder.' err
expect "nothing was written outside" [ ! -e evil1 ]
expect "the other files were restored" [ -f restored/b.txt ]
"$CLI" check hostile.pbf >out 2>&1
expect "check finds the archive sound" [ $? -eq 0 ]
expect "and notes the hostile name" has 'note: Restore point 0: "../evil1" cannot be restored: the name would leave the target folder.' out

# Names a restore cannot create: a file "d" where the folder of "d/inner" goes, a part over 255
# bytes. The restore lists each at the end with its reason and restores the rest; check notes
# them by the same rule, in text and JSON, and calls the archive sound.
mkdir -p proj2/e proj2/f
printf 'fine\n' >proj2/ok.txt
printf 'a file d\n' >proj2/d
printf 'inside\n' >proj2/e/inner
long=$(printf 'y%.0s' $(seq 1 254))
printf 'long\n' >"proj2/f/$long"
"$CLI" create n.pbf --name Names --folder proj2 --compression none >/dev/null
"$CLI" backup n.pbf >/dev/null
perl -pi -e 's/e\\inner/d\\inner/g; s/f\\yyy/fXyyy/g' n.pbf
"$CLI" restore n.pbf 0 --to nout >out 2>err
expect "a restore with names it cannot create fails" [ $? -eq 1 ]
expect "after restoring the others" [ "$(cat nout/ok.txt nout/d/inner 2>&1)" = $'fine\ninside' ]
expect "and counting the failures" has "2 files restored, 0 skipped, 2 failed." out
expect "it lists the file where a folder goes" \
    has 'vorkeep-cli restore: cannot restore "d" (stored in restore point 0): other files of the restore point go into a folder of that name.' err
expect "and the long name" has "vorkeep-cli restore: cannot restore \"fX$long\" (stored in restore point 0): a part of the name is longer than 255 bytes." err
expect "only at the end, after the summary" [ "$(wc -l <err)" -eq 2 ]
"$CLI" check n.pbf --read-data >out 2>&1
expect "check finds that archive sound" [ $? -eq 0 ]
expect "and notes the file where a folder goes" has 'note: Restore point 0: "d" cannot be restored: other files of the restore point go into a folder of that name.' out
expect "and the long name" has "note: Restore point 0: \"fX$long\" cannot be restored: a part of the name is longer than 255 bytes." out
"$CLI" check n.pbf --json >out 2>&1
expect "check --json finds it sound" [ $? -eq 0 ]
expect "with the notes" has '"text": "Restore point 0: \"d\" cannot be restored: other files of the restore point go into a folder of that name."' out
expect "of kind note" [ "$(grep -c '"kind": "note"' out)" -eq 2 ]
expect "and no damage" has '"sound": true' out

# A damaged archive's names reach the terminal through the listings' quoting rule, also in check.
cp a.pbf rogue.pbf
perl -pi -e 's/aaaaaaaa/\e[31mred/g; s/alpha/Alpha/' rogue.pbf
"$CLI" check rogue.pbf --read-data >out 2>&1
expect "check finds the changed content of the file with an escape sequence in its name" [ $? -eq 1 ]
expect "and names it in quotes with C escapes" has 'damage: Restore point 0: "\033[31mred" does not match its MD5 digest.' out
expect "no escape byte reaches the terminal" bash -c "! grep -q \$'\\e' out"

if [ "$failed" -gt 0 ]; then
    echo "$failed check(s) failed"
    exit 1
fi
echo "All safety checks passed."
