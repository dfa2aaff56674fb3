#!/usr/bin/env python3
"""Writes the up and down faces of every skin's head pictures.

The game turns the head a quarter to face up or down; turned, the side face would look along its
own cheek. Each head picture NAME.svg gets NAME_up.svg and NAME_down.svg: the same head, with the
face (everything after the "<!-- face -->" comment) turned the other way about a point chosen so
that, once the game turns the head, the face is upright, its eyes above its mouth, at the front
of the head.

    tools/skins/face_turns.py [SKIN-FOLDER...]     (default: every folder in assets/skins)
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
# SVG rotate(a cx cy) turns clockwise on screen; the game turns the head 90 (up) or 270 (down)
# degrees anticlockwise.
TURNS = {"up": "rotate(90 81 65)", "down": "rotate(-90 83 61)"}
MARK = "<!-- face -->"


def write_turns(head):
    text = head.read_text()
    if MARK not in text:
        return 0
    before, face = text.split(MARK, 1)
    face, close = face.rsplit("</svg>", 1)
    written = 0
    for name, turn in TURNS.items():
        out = head.with_name(f"{head.stem}_{name}.svg")
        note = f"<!-- {head.name}, its face turned for a head facing {name} (tools/skins/face_turns.py) -->\n  "
        body = f'{before}{note}{MARK}\n  <g transform="{turn}">{face}  </g>\n</svg>{close}'
        out.write_text(body)
        written += 1
    return written


def main(argv):
    folders = [pathlib.Path(a) for a in argv] or sorted(p for p in (ROOT / "assets/skins").iterdir() if p.is_dir())
    count = 0
    for folder in folders:
        for head in sorted(folder.glob("head_*.svg")):
            if re.search(r"_(up|down)\.svg$", head.name):
                continue
            count += write_turns(head)
    print(f"face_turns: {count} pictures written")


if __name__ == "__main__":
    main(sys.argv[1:])
