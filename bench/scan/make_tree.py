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

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from game_tree import BLOCK, MIB, lay_out, mark_made, new_game_folder, sizes  # noqa: E402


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
    game = new_game_folder(tree)
    if game is None:
        return
    block = random.Random(1).randbytes(BLOCK)
    lay_out(game, sizes(total_mib * MIB, max_mib * MIB), lambda path, size, salt: write(path, size, block, salt))
    mark_made(tree)


if __name__ == "__main__":
    main()
