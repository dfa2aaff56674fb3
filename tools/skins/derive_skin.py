#!/usr/bin/env python3
"""Derives a worm skin from the mint skin: new colours, and a new shape at each place of a mint chip.

    tools/skins/derive_skin.py NAME     (run from the repository root; NAME is one of SKINS below)

The mint skin's chips sit clear of the cell edges in every piece (straight, corner, head, tail,
growth pops, preview), so any small shape drawn at their centres keeps the joints seamless. The
outline, the face, the creases, the belly pills and the glints stay as they are.
"""
import math
import pathlib
import re
import sys

MINT = {  # mint colour -> role
    "#7EDDB0": "body", "#3FB583": "rim", "#D8F8E8": "belly",
    "#4FC190": "body_dark", "#2A9468": "rim_dark", "#A9EDCB": "belly_dark",
}
CHIP = "#6B4A3A"


def star(x, y, r, fill):
    points = []
    for k in range(10):
        radius = r * (2.2 if k % 2 == 0 else 0.95)
        a = math.radians(-90 + 36 * k)
        points.append(f"{x + radius * math.cos(a):.1f},{y + radius * math.sin(a):.1f}")
    return f'<polygon points="{" ".join(points)}" fill="{fill}" stroke-linejoin="round"/>'


def ring(x, y, r, fill):
    return f'<circle cx="{x:g}" cy="{y:g}" r="{r * 1.45:.1f}" fill="none" stroke="{fill}" stroke-width="3.2"/>'


def diamond(x, y, r, fill):
    d = r * 1.9
    return (f'<polygon points="{x:.1f},{y - d:.1f} {x + d * 0.7:.1f},{y:.1f} {x:.1f},{y + d:.1f} '
            f'{x - d * 0.7:.1f},{y:.1f}" fill="{fill}"/>')


def flake(x, y, r, fill):
    d = r * 1.8
    return (f'<path d="M{x - d:.1f} {y:.1f}H{x + d:.1f}M{x:.1f} {y - d:.1f}V{y + d:.1f}" fill="none" '
            f'stroke="{fill}" stroke-width="3" stroke-linecap="round"/>'
            f'<path d="M{x - d * 0.6:.1f} {y - d * 0.6:.1f}L{x + d * 0.6:.1f} {y + d * 0.6:.1f}'
            f'M{x - d * 0.6:.1f} {y + d * 0.6:.1f}L{x + d * 0.6:.1f} {y - d * 0.6:.1f}" fill="none" '
            f'stroke="{fill}" stroke-width="2.2" stroke-linecap="round"/>')


SKINS = {
    "galaxy": dict(
        look="Galaxy skin: night blue with yellow stars.", shape=star, mark="#FFE066",
        body="#4A55C8", rim="#2F3897", belly="#D6DAFF", body_dark="#3A43A8", rim_dark="#232A78",
        belly_dark="#B5BCF5"),
    "leopard": dict(
        look="Leopard skin: golden with brown rings.", shape=ring, mark="#5A3A22",
        body="#F4C15D", rim="#C88A2A", belly="#FFF3D6", body_dark="#DDA43E", rim_dark="#A86F1C",
        belly_dark="#FBE0A6"),
    "harlequin": dict(
        look="Harlequin skin: violet with teal diamonds.", shape=diamond, mark="#2FC4BC",
        body="#B07CE8", rim="#7E4CC2", belly="#F2E6FF", body_dark="#9159D1", rim_dark="#6437A3",
        belly_dark="#DCC6FA"),
    "frost": dict(
        look="Frost skin: ice blue with snowflakes.", shape=flake, mark="#2F78B0",
        body="#BDE7FA", rim="#6FB6DD", belly="#FFFFFF", body_dark="#98D2EF", rim_dark="#4F9BC8",
        belly_dark="#E6F6FF"),
}


def derive(name):
    skin = SKINS[name]
    src = pathlib.Path("assets/skins/mint")
    dst = pathlib.Path("assets/skins") / name
    dst.mkdir(exist_ok=True)
    chip = re.compile(r'<circle cx="([-\d.]+)" cy="([-\d.]+)" r="([\d.]+)" fill="' + CHIP + '"/>')
    for path in sorted(src.iterdir()):
        text = path.read_text()
        if path.suffix == ".svg":
            text = text.replace("Mint skin: mint green with chocolate chips.", skin["look"])
            text = text.replace("mint skin", name + " skin").replace("mint pattern", name + " pattern")
            text = chip.sub(lambda m: skin["shape"](float(m[1]), float(m[2]), float(m[3]), skin["mark"]), text)
            for colour, role in MINT.items():
                text = text.replace(colour, skin[role])
        else:
            text = text.replace("skins/mint/", f"skins/{name}/")
        (dst / path.name).write_text(text)


if __name__ == "__main__":
    for n in sys.argv[1:]:
        derive(n)
