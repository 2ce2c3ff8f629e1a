#!/usr/bin/env python3
"""Draws the game's application icon and renders it in the hicolor theme's usual sizes.

The icon is a small board on a cream tile: a patch of one colour flooding from the top-left
corner over cells of the other board colours, the game's move in one picture. Cells are few
and large so that the 16-pixel icon still reads as a board.

usage: make_icons.py ICON_DIR APP_ID
  ICON_DIR/hicolor/<n>x<n>/apps/APP_ID.png   for n in SIZES
  ICON_DIR/hicolor/scalable/apps/APP_ID.svg
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pictures"))
from draw_pictures import BLUE, CREAM, ORANGE, RED, TEAL, YELLOW, rgb, rrect, shade  # noqa: E402

SIZES = [16, 24, 32, 48, 64, 128, 256, 512]
VIEW = 128

# Colours of a 4 x 4 board, row by row from the top; F is the flooding patch.
F = None
BOARD = [
    [F, F, F, BLUE],
    [F, F, YELLOW, RED],
    [F, ORANGE, BLUE, YELLOW],
    [RED, YELLOW, TEAL, ORANGE],
]
FLOOD = TEAL


def icon_svg():
    body = []
    # The tile: cream with a darker rim, so it shows on light and dark panels alike.
    body.append(rrect(6, 6, 116, 116, 24, rgb(shade(CREAM, 0.72))))
    body.append(rrect(9, 9, 110, 110, 21, rgb(CREAM)))
    pitch, cell, start, radius = 25, 22, 15.5, 5
    for row, colours in enumerate(BOARD):
        for col, colour in enumerate(colours):
            x, y = start + col * pitch, start + row * pitch
            body.append(rrect(x, y, cell, cell, radius, rgb(FLOOD if colour is F else colour)))
    # Bridges between flooded neighbours make the patch one region, as the board shows it.
    for row, colours in enumerate(BOARD):
        for col, colour in enumerate(colours):
            if colour is not F:
                continue
            x, y = start + col * pitch, start + row * pitch
            if col + 1 < 4 and BOARD[row][col + 1] is F:
                body.append('<rect x="%.2f" y="%.2f" width="%.2f" height="%.2f" fill="%s"/>'
                            % (x + cell - radius, y, pitch - cell + 2 * radius, cell, rgb(FLOOD)))
            if row + 1 < 4 and BOARD[row + 1][col] is F:
                body.append('<rect x="%.2f" y="%.2f" width="%.2f" height="%.2f" fill="%s"/>'
                            % (x, y + cell - radius, cell, pitch - cell + 2 * radius, rgb(FLOOD)))
            if (col + 1 < 4 and row + 1 < 4 and BOARD[row][col + 1] is F and BOARD[row + 1][col] is F
                    and BOARD[row + 1][col + 1] is F):
                body.append('<rect x="%.2f" y="%.2f" width="%.2f" height="%.2f" fill="%s"/>'
                            % (x + cell - radius, y + cell - radius, pitch - cell + 2 * radius,
                               pitch - cell + 2 * radius, rgb(FLOOD)))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
            % (VIEW, VIEW, VIEW, VIEW, "\n".join(body)))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    out, app_id = sys.argv[1], sys.argv[2]
    scalable = os.path.join(out, "hicolor", "scalable", "apps")
    os.makedirs(scalable, exist_ok=True)
    svg_file = os.path.join(scalable, app_id + ".svg")
    with open(svg_file, "w") as f:
        f.write(icon_svg())
    for n in SIZES:
        folder = os.path.join(out, "hicolor", "%dx%d" % (n, n), "apps")
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["rsvg-convert", "-w", str(n), "-h", str(n), "-o", os.path.join(folder, app_id + ".png"),
                        svg_file], check=True)


if __name__ == "__main__":
    main()
