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

KIB = 1024


def main():
    tree, files = sys.argv[1], int(sys.argv[2])
    stamp = os.path.join(tree, "made")
    if os.path.exists(stamp):
        return
    game = os.path.join(tree, "game")
    os.makedirs(os.path.join(game, "keys"), exist_ok=True)
    open(os.path.join(game, "arma2.exe"), "wb").close()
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
    open(stamp, "w").close()


if __name__ == "__main__":
    main()
