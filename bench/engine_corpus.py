#!/usr/bin/env python3
"""Deterministic data for bench/engine.sh.

  engine_corpus.py project DIR NFILES      generated project tree (source-like text, a few binaries)
  engine_corpus.py bigfile PATH MIB        one large text file made of shuffled pseudo-random blocks
  engine_corpus.py change TREE SAVE        change 1% of the files (every 100th by sorted name), keeping
                                           the originals under SAVE; prints the number changed
  engine_corpus.py revert TREE SAVE        put the originals back (with their times)

Everything depends only on fixed seeds, so two machines make the same bytes.
"""
import os
import random
import shutil
import sys

BASE_TIME = 1704067200  # 2024-01-01 00:00 UTC; file times are spread over the year after it

KEYWORDS = (
    "if else for while return const static void int char unsigned struct class public private "
    "namespace include define auto break continue switch case default true false nullptr new delete "
    "begin end procedure function var type record string integer boolean def self import from"
).split()
SYLLABLES = "ka lo mi ne ru ta se vo pi da ge ho ju ba ce fi ly qu wo xa zen tor mar pol sin dex val buf".split()
EXTENSIONS = [".cpp", ".h", ".c", ".py", ".pas", ".js", ".md", ".txt", ".json", ".xml", ".html", ".css"]
EXT_WEIGHTS = [22, 20, 10, 8, 6, 6, 6, 5, 5, 4, 4, 4]
TOP_FOLDERS = ["src", "include", "tests", "docs", "tools", "third_party", "modules", "resources"]


def make_vocabulary(rng):
    # Identifiers from a wide set of syllables: a narrow alphabet of tokens would make zlib's
    # level 9 search far slower than it is on real code.
    consonants, vowels = "bcdfghjklmnprstvwxz", "aeiouy"
    syllables = sorted({rng.choice(consonants) + rng.choice(vowels) + rng.choice(consonants + "  ").strip()
                        for _ in range(1000)})
    words = list(KEYWORDS)
    while len(words) < 8000:
        parts = [rng.choice(syllables) for _ in range(rng.randint(1, 4))]
        if rng.random() < 0.5:
            words.append(parts[0] + "".join(p.capitalize() for p in parts[1:]))
        else:
            words.append("_".join(parts))
    rng.shuffle(words)
    # Zipf-like frequencies, as in real code: a few names are everywhere, most are rare.
    cumulative, total = [], 0.0
    for rank in range(len(words)):
        total += 1.0 / (rank + 1)
        cumulative.append(total)
    return words, cumulative


def statement(rng, vocab):
    words, cumulative = vocab
    t = rng.choices(words, cum_weights=cumulative, k=rng.randint(1, 6))
    form = rng.random()
    if form < 0.35:
        return f"{t[0]} = {t[-1]}({', '.join(t[1:-1])});"
    if form < 0.55:
        return f"if ({t[0]} == {t[-1]}) {{"
    if form < 0.65:
        return "}"
    if form < 0.75:
        return f"return {t[0]};"
    if form < 0.85:
        return "// " + " ".join(t)
    return f"{t[0]}->{t[-1]}({', '.join(t[1:-1])});"


def text_bytes(rng, vocab, size):
    """About `size` bytes of indented, line-structured code-like text."""
    lines, length, depth = [], 0, 0
    while length < size:
        if lines and rng.random() < 0.08:  # code repeats itself nearby
            line = rng.choice(lines[-40:])
        else:
            code = statement(rng, vocab)
            if code == "}":
                depth = max(depth - 1, 0)
            line = "    " * depth + code
            if code.endswith("{"):
                depth = min(depth + 1, 5)
        lines.append(line)
        length += len(line) + 1
    data = ("\n".join(lines) + "\n").encode()
    return data[:size]


def folder_tree(rng, count):
    folders = list(TOP_FOLDERS)
    while len(folders) < count:
        parent = rng.choice(folders)
        if parent.count("/") >= 5:
            continue
        name = "_".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 2)))
        folders.append(parent + "/" + name)
    return sorted(set(folders))


