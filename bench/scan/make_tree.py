#!/usr/bin/env python3
"""Generates a game folder of addon-like files for the scan benchmark.

    make_tree.py TREE TOTAL_MIB MAX_MIB

TREE/game holds arma2.exe and mod folders with .pbo files from 4 KiB up to MAX_MIB, each with a
small .bisign beside it, and a keys folder of .bikey files, about TOTAL_MIB in all. Sizes halve
from the largest down, round after round, so a tree with a small maximum has many more files.
A tree already made with the same settings is kept as it is.
"""
import os
import random
import sys

KIB = 1024
MIB = 1024 * KIB
BLOCK = 4 * MIB


def sizes(total, largest):
    smallest = 4 * KIB
    out, made = [], 0
    while made < total:
        size = largest
        while size >= smallest and made < total:
            for _ in range(1 if size > MIB else 4):
                out.append(size)
                made += size
            size //= 2
    return out


def write(path, size, block, salt):
    with open(path, "wb") as f:
        # A distinct first block per file, so no two files share a key.
        f.write(salt.to_bytes(8, "little"))
        left = size - 8
        while left > 0:
            n = min(left, len(block))
            f.write(block[:n])
            left -= n


def main():
    tree, total_mib, max_mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    stamp = os.path.join(tree, "made")
    if os.path.exists(stamp):
        return
    game = os.path.join(tree, "game")
    os.makedirs(os.path.join(game, "keys"), exist_ok=True)
    open(os.path.join(game, "arma2.exe"), "wb").close()
    block = random.Random(1).randbytes(BLOCK)
    for i, size in enumerate(sizes(total_mib * MIB, max_mib * MIB)):
        addons = os.path.join(game, "@mod%02d" % (i % 24), "addons")
        os.makedirs(addons, exist_ok=True)
        pbo = os.path.join(addons, "addon_%05d.pbo" % i)
        write(pbo, size, block, i)
        write(pbo + ".mod.bisign", 512, block, i + 1_000_000)
        if i % 24 == 0:
            write(os.path.join(game, "keys", "mod%04d.bikey" % (i // 24)), 256, block, i + 2_000_000)
    open(stamp, "w").close()


if __name__ == "__main__":
    main()
