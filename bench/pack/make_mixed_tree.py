#!/usr/bin/env python3
"""Generates a game folder of addon-like files whose content packs the way addons do: runs of
text-like data (configs, scripts, models) that Deflate shrinks well, between runs of already
packed data (textures, sounds) that it cannot shrink.

    make_mixed_tree.py TREE TOTAL_MIB MAX_MIB

Same layout as the scan benchmark's tree: TREE/game holds arma2.exe, mod folders with .pbo files
from 4 KiB up to MAX_MIB (sizes halve from the largest down, round after round) each with a small
.bisign beside it, and a keys folder of .bikey files. A tree already made is kept as it is.
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from game_tree import BLOCK, KIB, MIB, lay_out, mark_made, new_game_folder, sizes  # noqa: E402

RUN = 64 * KIB


def text_block(rng):
    words = [
        "class", "CfgPatches", "CfgVehicles", "units[]", "weapons[]", "requiredVersion", "model",
        "displayName", "scope", "armor", "side", "faction", "vehicleClass", "hiddenSelections",
        "\\ca\\data\\", ".p3d", ".paa", "{", "};", "=", "1.05;", "\"", "0.5;", "2;", "public",
    ]
    parts, size = [], 0
    while size < BLOCK:
        w = rng.choice(words) + (" " if rng.random() < 0.8 else "\n")
        parts.append(w)
        size += len(w)
    return "".join(parts).encode()[:BLOCK]


def write(path, size, text, noise, salt):
    rng = random.Random(salt)
    with open(path, "wb") as f:
        f.write(salt.to_bytes(8, "little"))
        left = size - 8
        while left > 0:
            n = min(left, RUN)
            source = text if rng.random() < 0.55 else noise
            at = rng.randrange(0, BLOCK - n + 1)
            f.write(source[at:at + n])
            left -= n


def main():
    tree, total_mib, max_mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    game = new_game_folder(tree)
    if game is None:
        return
    rng = random.Random(1)
    text, noise = text_block(rng), rng.randbytes(BLOCK)
    lay_out(game, sizes(total_mib * MIB, max_mib * MIB),
            lambda path, size, salt: write(path, size, text, noise, salt))
    mark_made(tree)


if __name__ == "__main__":
    main()
