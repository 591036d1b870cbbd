#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# colour-modes.sh PALIMAR_CLI PICTURE OUTPUT.jpg|OUTPUT.png
#
# Draws the README's comparison of the two colour modes: PICTURE converted in the exact
# mode and in the panel mode, both previews painted with the measured inks (what a real
# panel shows), scaled to half size side by side (the scaling blends the dots much as
# the eye does from a metre away). Needs python3 with PIL (Debian: python3-pil).
set -eu
[ $# -eq 3 ] || { sed -n '3,8p' "$0"; exit 2; }
cli=$1 picture=$2 output=$3
PY=${PY:-/usr/bin/python3}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
"$cli" convert "$picture" -o "$work/exact.bin" --palette measured --preview "$work/exact.png"
"$cli" convert "$picture" -o "$work/panel.bin" --colour panel --palette measured --preview "$work/panel.png"
"$PY" - "$work/exact.png" "$work/panel.png" "$output" <<'PYTHON'
import sys
from PIL import Image, ImageDraw

exact, panel, output = sys.argv[1:4]
halves = [Image.open(p).convert("RGB") for p in (exact, panel)]
width, height = halves[0].size[0] // 2, halves[0].size[1] // 2
# The frames are upright (portrait); turned back they show the picture as it was taken.
halves = [h.resize((width, height), Image.LANCZOS).transpose(Image.Transpose.ROTATE_90) for h in halves]
gap = 16
sheet = Image.new("RGB", (2 * height + gap, width + 36), (255, 255, 255))
draw = ImageDraw.Draw(sheet)
for i, (half, label) in enumerate(zip(halves, ("--colour exact", "--colour panel"))):
    sheet.paste(half, (i * (height + gap), 36))
    draw.text((i * (height + gap) + 8, 10), label + "  (measured inks)", fill=(0, 0, 0))
sheet.save(output, quality=88) if output.lower().endswith((".jpg", ".jpeg")) else sheet.save(output, optimize=True)
PYTHON
