#!/bin/bash
# The archive engine beside standard tools on the same files: first backup, unchanged re-backup
# (date/size and hash), 1% of files changed, full restore, and peak memory with one large file.
#
#   bench/engine.sh [--quick] [--build DIR] [--corpus-only]
#
# --quick    a small corpus, a 128 MiB file and two runs each: a smoke test of the script
#            (its table goes to bench/results/quick.md)
# --build    build folder holding cli/vorkeep-cli (default: build)
# --corpus-only  make the corpus (once) and stop
#
# Every archive written is also read with zlib itself (bench/zlib_check.py) and by check --read-data.
# Needs hyperfine, pigz, git, python3, GNU time (/usr/bin/time) and tar. Not part of the tests or CI:
# it takes several minutes and wants a quiet machine. The corpus is made once and kept under
# bench/corpus/ (the generated project and a frozen copy of /usr/include, both as tars); every run
# unpacks them into bench/corpus/work/, on the same disk, and works there. The closing table is also
# written to bench/results/latest.md.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
quick=0
corpus_only=0
while [ $# -gt 0 ]; do
    case $1 in
    --quick) quick=1 ;;
    --build) build=$2; shift ;;
    --corpus-only) corpus_only=1 ;;
    -h | --help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
    shift
done

vk=$(cd "$build" 2>/dev/null && pwd)/cli/vorkeep-cli
[ -x "$vk" ] || { echo "build the target vorkeep-cli in $build first" >&2; exit 1; }
for tool in hyperfine pigz git python3 tar gzip md5sum; do
    command -v $tool >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is missing" >&2; exit 1; }
case $here in *[[:space:]]*) echo "the benchmark cannot run from a path with spaces" >&2; exit 1 ;; esac

corpus=$here/corpus
results=$here/results
work=$corpus/work
helper=$here/engine_corpus.py
table=$here/engine_table.py
if [ $quick = 1 ]; then
    nfiles=2000 big_mib=128 slow_runs=2 fast_runs=2 warmup=0 usr_part=include/linux out=quick.md
else
    nfiles=20000 big_mib=1024 slow_runs=5 fast_runs=10 warmup=1 usr_part=include out=latest.md
fi
project_tar=$corpus/project-$nfiles.tar
usr_tar=$corpus/usr-include.tar
rows=$results/engine-rows.tsv
# pigz as users run it: on every core.
cores=$(nproc)
pigz_name="tar -cf - | pigz -9 -p $cores"
log=$results/engine-hyperfine.log

export GIT_AUTHOR_NAME=bench GIT_AUTHOR_EMAIL=bench@localhost GIT_COMMITTER_NAME=bench
export GIT_COMMITTER_EMAIL=bench@localhost GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null

say() { printf '%s\n' "$*"; }

make_corpus() {
    mkdir -p "$corpus"
    if [ ! -f "$project_tar" ]; then
        say "Generating the project corpus ($nfiles files), once..."
        rm -rf "$corpus/gen"
        python3 "$helper" project "$corpus/gen" "$nfiles"
        tar --sort=name --owner=0 --group=0 --numeric-owner -cf "$project_tar.part" -C "$corpus/gen" .
        mv "$project_tar.part" "$project_tar"
        rm -rf "$corpus/gen"
    fi
    if [ ! -f "$usr_tar" ]; then
        # Regular files and folders only: links would be stored differently by every tool.
        say "Freezing /usr/include, once..."
        (cd /usr && find include \( -type f -o -type d \) -print0 | LC_ALL=C sort -z |
            tar --null --no-recursion --owner=0 --group=0 --numeric-owner -cf "$usr_tar.part" -T -)
        mv "$usr_tar.part" "$usr_tar"
    fi
}

# unpack NAME: the corpus NAME into $work/NAME/tree
unpack() {
    local tree=$work/$1/tree
    mkdir -p "$tree"
    case $1 in
    project) tar -xf "$project_tar" -C "$tree" ;;
    usr-include) tar -xf "$usr_tar" -C "$tree" --strip-components=1 "$usr_part" ;;
    esac
}

# checksums DIR: the sorted MD5 list of every file below DIR
checksums() { (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum); }