def set_time(path, rng):
    stamp = BASE_TIME + rng.randint(0, 365 * 86400)
    os.utime(path, (stamp, stamp))


def make_project(root, nfiles):
    rng = random.Random(20240101)
    vocab = make_vocabulary(rng)
    folders = folder_tree(rng, max(8, nfiles // 16))
    names = set()
    files = []
    while len(files) < nfiles:
        folder = rng.choice(folders)
        stem = "_".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 3)))
        name = f"{folder}/{stem}{rng.choices(EXTENSIONS, weights=EXT_WEIGHTS)[0]}"
        if name in names:
            continue
        names.add(name)
        if rng.random() < 0.005:
            size = 0
        else:
            size = min(int(rng.lognormvariate(7.8, 1.2)), 400_000)
        files.append((name, size))
    for name, size in files:
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(text_bytes(rng, vocab, size))
        set_time(path, rng)
    # A few binaries: incompressible noise and low-entropy "images".
    os.makedirs(os.path.join(root, "resources/bin"), exist_ok=True)
    for i, mib in enumerate([4, 2, 1]):
        path = os.path.join(root, f"resources/bin/blob{i}.dat")
        with open(path, "wb") as out:
            out.write(rng.randbytes(mib << 20))
        set_time(path, rng)
    for i, kib in enumerate([1536, 768, 256]):
        path = os.path.join(root, f"resources/bin/picture{i}.bmp")
        palette = rng.randbytes(16)
        with open(path, "wb") as out:
            out.write(bytes(rng.choices(palette, k=kib << 10)))
        set_time(path, rng)
    for folder in folders:  # skipped folders stay empty; the tools store files only
        path = os.path.join(root, folder)
        if os.path.isdir(path) and not os.listdir(path):
            os.rmdir(path)


def make_bigfile(path, mib):
    rng = random.Random(1024)
    vocab = make_vocabulary(rng)
    block = text_bytes(rng, vocab, 1 << 20)
    # Rotating the block and stamping its number keeps every MiB different, while text far apart
    # (beyond zlib's 32 KiB window) cannot be matched anyway: it packs like ordinary source text.
    with open(path, "wb") as out:
        for i in range(mib):
            cut = (i * 104729) % len(block)
            stamp = f"/* block {i:08d} */\n".encode()
            piece = stamp + block[cut:] + block[:cut]
            out.write(piece[: 1 << 20])


def changed_files(tree):
    names = []
    for folder, _, files in os.walk(tree):
        for name in files:
            names.append(os.path.relpath(os.path.join(folder, name), tree))
    names.sort()
    return [name for i, name in enumerate(names) if i % 100 == 37]


def change(tree, save):
    marker = b"/* changed for the benchmark */\n"
    names = changed_files(tree)
    for name in names:
        path = os.path.join(tree, name)
        kept = os.path.join(save, name)
        os.makedirs(os.path.dirname(kept), exist_ok=True)
        shutil.copy2(path, kept)
        with open(path, "rb") as f:
            data = f.read()
        # A line inserted in the middle: the file stays as packable as before and grows a little.
        cut = data.find(b"\n", len(data) // 2)
        cut = len(data) // 2 if cut < 0 else cut + 1
        with open(path, "wb") as f:
            f.write(data[:cut] + marker + data[cut:])
    print(len(names))


def revert(tree, save):
    for folder, _, files in os.walk(save):
        for name in files:
            kept = os.path.join(folder, name)
            shutil.copy2(kept, os.path.join(tree, os.path.relpath(kept, save)))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    command, first, second = sys.argv[1:]
    if command == "project":
        make_project(first, int(second))
    elif command == "bigfile":
        make_bigfile(first, int(second))
    elif command == "change":
        change(first, second)
    elif command == "revert":
        revert(first, second)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
