#!/usr/bin/env python3
"""Writes instances.dot: who reaches which manager through its static instance field.

Every `X::instance` (and `ManagerAds::ins`) in the game's and the app's sources is one lookup; it
is counted for the class whose method holds it (code outside a method counts for the file's
class). Run from the repository's root, then draw it:

    python3 docs/architecture/instances.py && dot -Tpng -Gdpi=90 -Gnewrank=true docs/architecture/instances.dot -o docs/architecture/instances.png

With a path it writes there instead: the test command writes a fresh one and compares it with the
committed file (Docs.InstancesMatchTheCode).
"""
import collections
import os
import re
import sys

FOLDERS = {
    "board": "board: the worm's rules",
    "levels": "levels: board builder, profile, undo",
    "screens": "screens",
    "shop": "shop",
    "services": "services: ads, promotion",
    "app": "app: layouts, views, runner, editor",
}
MANAGERS = {"MapManager", "WormManager", "UiManager", "AudioManager", "ShopManager", "EventAniMoney", "ManagerAds",
            "LoadCrossPromo", "LoadCrossPromOffline", "LevelEditor", "MyLevels"}


def file_class(path):
    base = os.path.splitext(os.path.basename(path))[0]
    if "/layout/" in path:
        return "layout/" + base  # a screen's layout: its controls' callbacks
    return "".join(part.capitalize() for part in base.split("_"))


edges = collections.Counter()
home = {}
for folder in FOLDERS:
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if not name.endswith(".cpp"):
                continue
            path = os.path.join(root, name)
            current = file_class(path)
            for line in open(path, encoding="utf-8"):
                m = re.match(r"^[\w:<>&*\s]*?\b(\w+)::~?\w+\(", line)
                if m and not line[0].isspace() and "/layout/" not in path:
                    current = m.group(1)
                home.setdefault(current, folder)
                for target, _ in re.findall(r"\b(\w+)::(instance|ins)\b", line):
                    if target != current:
                        edges[(current, target)] += 1

nodes = {n for e in edges for n in e}
with open(sys.argv[1] if len(sys.argv) > 1 else "docs/architecture/instances.dot", "w", encoding="utf-8") as out:
    out.write("// Written by instances.py: the static-instance lookups between the game's components.\n")
    out.write("digraph instances {\n  rankdir=LR; nodesep=0.3; ranksep=1.2; splines=true;\n")
    out.write('  node [shape=box, style="rounded,filled", fillcolor="#FFF6E5", color="#2B2340", fontname="Helvetica"];\n')
    out.write('  edge [color="#6C7A89", fontname="Helvetica", fontsize=10];\n')
    for folder, label in FOLDERS.items():
        members = sorted(n for n in nodes if home.get(n, "app") == folder)
        if not members:
            continue
        out.write(f'  subgraph "cluster_{folder}" {{ label="{label}"; color="#B39DFF"; fontname="Helvetica";\n')
        for n in members:
            style = ', fillcolor="#F6B93B", penwidth=2' if n in MANAGERS else ""
            out.write(f'    "{n}" [label="{n}"{style}];\n')
        out.write("  }\n")
    for (a, b), n in sorted(edges.items()):
        out.write(f'  "{a}" -> "{b}" [label="{n}", penwidth={1 + min(n, 20) / 6:.2f}];\n')
    out.write("}\n")
print(f"{sum(edges.values())} lookups, {len(edges)} edges")
