#!/usr/bin/env python3
"""Generates a game folder of many small addon files for the scan benchmark.

    make_small_tree.py TREE FILES

TREE/game holds arma2.exe and FILES files of 1 to 20 KiB spread over mod folders: .pbo files each
with a .bisign beside it, and a keys folder of .bikey files, as mod collections hold them.
A tree already made with the same settings is kept as it is.
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from game_tree import KIB, mark_made, new_game_folder  # noqa: E402


def main():
    tree, files = sys.argv[1], int(sys.argv[2])
    game = new_game_folder(tree)
    if game is None:
        return
    rng = random.Random(1)
    block = rng.randbytes(20 * KIB)
    made, i = 0, 0
    while made < files:
        addons = os.path.join(game, "@mod%02d" % (i % 24), "addons")
        os.makedirs(addons, exist_ok=True)
        names = [os.path.join(addons, "addon_%05d.pbo" % i)]
        names.append(names[0] + ".mod.bisign")
        if i % 24 == 0:
            names.append(os.path.join(game, "keys", "mod%04d.bikey" % (i // 24)))
        for name in names[: files - made]:
            with open(name, "wb") as f:
                # A distinct first block per file, so no two files share a key.
                f.write(made.to_bytes(8, "little"))
                f.write(block[: rng.randrange(KIB, 20 * KIB) - 8])
            made += 1
        i += 1
    mark_made(tree)


if __name__ == "__main__":
    main()
