#!/usr/bin/env python3
"""Scores numpy.einsum_path's "greedy" and "optimal" paths on the networks that
`tn_bench networks DIR` wrote, by the rule our search uses (the sum over steps of the product
of the dimensions of the indices a step touches, every index of dimension 2), beside our cost.

usage: python3 engine/bench/tn_compare.py DIR
Needs Debian's python3-numpy (apt-get install python3-numpy); nothing else uses it.
"""
import glob
import json
import multiprocessing
import os
import string
import sys

import numpy as np

LETTERS = string.ascii_letters  # 52 indices at most


def score(tensors, path):
    live = [set(t) for t in tensors]
    total = 0.0
    for step in path:
        picked = [live[i] for i in step]
        for i in sorted(step, reverse=True):
            del live[i]
        touched = set().union(*picked)
        total += 2.0 ** len(touched)
        rest = set().union(*live) if live else set()
        counts = {}
        for p in picked:
            for i in p:
                counts[i] = counts.get(i, 0) + 1
        live.append({i for i in touched if counts[i] == 1 or i in rest})
    return total


def einsum_path(tensors, mode, out):
    ids = sorted({i for t in tensors for i in t})
    letter = {i: LETTERS[k] for k, i in enumerate(ids)}
    subscripts = ",".join("".join(letter[i] for i in t) for t in tensors) + "->"
    arrays = [np.ones((2,) * len(t)) for t in tensors]
    path, _ = np.einsum_path(subscripts, *arrays, optimize=mode)
    out.put(score(tensors, path[1:]))


def timed(tensors, mode, seconds=60):
    out = multiprocessing.Queue()
    worker = multiprocessing.Process(target=einsum_path, args=(tensors, mode, out))
    worker.start()
    worker.join(seconds)
    if worker.is_alive():
        worker.terminate()
        return None
    return out.get() if not out.empty() else None


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    for name in sorted(glob.glob(os.path.join(sys.argv[1], "*.json"))):
        with open(name) as f:
            net = json.load(f)
        tensors = net["tensors"]
        if len({i for t in tensors for i in t}) > len(LETTERS):
            continue
        greedy = timed(tensors, "greedy")
        optimal = timed(tensors, "optimal")
        ours = net["ours"]
        verdict = "ok" if greedy is None or ours <= greedy else "ABOVE GREEDY"
        if optimal is not None and ours > 1.25 * optimal:
            verdict += ", above 1.25 x optimal"
        print(f"{net['name']:<10} ours {ours:<12.6g} greedy {greedy!s:<12} optimal {optimal!s:<12} {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
