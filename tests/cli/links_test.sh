#!/usr/bin/env bash
# Links, special files and private files through vorkeep-cli: a backup stores symbolic links as
# links and lists FIFOs and sockets as skipped without failing; a restore gives back the same
# kinds and link targets, private files without group or other permission whatever the umask,
# and never writes through a link it finds at a file's place.
set -u
CLI=$(realpath "${1:?usage: links_test.sh path/to/vorkeep-cli}")
source "$(dirname "$(realpath "$0")")/checks.sh"
WORK=$(mktemp -d)
cleanup() {
    mountpoint -q "$WORK/mnt" && fusermount3 -u "$WORK/mnt"
    rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK"

umask 022
mkdir -p proj/sub outside
printf 'text\n' >proj/file.txt
printf 'inner\n' >proj/sub/inner.txt
printf 'secret\n' >outside/secret.txt
printf 'KEY=1\n' >proj/.env
chmod 600 proj/.env
printf '#!/bin/sh\n' >proj/deploy.sh
chmod 700 proj/deploy.sh
ln -s file.txt proj/filelink
ln -s sub proj/dirlink
ln -s "$WORK/outside" proj/outlink
ln -s nowhere proj/dangling
ln -s ../file.txt proj/sub/up
mkfifo proj/pipe
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' proj/sock
"$CLI" create a.pbf --name Links --folder proj >/dev/null

"$CLI" backup a.pbf >backup.out 2>backup.err
rc=$?
check "a backup with links, a FIFO and a socket exits 0" test "$rc" -eq 0
check "the FIFO is listed as skipped, with its kind" grep -qxF 'skipped  pipe (FIFO)' backup.out
check "so is the socket" grep -qxF 'skipped  sock (socket)' backup.out
check "a dangling link is stored" grep -qxF 'ok     dangling' backup.out
check "no errors" grep -qF '9 files successfully copied, 0 errors!' backup.out
check "and nothing on stderr" test ! -s backup.err
check "the folder behind a link is not entered" bash -c "! '$CLI' files a.pbf 0 | grep -q '^dirlink/\|^outlink/'"
check "cat gives a link's target" output_is "nowhere" "$CLI" cat a.pbf 0 dangling
check "find lists links" output_has "filelink" "$CLI" find a.pbf 'filelink'
check "grep searches files" output_is "0:file.txt:1:text" "$CLI" grep a.pbf 'text'
check "and skips links, whose content is a name" fails_with 1 "" "$CLI" grep a.pbf 'file\.txt'
check "an unchanged link is no new file" output_has "No new files." "$CLI" backup a.pbf

# Kinds, link targets and names as the project has them (FIFO and socket left out); modes apart.
listing() { # folder
    (cd "$1" && find . -mindepth 1 ! -type p ! -type s -printf '%y %l %p\n' | LC_ALL=C sort)
}
umask 000
"$CLI" restore a.pbf 0 --to out >/dev/null
rc=$?
umask 022
check "a restore into an empty folder exits 0" test "$rc" -eq 0
check "gives back the same kinds and link targets" test "$(listing proj)" = "$(listing out)"
check "a private file is 0600 under umask 000" test "$(stat -c %a out/.env)" = 600
check "a private executable is 0700" test "$(stat -c %a out/deploy.sh)" = 700
check "an ordinary file takes the umask" test "$(stat -c %a out/file.txt)" = 666
check "the link leads to the restored file" output_is "text" cat out/filelink

# Over existing files and links: a link replaces what is there, a file keeps its mode.
chmod 664 out/file.txt
rm out/filelink out/.env
ln -s "$WORK/outside/secret.txt" out/filelink
ln -s "$WORK/outside/secret.txt" out/.env
"$CLI" restore a.pbf 0 --to out --overwrite overwrite >/dev/null
check "a link over a link to elsewhere" test "$(readlink out/filelink)" = file.txt
check "a file over a link to elsewhere" test -f out/.env -a ! -L out/.env
check "the file behind the old links is untouched" output_is "secret" cat outside/secret.txt
check "an existing 0664 file stays 0664 under umask 022" test "$(stat -c %a out/file.txt)" = 664

# The mount shows links as links and private files as a restore writes them.
if [ -c /dev/fuse ] && command -v fusermount3 >/dev/null && mkdir mnt && "$CLI" mount a.pbf mnt --background >/dev/null 2>&1; then
    check "the mount shows the same kinds and link targets" test "$(listing proj)" = "$(listing mnt/latest/)"
    check "a private file shows as 0600" test "$(stat -c %a mnt/latest/.env)" = 600
    check "a private executable as 0700" test "$(stat -c %a mnt/latest/deploy.sh)" = 700
    check "a link in the mount leads to the file beside it" output_is "text" cat mnt/latest/filelink
    fusermount3 -u mnt
else
    echo "links: no mount possible on this machine, its checks did not run"
fi

echo "links: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
