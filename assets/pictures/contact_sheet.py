#!/usr/bin/env python3
"""Review sheet: every picture on the day and on the night background, with the tint the
game gives it (for example the accent colour on boxes, the text colour on the sound icon).

usage: contact_sheet.py PICTURE_DIR LANG_CODE OUT.png
"""
import os
import struct
import subprocess
import sys
import tempfile

DAY_BG, DAY_TEXT = (235, 235, 217), (81, 93, 106)
ACCENT = (242, 120, 75)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


# (picture, tint or None, scale); "text" means the theme's text colour.
ITEMS = [
    ("brisklet_logo.png", ACCENT, 0.5), ("logo.png", None, 0.5),
    ("cel_12.png", ACCENT, 1), ("small_button.png", ACCENT, 1), ("big_button.png", ACCENT, 1),
    ("color_white.png", (58, 83, 155), 1), ("btn_x.png", None, 1), ("btn_v.png", None, 1),
    ("btn_down.png", None, 1), ("btn_no.png", None, 1), ("btn_menu.png", None, 1),
    ("btn_pause.png", None, 1), ("sound_on.png", "text", 1), ("sound_off.png", "text", 1),
    ("btn_night.png", None, 1), ("btn_day.png", None, 1), ("connecting.png", None, 1),
    ("bar_bg.png", None, 1), ("bar_button.png", None, 1),
    ("btn_aid_on.png", None, 1), ("btn_aid_off.png", None, 1),
] + [("aid_symbol_%d.png" % i, None, 1) for i in range(6)] + [("avator_%02d.png" % i, None, 0.5) for i in range(1, 10)] + [
    ("help_%d.png" % i, None, 0.3) for i in range(1, 5)] + [("top.png", None, 0.5), ("down.png", None, 0.5)]


def main():
    pics, code, out = sys.argv[1:4]
    width, pad = 900, 12
    parts, defs = [], []
    y_total = 0
    for half, (bg, text) in enumerate(((DAY_BG, DAY_TEXT), (DAY_TEXT, DAY_BG))):
        x, y, row_h = pad, y_total + pad, 0
        placed = []
        for name, tint, scale in ITEMS:
            path = os.path.join(pics, code, name) if name == "logo.png" else os.path.join(pics, name)
            w, h = png_size(path)
            w, h = w * scale, h * scale
            if x + w > width - pad:
                x, y, row_h = pad, y + row_h + pad, 0
            t = text if tint == "text" else tint
            filt = ""
            if t:
                fid = "t%d_%d" % (half, len(defs))
                defs.append('<filter id="%s" color-interpolation-filters="sRGB"><feColorMatrix type="matrix" values="%f 0 0 0 0 0 %f 0 0 0 0 0 %f 0 0 0 0 0 1 0"/></filter>'
                            % (fid, t[0] / 255, t[1] / 255, t[2] / 255))
                filt = 'filter="url(#%s)"' % fid
            placed.append('<image href="file://%s" x="%.1f" y="%.1f" width="%.1f" height="%.1f" %s/>'
                          % (os.path.abspath(path), x, y, w, h, filt))
            if name == "small_button.png":
                placed.append('<image href="file://%s" x="%.1f" y="%.1f" width="24" height="24"/>'
                              % (os.path.abspath(os.path.join(pics, "btn_menu.png")), x + w / 2 - 12, y + h / 2 - 12))
            x += w + pad
            row_h = max(row_h, h)
        height = y + row_h + pad - y_total
        parts.append('<rect x="0" y="%d" width="%d" height="%d" fill="rgb%s"/>' % (y_total, width, height, str(bg)))
        parts += placed
        y_total += height
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"><defs>%s</defs>%s</svg>'
           % (width, y_total, "".join(defs), "".join(parts)))
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(svg)
    subprocess.run(["rsvg-convert", "-o", out, f.name], check=True)
    os.unlink(f.name)


if __name__ == "__main__":
    main()