# run ID TITLE then NAME COMMAND PREPARE triples: one hyperfine group, exported to ID.json
run() {
    local id=$1 title=$2 runs=$3
    shift 3
    local args=()
    while [ $# -gt 0 ]; do
        args+=(--prepare "$3" -n "$1" "$2")
        shift 3
    done
    echo "== $id" >>"$log"
    hyperfine --style basic --warmup $warmup --runs "$runs" --export-json "$results/$id.json" "${args[@]}" \
        >>"$log" 2>&1 || { echo "hyperfine failed on $id; see $log" >&2; tail -20 "$log" >&2; exit 1; }
    python3 "$table" line "$results/$id.json" "$title"
}

# row time LABEL ID OURS REFERENCE MAX_RATIO | row mem LABEL PEAK_KIB SECONDS LIMIT_MIB
row() {
    local kind=$1 label=$2
    shift 2
    if [ "$kind" = time ]; then
        printf 'time\t%s\t%s\t%s\t%s\t%s\n' "$label" "$results/$1.json" "$2" "$3" "$4" >>"$rows"
    else
        printf 'mem\t%s\t%s\t%s\t%s\n' "$label" "$1" "$2" "$3" >>"$rows"
    fi
}

fail() { echo "CHECK FAILED: $*" >&2; exit 1; }

bench_corpus() {
    local name=$1 w=$work/$1
    local tree=$w/tree
    unpack "$name"
    local count bytes
    count=$(find "$tree" -type f | wc -l)
    bytes=$(du -sb "$tree" | cut -f1)
    say ""
    say "$name: $count files, $((bytes / 1048576)) MiB"
    printf -- '- %s: %s files, %s MiB\n' "$name" "$count" "$((bytes / 1048576))" >>"$results/$out.head"
    local g="GIT_DIR=$w/first.git GIT_WORK_TREE=$tree git -c gc.auto=0"

    run "$name-first" "first backup" $slow_runs \
        vorkeep "$vk backup $w/first.pbf" "rm -f $w/first.pbf && $vk create $w/first.pbf --name bench --folder $tree" \
        "$pigz_name" "tar -cf - -C $tree . | pigz -9 -p $cores > $w/first.tar.gz" "rm -f $w/first.tar.gz" \
        git "$g init -q && $g add -A && $g commit -q -m first" "rm -rf $w/first.git"
    [ "$($vk files "$w/first.pbf" | wc -l)" = "$count" ] || fail "$name: the first backup does not list $count files"
    row time "$name: first backup" "$name-first" vorkeep "$pigz_name" 1.0
    row time "$name: first backup vs git" "$name-first" vorkeep git -
    python3 "$here/zlib_check.py" "$w/first.pbf" "$tree" >/dev/null || fail "$name: zlib does not read the archive as the files are"
    "$vk" check "$w/first.pbf" --read-data >/dev/null || fail "$name: check --read-data fails on the archive"
    say "  archive checked: read with zlib and by check --read-data"
    mv "$w/first.pbf" "$w/hash.pbf"
    mv "$w/first.git" "$w/base.git"
    rm -f "$w/first.tar.gz"
    "$vk" create "$w/date.pbf" --name bench --folder "$tree" --compare date >/dev/null
    "$vk" backup "$w/date.pbf" >/dev/null

    g="GIT_DIR=$w/base.git GIT_WORK_TREE=$tree git -c gc.auto=0"
    for method in date hash; do
        "$vk" backup "$w/$method.pbf" >"$w/out.txt"
        [ "$(cat "$w/out.txt")" = "No new files." ] || fail "$name: an unchanged re-backup ($method) stored files"
    done
    run "$name-same-date" "unchanged re-backup, date/size" $fast_runs \
        vorkeep "$vk backup $w/date.pbf" true \
        "find -printf" "find $tree -printf '%s %T@\n' > /dev/null" true \
        git "$g add -A && $g commit -q -m again || true" true
    row time "$name: unchanged re-backup, date/size" "$name-same-date" vorkeep "find -printf" 1.2
    row time "$name: unchanged re-backup, date/size vs git" "$name-same-date" vorkeep git -
    run "$name-same-hash" "unchanged re-backup, hash" $fast_runs \
        vorkeep "$vk backup $w/hash.pbf" true \
        "find | xargs -0 md5sum" "find $tree -type f -print0 | xargs -0 md5sum > /dev/null" true
    row time "$name: unchanged re-backup, hash" "$name-same-hash" vorkeep "find | xargs -0 md5sum" 1.3

    # The same files stay changed for the whole group; each run starts from the archive or the
    # repository as it was before the change.
    local changed
    changed=$(python3 "$helper" change "$tree" "$w/originals")
    for method in date hash; do
        cp "$w/$method.pbf" "$w/changed.pbf"
        "$vk" backup "$w/changed.pbf" >"$w/out.txt"
        grep -qx "$changed files successfully copied, 0 errors!" "$w/out.txt" ||
            fail "$name: the backup after the change ($method) did not store exactly $changed files"
    done
    g="GIT_DIR=$w/changed.git GIT_WORK_TREE=$tree git -c gc.auto=0"
    run "$name-changed" "1% changed ($changed files)" $fast_runs \
        "vorkeep date" "$vk backup $w/changed.pbf" "cp $w/date.pbf $w/changed.pbf" \
        "vorkeep hash" "$vk backup $w/changed.pbf" "cp $w/hash.pbf $w/changed.pbf" \
        git "$g add -A && $g commit -q -m change" "rm -rf $w/changed.git && cp -a $w/base.git $w/changed.git"
    row time "$name: 1% changed, date/size vs git" "$name-changed" "vorkeep date" git -
    row time "$name: 1% changed, hash vs git" "$name-changed" "vorkeep hash" git -
    python3 "$helper" revert "$tree" "$w/originals"
    rm -rf "$w/originals" "$w/changed.pbf" "$w/changed.git"
    "$vk" backup "$w/date.pbf" >"$w/out.txt"
    [ "$(cat "$w/out.txt")" = "No new files." ] || fail "$name: the tree did not return to its first state"

    tar -cf - -C "$tree" . | gzip -9 >"$w/tree.tar.gz"
    run "$name-restore" "full restore" $fast_runs \
        vorkeep "$vk restore $w/hash.pbf 0 --to $w/out-vk" "rm -rf $w/out-vk && mkdir $w/out-vk" \
        "tar -xzf" "tar -xzf $w/tree.tar.gz -C $w/out-tar" "rm -rf $w/out-tar && mkdir $w/out-tar"
    checksums "$tree" >"$w/original.md5"
    checksums "$w/out-vk" >"$w/restored.md5"
    cmp -s "$w/original.md5" "$w/restored.md5" || fail "$name: the restored tree differs from the original"
    say "  restored tree checked: $count files identical"
    row time "$name: full restore" "$name-restore" vorkeep "tar -xzf" 0.7
    rm -rf "$w"
}

# peak KIND: "PEAK_KIB SECONDS" of the GNU time report in KIND.time
peak() {
    local kib elapsed
    kib=$(sed -n 's/^\tMaximum resident set size (kbytes): //p' "$1")
    elapsed=$(sed -n 's/^\tElapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1")
    echo "$kib $(echo "$elapsed" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')"
}

bench_big() {
    local w=$work/big
    mkdir -p "$w/tree"
    say ""
    say "large file: $big_mib MiB"
    python3 "$helper" bigfile "$w/tree/big.bin" "$big_mib"
    "$vk" create "$w/big.pbf" --name big --folder "$w/tree" >/dev/null
    /usr/bin/time -v -o "$w/backup.time" "$vk" backup "$w/big.pbf" >/dev/null
    /usr/bin/time -v -o "$w/restore.time" "$vk" restore "$w/big.pbf" 0 --to "$w/out" >/dev/null
    cmp -s "$w/tree/big.bin" "$w/out/big.bin" || fail "the restored large file differs"
    python3 "$here/zlib_check.py" "$w/big.pbf" "$w/tree" >/dev/null || fail "zlib does not read the large file's archive"
    local b r
    b=$(peak "$w/backup.time")
    r=$(peak "$w/restore.time")
    say "  backup: peak ${b% *} KiB in ${b#* } s; restore: peak ${r% *} KiB in ${r#* } s (checked)"
    say "  archive: $(($(stat -c %s "$w/big.pbf") / 1048576)) MiB"
    # shellcheck disable=SC2086
    row mem "$big_mib MiB file: backup" $b 32
    # shellcheck disable=SC2086
    row mem "$big_mib MiB file: restore" $r 32
    rm -rf "$w"
}

make_corpus
[ $corpus_only = 1 ] && exit 0
rm -rf "$work"
mkdir -p "$work" "$results"
: >"$rows"
: >"$log"
{
    echo "Engine benchmark ($([ $quick = 1 ] && echo quick || echo full)), $(date -u '+%Y-%m-%d %H:%M UTC')," \
        "commit $(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown)"
    echo ""
    echo "- machine: $(nproc) cores, $(sed -n 's/^model name\t: //p' /proc/cpuinfo | head -1)"
    echo "- load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "- medians of $slow_runs runs (first backup) or $fast_runs runs (the rest); warm page cache"
} >"$results/$out.head"

bench_corpus project
bench_corpus usr-include
bench_big
echo "- load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$results/$out.head"

say ""
python3 "$table" table "$rows" "$results/$out"
rm -f "$results/$out.head"
rm -rf "$work"
say ""
say "Table written to $results/$out; hyperfine's own output is in $log."
