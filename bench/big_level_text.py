#!/usr/bin/env python3
"""Writes a level text of the 64 MiB data-file limit, less 1 KiB: one playable record whose hint
list is padded to the size (about 2.9 million steps), the record bench/level_text_bench reads.

    python3 bench/big_level_text.py build/big.json
"""
import sys

HEAD = ('[{"id":1,"width":5,"height":3,"bricks":[{"x":0,"y":0,"id":1},{"x":1,"y":0,"id":1},'
        '{"x":0,"y":1,"id":6},{"x":1,"y":1,"id":5},{"x":3,"y":1,"id":8}],"hints":[')
STEP = '{"x":2,"y":1,"d":3},'
TAIL = '{"x":3,"y":1,"d":3}]}]'

size = (64 << 20) - 1024
steps = (size - len(HEAD) - len(TAIL)) // len(STEP)
with open(sys.argv[1], 'w') as out:
    out.write(HEAD + STEP * steps + TAIL)
