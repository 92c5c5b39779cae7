"""What the benchmarks' generated game folders share: TREE/game with arma2.exe at the top, mod
folders of .pbo files each with a small .bisign beside it, and a keys folder of .bikey files.
A tree is made once; a later run finds its "made" stamp and keeps it as it is."""
import os

KIB = 1024
MIB = 1024 * KIB
BLOCK = 4 * MIB


def sizes(total, largest):
    """File sizes from `largest` down to 4 KiB, halving, round after round until `total`."""
    out, made = [], 0
    while made < total:
        size = largest
        while size >= 4 * KIB and made < total:
            for _ in range(1 if size > MIB else 4):
                out.append(size)
                made += size
            size //= 2
    return out


def new_game_folder(tree):
    """TREE/game with arma2.exe and an empty keys folder; None when the tree was made before."""
    if os.path.exists(os.path.join(tree, "made")):
        return None
    game = os.path.join(tree, "game")
    os.makedirs(os.path.join(game, "keys"), exist_ok=True)
    open(os.path.join(game, "arma2.exe"), "wb").close()
    return game


def mark_made(tree):
    open(os.path.join(tree, "made"), "w").close()


def lay_out(game, pbo_sizes, write):
    """A .pbo of each size over 24 mod folders, a .bisign beside each and a .bikey for every 24th;
    write(path, size, salt) makes one file, the salt telling it from every other."""
    for i, size in enumerate(pbo_sizes):
        addons = os.path.join(game, "@mod%02d" % (i % 24), "addons")
        os.makedirs(addons, exist_ok=True)
        pbo = os.path.join(addons, "addon_%05d.pbo" % i)
        write(pbo, size, i)
        write(pbo + ".mod.bisign", 512, i + 1_000_000)
        if i % 24 == 0:
            write(os.path.join(game, "keys", "mod%04d.bikey" % (i // 24)), 256, i + 2_000_000)
