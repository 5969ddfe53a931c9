#!/usr/bin/env python3
"""Figures of bench/engine.sh.

  engine_table.py line JSON TITLE      one line: the median of every command of a hyperfine export,
                                       with its ratio to the first command
  engine_table.py table ROWS OUT.md    the closing table from a tab-separated row file; also written,
                                       after the lines of OUT.md's header file OUT.md.head, to OUT.md

Rows of ROWS:
  time  LABEL  JSON  OURS  REFERENCE  MAX_RATIO|-     medians of two commands of one export
  mem   LABEL  PEAK_KIB  SECONDS  LIMIT_MIB           peak memory of one run
"""
import json
import sys


def load(path):
    with open(path) as f:
        return json.load(f)["results"]


def medians(path):
    return {r["command"]: r["median"] for r in load(path)}


def seconds(value):
    return f"{value * 1000:.1f} ms" if value < 1 else f"{value:.2f} s"


def line(path, title):
    """Wall-clock medians; the CPU time (user + system, mean) in brackets tells how much a busy
    machine may have stretched them."""
    runs = load(path)
    first = runs[0]["median"]
    parts = []
    for i, run in enumerate(runs):
        text = f"{run['command']} {seconds(run['median'])} [cpu {seconds(run['user'] + run['system'])}]"
        if i:
            text += f" ({first / run['median']:.2f}x)"
        parts.append(text)
    print(f"  {title:34s} " + "   ".join(parts))


def time_row(label, path, ours, reference, max_ratio):
    runs = medians(path)
    ratio = runs[ours] / runs[reference]
    if max_ratio == "-":
        target, verdict = "-", "-"
    else:
        target = f"<= {float(max_ratio):.1f}x"
        verdict = "met" if ratio <= float(max_ratio) else "NOT met"
    return [label, seconds(runs[ours]), f"{seconds(runs[reference])} ({reference})", f"{ratio:.2f}x", target, verdict]


def mem_row(label, peak_kib, secs, limit_mib):
    peak = int(peak_kib) / 1024
    verdict = "met" if peak < float(limit_mib) else "NOT met"
    return [label, f"{peak:.1f} MiB peak ({float(secs):.1f} s)", "-", "-", f"< {limit_mib} MiB", verdict]


def table(rows_path, out_path):
    rows = []
    with open(rows_path) as f:
        for raw in f:
            fields = raw.rstrip("\n").split("\t")
            if fields[0] == "time":
                rows.append(time_row(*fields[1:]))
            elif fields[0] == "mem":
                rows.append(mem_row(*fields[1:]))
    head = ["benchmark", "vorkeep median", "reference median", "ratio", "target", "result"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    lines += ["| " + " | ".join(cell.replace("|", "\\|") for cell in row) + " |" for row in rows]
    text = "\n".join(lines) + "\n"
    print(text, end="")
    with open(out_path + ".head") as f:
        header = f.read()
    with open(out_path, "w") as f:
        f.write(header + "\n" + text)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "line":
        line(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "table":
        table(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
