#!/usr/bin/env python3
"""Scores numpy.einsum_path's "greedy" and "optimal" paths (without numpy's memory cap) on
the networks that `tn_bench networks DIR` wrote, by the rule our search uses (the sum over
pairwise steps of the product of the dimensions of the indices a step touches, every index of
dimension 2), beside our cost. "optimal" is given 60 s a network; "-" means it did not finish.

usage: python3 engine/bench/tn_compare.py DIR
Needs Debian's python3-numpy (apt-get install python3-numpy); nothing else uses it.
"""
import glob
import json
import multiprocessing
import multiprocessing.pool
import os
import string
import sys

import numpy as np

LETTERS = string.ascii_letters  # 52 indices at most


def score(tensors, path):
    """One rule for every path: a step over k tensors is k - 1 pairwise contractions from
    the left, each costing the product of the dimensions it touches; a pair's result keeps
    the indices that only one of the two carries (no index here is open)."""
    live = [set(t) for t in tensors]
    total = 0.0
    for step in path:
        picked = [live[i] for i in step]
        for i in sorted(step, reverse=True):
            del live[i]
        acc = picked[0]
        for other in picked[1:]:
            total += 2.0 ** len(acc | other)
            acc = acc ^ other
        live.append(acc)
    return total


def einsum_path(tensors, mode, out):
    ids = sorted({i for t in tensors for i in t})
    letter = {i: LETTERS[k] for k, i in enumerate(ids)}
    subscripts = ",".join("".join(letter[i] for i in t) for t in tensors) + "->"
    arrays = [np.ones((2,) * len(t)) for t in tensors]
    # Without a memory limit numpy caps intermediates at the largest input and then falls
    # back to one contraction of everything left, which is no order at all.
    path, _ = np.einsum_path(subscripts, *arrays, optimize=(mode, 2**62))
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


def compare(name):
    with open(name) as f:
        net = json.load(f)
    tensors = net["tensors"]
    if len({i for t in tensors for i in t}) > len(LETTERS):
        return None
    greedy = timed(tensors, "greedy")
    optimal = timed(tensors, "optimal")
    ours = net["ours"]
    verdict = "ok" if greedy is None or ours <= greedy else "ABOVE GREEDY"
    if optimal is not None and ours > 1.25 * optimal:
        verdict += ", above 1.25 x optimal"
    ratio = f"{ours / optimal:.3f}" if optimal else "-"
    shown = lambda x: "-" if x is None else f"{x:.6g}"
    return (f"{net['name']:<12} ours {ours:<10.6g} greedy {shown(greedy):<10} "
            f"optimal {shown(optimal):<10} ours/optimal {ratio:<6} {verdict}")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    names = sorted(glob.glob(os.path.join(sys.argv[1], "*.json")))
    # Each network's two searches run in their own processes; four networks at a time.
    with multiprocessing.pool.ThreadPool(4) as pool:
        for row in pool.map(compare, names):
            if row is not None:
                print(row, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
