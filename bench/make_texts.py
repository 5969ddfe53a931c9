#!/usr/bin/env python3
"""Writes source-like text files for the comparison benchmark.

  make_texts.py similar LINES OUT1 OUT2   two versions of one file: about 1% of lines changed
                                          (replaced, inserted, deleted) and a few blocks moved
  make_texts.py unrelated LINES OUT1 OUT2 two files of the same style sharing only boilerplate
  make_texts.py pattern LINES OUT1 OUT2   a two-line pattern repeated LINES / 2 times, and the same
                                          with one line inserted in the middle
  make_texts.py identical LINES OUT1 OUT2 LINES identical lines, and one line fewer
  make_texts.py reversed LINES OUT1 OUT2  a file of the first kind against itself reversed
"""
import random
import sys

BOILERPLATE = ["", "}", "    }", "        }", "{", "    {", "        break;", "    return 0;", "        return;",
               "    else", "#endif", "    /* ... */", "        continue;", "    default:", "};"]
WORDS = ["count", "index", "buffer", "name", "value", "result", "item", "size", "offset", "node", "list", "text",
         "file", "point", "block", "entry", "total", "state", "flags", "data"]


def line(rng):
    if rng.random() < 0.25:
        return rng.choice(BOILERPLATE)
    indent = " " * (4 * rng.randint(1, 3))
    a, b, c = rng.choice(WORDS), rng.choice(WORDS), rng.choice(WORDS)
    forms = [f"{indent}{a}_{rng.randint(0, 99999)} = {b}({c}, {rng.randint(0, 9999)});",
             f"{indent}if ({a} > {b}_{rng.randint(0, 99999)})",
             f"{indent}for (int i = 0; i < {a}.{b}_{rng.randint(0, 9999)}(); ++i)",
             f"{indent}// {a} {b} {c} {rng.randint(0, 99999)}",
             f"{indent}{a}->{b}({c}_{rng.randint(0, 99999)});"]
    return rng.choice(forms)


def text(rng, n):
    return [line(rng) for _ in range(n)]


def similar(rng, n):
    first = text(rng, n)
    second = list(first)
    for _ in range(n // 100):
        at = rng.randrange(len(second))
        kind = rng.random()
        if kind < 0.5:
            second[at] = line(rng)
        elif kind < 0.75:
            second.insert(at, line(rng))
        else:
            del second[at]
    for _ in range(5):
        size = rng.randint(100, 1000)
        start = rng.randrange(len(second) - size)
        piece = second[start:start + size]
        del second[start:start + size]
        to = rng.randrange(len(second))
        second[to:to] = piece
    return first, second


def main():
    kind, n, out1, out2 = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    rng = random.Random(2005)
    if kind == "similar":
        first, second = similar(rng, n)
    elif kind == "pattern":
        first = ["begin", "end"] * (n // 2)
        second = first[:n // 2] + ["inserted"] + first[n // 2:]
    elif kind == "identical":
        first, second = ["same line"] * n, ["same line"] * (n - 1)
    elif kind == "reversed":
        first = text(rng, n)
        second = first[::-1]
    else:
        first, second = text(rng, n), text(random.Random(1899), n)
    for path, lines in ((out1, first), (out2, second)):
        with open(path, "w", newline="\n") as f:
            f.write("\n".join(lines) + "\n")


main()
