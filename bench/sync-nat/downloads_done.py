"""Copies standard input to the file named first and writes to the file named second the
seconds from start to the last "Transfert Complete" line: when a sync's downloads ended."""
import sys
import time

start = time.monotonic()
done = 0.0
with open(sys.argv[1], "w") as log:
    for line in sys.stdin:
        log.write(line)
        if line.startswith("Transfert Complete : "):
            done = time.monotonic() - start
with open(sys.argv[2], "w") as out:
    out.write(f"{done:.3f}\n")
