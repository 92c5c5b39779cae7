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

KIB = 1024
MIB = 1024 * KIB
BLOCK = 4 * MIB
RUN = 64 * KIB


def sizes(total, largest):
    out, made = [], 0
    while made < total:
        size = largest
        while size >= 4 * KIB and made < total:
            for _ in range(1 if size > MIB else 4):
                out.append(size)
                made += size
            size //= 2
    return out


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
    stamp = os.path.join(tree, "made")
    if os.path.exists(stamp):
        return
    game = os.path.join(tree, "game")
    os.makedirs(os.path.join(game, "keys"), exist_ok=True)
    open(os.path.join(game, "arma2.exe"), "wb").close()
    rng = random.Random(1)
    text, noise = text_block(rng), rng.randbytes(BLOCK)
    for i, size in enumerate(sizes(total_mib * MIB, max_mib * MIB)):
        addons = os.path.join(game, "@mod%02d" % (i % 24), "addons")
        os.makedirs(addons, exist_ok=True)
        pbo = os.path.join(addons, "addon_%05d.pbo" % i)
        write(pbo, size, text, noise, i)
        write(pbo + ".mod.bisign", 512, text, noise, i + 1_000_000)
        if i % 24 == 0:
            write(os.path.join(game, "keys", "mod%04d.bikey" % (i // 24)), 256, text, noise, i + 2_000_000)
    open(stamp, "w").close()


if __name__ == "__main__":
    main()
