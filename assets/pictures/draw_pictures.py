#!/usr/bin/env python3
"""Draws every picture of the game as SVG and renders it to PNG with rsvg-convert.

The pictures are flat shapes in the board palette. Pictures that the game tints (boxes,
buttons, icons on buttons, the maker's logo) are white on transparent so that a tint gives
exactly the tint colour. Lettering is drawn as outlines taken from the Noto Sans CJK font,
so the result does not depend on the fonts of the machine that renders it.

usage: draw_pictures.py OUT_DIR [SVG_DIR]
  OUT_DIR/<name>.png         language-neutral pictures (they go into Resources.zip)
  OUT_DIR/<CODE>/logo.png    the title art with its subtitle in EN, TC and JP
  SVG_DIR (optional)         keeps the generated SVG sources for inspection
"""
import math
import os
import random
import subprocess
import sys
import tempfile

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTCollection

FONT_BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
FONT_FACE = 3  # Noto Sans CJK TC; its Latin and kana are the same as the other faces'

RED = (192, 57, 43)
BLUE = (58, 83, 155)
YELLOW = (244, 208, 63)
BLACK = (0, 0, 0)
TEAL = (27, 163, 156)
ORANGE = (235, 149, 50)
BOARD = [RED, BLUE, YELLOW, BLACK, TEAL, ORANGE]  # colour numbers 0 to 5
ACCENT = (242, 120, 75)
CREAM = (235, 235, 217)
SLATE = (81, 93, 106)
WHITE = (255, 255, 255)
INK = (44, 48, 58)
PURPLE = (142, 68, 173)
PINK = (236, 112, 160)
BROWN = (150, 98, 64)


def rgb(c, a=None):
    if a is None:
        return "rgb(%d,%d,%d)" % c
    return "rgba(%d,%d,%d,%.3f)" % (c + (a,))


def shade(c, f):
    """Darker (f < 1) or lighter (f > 1, towards white) version of a colour."""
    if f <= 1:
        return tuple(int(round(v * f)) for v in c)
    t = f - 1
    return tuple(int(round(v + (255 - v) * t)) for v in c)


SHADOW_FILTER = """
<filter id="shadow" x="-30%" y="-30%" width="160%" height="160%">
  <feGaussianBlur in="SourceAlpha" stdDeviation="1.6"/>
  <feOffset dy="2" result="blur"/>
  <feComponentTransfer><feFuncA type="linear" slope="0.28"/></feComponentTransfer>
  <feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>
</filter>
<filter id="softshadow" x="-10%" y="-10%" width="120%" height="120%">
  <feGaussianBlur in="SourceAlpha" stdDeviation="2.5"/>
  <feOffset dy="2" result="blur"/>
  <feComponentTransfer><feFuncA type="linear" slope="0.22"/></feComponentTransfer>
  <feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>
</filter>
"""


class Svg:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = [SHADOW_FILTER]
        self.body = []

    def add(self, s):
        self.body.append(s)
        return self

    def text(self):
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
                '<defs>%s</defs>\n%s\n</svg>\n'
                % (self.w, self.h, self.w, self.h, "".join(self.defs), "\n".join(self.body)))


def rrect(x, y, w, h, r, fill, extra=""):
    return '<rect x="%.2f" y="%.2f" width="%.2f" height="%.2f" rx="%.2f" fill="%s" %s/>' % (
        x, y, w, h, r, fill, extra)


def circle(cx, cy, r, fill, extra=""):
    return '<circle cx="%.2f" cy="%.2f" r="%.2f" fill="%s" %s/>' % (cx, cy, r, fill, extra)


def ellipse(cx, cy, rx, ry, fill, extra=""):
    return '<ellipse cx="%.2f" cy="%.2f" rx="%.2f" ry="%.2f" fill="%s" %s/>' % (cx, cy, rx, ry, fill, extra)


def path(d, fill="none", stroke=None, width=0, extra=""):
    s = '<path d="%s" fill="%s"' % (d, fill)
    if stroke:
        s += ' stroke="%s" stroke-width="%.2f" stroke-linecap="round" stroke-linejoin="round"' % (stroke, width)
    return s + " %s/>" % extra


class Lettering:
    """Text as SVG outlines from the bold Noto Sans CJK face."""

    def __init__(self):
        self.font = TTCollection(FONT_BOLD).fonts[FONT_FACE]
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.upm = self.font["head"].unitsPerEm
        self.hmtx = self.font["hmtx"]

    def width(self, text, size):
        return sum(self.hmtx[self.cmap[ord(ch)]][0] for ch in text) * size / self.upm

    def outline(self, text, size, x, baseline, anchor="middle", letter_spacing=0.0):
        """Path data of text at font size `size`; x is the left, middle or right edge."""
        s = size / self.upm
        total = self.width(text, size) + letter_spacing * (len(text) - 1)
        if anchor == "middle":
            x -= total / 2
        elif anchor == "end":
            x -= total
        pen = SVGPathPen(self.glyphs)
        for ch in text:
            name = self.cmap[ord(ch)]
            self.glyphs[name].draw(TransformPen(pen, (s, 0, 0, -s, x, baseline)))
            x += self.hmtx[name][0] * s + letter_spacing
        return pen.getCommands()

    def cap_height(self, size):
        os2 = self.font["OS/2"]
        return getattr(os2, "sCapHeight", 0.733 * self.upm) * size / self.upm


# --- boxes -------------------------------------------------------------------------------

def box_with_lip(size, radius, lip):
    """A white rounded box with a grey lip along its bottom edge; a tint colours both, the
    lip a shade darker, so buttons look pressed out of the screen."""
    svg = Svg(size, size)
    svg.add(rrect(0, 0, size, size, radius, rgb((204, 204, 204))))
    # A thin rim of the lip's shade keeps a box visible on a background of its own tint.
    svg.add(rrect(1.5, 1.5, size - 3, size - lip - 1.5, radius - 1.5, rgb(WHITE)))
    return svg


def big_box():
    svg = Svg(120, 120)
    svg.add(rrect(6, 5, 108, 108, 28, rgb(WHITE), 'filter="url(#softshadow)"'))
    return svg


def plain_square():
    svg = Svg(64, 64)
    svg.add('<rect x="0" y="0" width="64" height="64" fill="#ffffff"/>')
    return svg


def bar(fill):
    svg = Svg(12, 36)
    svg.add(rrect(0, 0, 12, 36, 6, fill))
    return svg


# --- icons -------------------------------------------------------------------------------

def glyph_icon(size, d, width, shadow=True, fill="none"):
    svg = Svg(size, size)
    extra = 'filter="url(#shadow)"' if shadow else ""
    svg.add('<g %s>%s</g>' % (extra, path(d, fill=fill, stroke="#ffffff", width=width)))
    return svg


def icon_x():
    return glyph_icon(80, "M27,27 L53,53 M53,27 L27,53", 11)


def icon_v():
    return glyph_icon(80, "M22,42 L35,55 L58,28", 11)


def icon_down():
    return glyph_icon(80, "M22,32 L40,50 L58,32", 11)


def icon_no():
    svg = Svg(80, 80)
    svg.add('<g filter="url(#shadow)">%s%s</g>' % (
        circle(40, 40, 24, "none", 'stroke="#ffffff" stroke-width="8"'),
        path("M23,23 L57,57", stroke="#ffffff", width=8)))
    return svg


def icon_back():
    return glyph_icon(48, "M22,12 L10,24 L22,36 M11,24 L38,24", 6)


def icon_pause():
    svg = Svg(48, 48)
    svg.add('<g filter="url(#shadow)">%s%s</g>' % (
        rrect(12, 10, 9, 28, 3.5, "#ffffff"), rrect(27, 10, 9, 28, 3.5, "#ffffff")))
    return svg


def speaker():
    return path("M10,25 L20,25 L32,14 L32,50 L20,39 L10,39 Z", fill="#ffffff", stroke="#ffffff", width=4)


def icon_sound_on():
    svg = Svg(64, 64)
    svg.add(speaker())
    for r, w in ((10, 4.5), (18, 4.5)):
        a = math.radians(42)
        x0, y0 = 33 + r * math.cos(a), 32 - r * math.sin(a)
        x1, y1 = 33 + r * math.cos(a), 32 + r * math.sin(a)
        svg.add(path("M%.2f,%.2f A%d,%d 0 0 1 %.2f,%.2f" % (x0, y0, r, r, x1, y1), stroke="#ffffff", width=w))
    return svg


def icon_sound_off():
    svg = Svg(64, 64)
    svg.add(speaker())
    svg.add(path("M41,25 L55,39 M55,25 L41,39", stroke="#ffffff", width=5))
    return svg


def icon_night():
    """Shown by day: a moon on a night-blue disc (press for the night theme)."""
    svg = Svg(64, 64)
    svg.defs.append('<mask id="moon"><rect width="64" height="64" fill="#fff"/>'
                    '<circle cx="38" cy="25" r="12" fill="#000"/></mask>')
    svg.add(circle(32, 32, 28, rgb(BLUE), 'stroke="%s" stroke-width="2.5"' % rgb(shade(BLUE, 1.35))))
    svg.add(circle(29, 33, 14, rgb(YELLOW), 'mask="url(#moon)"'))
    for x, y, r in ((44, 40, 2.2), (41, 18, 1.6), (22, 17, 1.3), (47, 30, 1.2)):
        svg.add(circle(x, y, r, "#ffffff"))
    return svg


def icon_day():
    """Shown at night: a sun (press for the day theme)."""
    svg = Svg(64, 64)
    for k in range(8):
        a = k * math.pi / 4
        x0, y0 = 32 + 19 * math.cos(a), 32 + 19 * math.sin(a)
        x1, y1 = 32 + 27 * math.cos(a), 32 + 27 * math.sin(a)
        svg.add(path("M%.2f,%.2f L%.2f,%.2f" % (x0, y0, x1, y1), stroke=rgb(ORANGE), width=5))
    svg.add(circle(32, 32, 14, rgb(YELLOW), 'stroke="%s" stroke-width="2.5"' % rgb(ORANGE)))
    return svg


# --- colour-blind aid ---------------------------------------------------------------------

def star_points(cx, cy, outer, inner, points=5):
    pts = []
    for k in range(points * 2):
        r = outer if k % 2 == 0 else inner
        a = math.radians(-90 + k * 180 / points)
        pts.append("%.2f,%.2f" % (cx + r * math.cos(a), cy + r * math.sin(a)))
    return " ".join(pts)


def symbol_shape(colour, cx, cy, r, attrs):
    """The aid's shape of a colour number, about 2r across around (cx, cy). The six differ
    in outline (round, three, four and five points, a corner up, a notch), so they tell the
    colours apart without any colour."""
    if colour == 0:
        return circle(cx, cy, r * 0.92, "#ffffff", attrs)
    if colour == 1:
        h = r * 1.9
        top, base = cy - h * 0.58, cy + h * 0.42
        return '<polygon points="%.2f,%.2f %.2f,%.2f %.2f,%.2f" fill="#ffffff" %s/>' % (
            cx, top, cx + h * 0.577, base, cx - h * 0.577, base, attrs)
    if colour == 2:
        s = r * 1.6
        return rrect(cx - s / 2, cy - s / 2, s, s, r * 0.12, "#ffffff", attrs)
    if colour == 3:
        d = r * 1.12
        return '<polygon points="%.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f" fill="#ffffff" %s/>' % (
            cx, cy - d, cx + d * 0.8, cy, cx, cy + d, cx - d * 0.8, cy, attrs)
    if colour == 4:
        return '<polygon points="%s" fill="#ffffff" %s/>' % (star_points(cx, cy + r * 0.08, r * 1.12, r * 0.48), attrs)
    # a heart: two lobes and a point
    s = r / 16
    d = ("M{0:.2f},{1:.2f} C{2:.2f},{3:.2f} {4:.2f},{5:.2f} {6:.2f},{7:.2f} "
         "C{8:.2f},{9:.2f} {10:.2f},{11:.2f} {0:.2f},{12:.2f} "
         "C{13:.2f},{11:.2f} {14:.2f},{9:.2f} {15:.2f},{7:.2f} "
         "C{16:.2f},{5:.2f} {17:.2f},{3:.2f} {0:.2f},{1:.2f} Z").format(
        cx, cy - 7 * s, cx + 4 * s, cy - 17 * s, cx + 17 * s, cy - 15 * s, cx + 16 * s, cy - 3 * s,
        cx + 15 * s, cy + 6 * s, cx + 6 * s, cy + 11 * s, cy + 17 * s,
        cx - 6 * s, cx - 15 * s, cx - 16 * s, cx - 17 * s, cx - 4 * s)
    return path(d, fill="#ffffff", extra=attrs)


def symbol_attrs(width):
    # The dark ring is painted under the white, so the white keeps its full size: white
    # reads on the dark colours, the ring on yellow and on the light cells.
    return ('stroke="%s" stroke-width="%.2f" stroke-linejoin="round" paint-order="stroke"'
            % (rgb(INK), width))


def aid_symbol(colour):
    """Drawn untinted over a cell or colour button of that colour number."""
    svg = Svg(64, 64)
    svg.add(symbol_shape(colour, 32, 32, 17, symbol_attrs(6)))
    return svg


def aid_switch(on):
    """Four board colours as tiles, with their symbols when the aid is on and plain when
    it is off, as the board will look; not tinted."""
    svg = Svg(64, 64)
    for i, colour in enumerate((0, 1, 2, 4)):
        x, y = 5 + (i % 2) * 28, 5 + (i // 2) * 28
        svg.add(rrect(x, y, 26, 26, 5, rgb(BOARD[colour]), 'stroke="#ffffff" stroke-width="2"'))
        if on:
            svg.add(symbol_shape(colour, x + 13, y + 13, 7.5, symbol_attrs(3)))
    return svg


def spinner():
    """Eight dots growing clockwise, each ringed in white so it reads on any background;
    turned clockwise by the game, the big dot leads."""
    svg = Svg(72, 72)
    colours = [BLUE, TEAL, YELLOW, ORANGE, ACCENT, RED, BLUE, TEAL]
    for i in range(8):
        a = math.radians(-90 + i * 45)
        r = 3.0 + i * 0.75
        svg.add(circle(36 + 26 * math.cos(a), 36 + 26 * math.sin(a), r, rgb(colours[i]),
                       'stroke="#ffffff" stroke-width="1.8"'))
    return svg


# --- decorations -------------------------------------------------------------------------

def tile_band(w, h, depths, seed, from_top):
    """Rows of rounded board cells along one edge, thinning out towards the screen, as if
    the board's colours were flooding in from the edge."""
    rng = random.Random(seed)
    svg = Svg(w, h)
    pitch, cell, cut = 40, 34, 10
    colours = [RED, BLUE, YELLOW, TEAL, ORANGE, ACCENT]
    # Deeper rows shrink instead of fading, so the band reads on the day and the night
    # background alike.
    sizes = [34, 27, 20, 13]
    prev_row = [None] * len(depths)
    for row in range(max(depths)):
        current = []
        for col, depth in enumerate(depths):
            if row >= depth:
                current.append(None)
                continue
            # Neighbouring cells often share a colour, like patches on a real board.
            left = current[-1] if current else None
            above = prev_row[col]
            roll = rng.random()
            if left is not None and roll < 0.35:
                c = left
            elif above is not None and roll < 0.55:
                c = above
            else:
                c = rng.choice(colours)
            current.append(c)
            size = sizes[row]
            x = 3 + col * pitch + (cell - size) / 2
            y = -cut + row * pitch if from_top else h + cut - cell - row * pitch
            y += (cell - size) / 2
            svg.add(rrect(x, y, size, size, 8 * size / cell, rgb(c)))
        prev_row = current
    return svg


def top_band():
    # Shallow, so the corner buttons and the board's title stay clear of it.
    return tile_band(640, 70, [1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1], 11, True)


def down_band():
    return tile_band(640, 110, [2, 1, 2, 3, 2, 1, 2, 3, 3, 2, 1, 2, 3, 2, 1, 2], 23, False)


# --- logos -------------------------------------------------------------------------------

def maker_logo(font):
    """The maker's mark: a disc with a knocked-out spark, and the word "Brisklet"."""
    svg = Svg(440, 120)
    svg.defs.append('<mask id="spark"><rect width="440" height="120" fill="#fff"/>'
                    '<path d="M68,18 L38,66 L58,66 L50,102 L84,50 L63,50 Z" fill="#000"/></mask>')
    svg.add(circle(60, 60, 46, "#ffffff", 'mask="url(#spark)"'))
    svg.add(path(font.outline("Brisklet", 74, 124, 86, anchor="start", letter_spacing=1), fill="#ffffff"))
    return svg


SUBTITLES = {
    "EN": "COLOUR FLOOD BATTLE",
    "TC": "色塊佔領大作戰",
    "JP": "カラー陣取りバトル",
}


def title_logo(font, subtitle):
    svg = Svg(500, 200)
    letters = "TINTFEUD"
    colours = [RED, ORANGE, YELLOW, TEAL, BLUE, RED, ORANGE, TEAL]
    for i, ch in enumerate(letters):
        c = colours[i]
        cx = 34 + i * 61.7
        cy = 62 + 7 * math.sin(i * 1.1)
        angle = (-5, 4, -3, 5, -4, 3, -5, 4)[i]
        ink = SLATE if c == YELLOW else WHITE
        tile = (rrect(-29, -29, 58, 58, 13, rgb(shade(c, 0.78)))
                + rrect(-29, -29, 58, 52, 13, rgb(c))
                + rrect(-22, -24, 24, 8, 4, rgb(WHITE, 0.28)))
        glyph = path(font.outline(ch, 44, 0, 14, anchor="middle"), fill=rgb(ink))
        svg.add('<g transform="translate(%.2f,%.2f) rotate(%d)" filter="url(#softshadow)">%s%s</g>'
                % (cx, cy, angle, tile, glyph))
    size = 27 if subtitle.isascii() else 30
    spacing = 2.5 if subtitle.isascii() else 3
    tw = font.width(subtitle, size) + spacing * (len(subtitle) - 1)
    pw = tw + 44
    svg.add(rrect(250 - pw / 2, 122, pw, 48, 24, rgb(ACCENT), 'filter="url(#softshadow)"'))
    svg.add(path(font.outline(subtitle, size, 250, 157 if subtitle.isascii() else 158,
                              letter_spacing=spacing), fill="#ffffff"))
    return svg


# --- avatars -----------------------------------------------------------------------------

def eyes(svg, lx, rx, y, rx_e=6.5, ry_e=8.5):
    for x in (lx, rx):
        svg.add(ellipse(x, y, rx_e, ry_e, rgb(INK)))
        svg.add(circle(x + 2.2, y - 3, 2.4, "#ffffff"))


def blush(svg, lx, rx, y, colour=(255, 120, 140)):
    for x in (lx, rx):
        svg.add(ellipse(x, y, 7, 4, rgb(colour, 0.45)))


def smile(svg, cx, y, w=10, open_mouth=False):
    if open_mouth:
        svg.add(path("M%.1f,%.1f Q%.1f,%.1f %.1f,%.1f Z" % (cx - w, y, cx, y + w * 1.3, cx + w, y),
                     fill=rgb((180, 50, 60)), stroke=rgb(INK), width=2.5))
    else:
        svg.add(path("M%.1f,%.1f Q%.1f,%.1f %.1f,%.1f" % (cx - w, y, cx, y + w * 0.9, cx + w, y),
                     stroke=rgb(INK), width=3))


def ground(svg):
    svg.add(ellipse(60, 232, 40, 6, rgb(BLACK, 0.16)))


def outlined(shape_fn, fill, line=None, width=3):
    line = line or shade(fill, 0.7)
    return shape_fn('fill="%s" stroke="%s" stroke-width="%.1f" stroke-linejoin="round"' % (rgb(fill), rgb(line), width))


def feet(svg, colour, y=222, spread=17):
    for x in (60 - spread, 60 + spread):
        svg.add(ellipse(x, y, 13, 8, rgb(colour), 'stroke="%s" stroke-width="3"' % rgb(shade(colour, 0.7))))


def avatar_blob():
    svg = Svg(120, 240)
    ground(svg)
    body = "M16,226 C10,180 22,104 60,100 C98,104 110,180 104,226 C90,232 74,226 60,230 C46,226 30,232 16,226 Z"
    svg.add('<path d="%s" fill="%s" stroke="%s" stroke-width="3" stroke-linejoin="round"/>'
            % (body, rgb(RED), rgb(shade(RED, 0.7))))
    svg.add(ellipse(40, 128, 10, 15, rgb(WHITE, 0.3), 'transform="rotate(25 40 128)"'))
    svg.add(path("M60,100 C58,86 60,76 62,66", stroke=rgb(shade(TEAL, 0.8)), width=4))
    svg.add(path("M62,70 C72,56 88,58 92,64 C84,74 70,76 62,70 Z", fill=rgb(TEAL), stroke=rgb(shade(TEAL, 0.7)), width=2.5))
    svg.add(path("M61,76 C52,64 38,66 34,72 C42,82 54,82 61,76 Z", fill=rgb(TEAL), stroke=rgb(shade(TEAL, 0.7)), width=2.5))
    eyes(svg, 45, 75, 160)
    blush(svg, 34, 86, 176)
    smile(svg, 60, 178, 9, open_mouth=True)
    return svg


def avatar_fox():
    svg = Svg(120, 240)
    ground(svg)
    c, dark = ORANGE, shade(ORANGE, 0.68)
    # tail behind the body
    svg.add(path("M78,210 C112,206 118,160 100,140 C96,170 86,186 70,196 Z", fill=rgb(c), stroke=rgb(dark), width=3))
    svg.add(path("M100,140 C108,150 110,160 108,170 C102,166 98,156 100,140 Z", fill="#ffffff"))
    feet(svg, c, 222, 15)
    svg.add(outlined(lambda a: '<path d="M36,226 C30,190 38,160 60,158 C82,160 90,190 84,226 Z" %s/>' % a, c))
    svg.add(path("M48,224 C46,200 50,180 60,178 C70,180 74,200 72,224 Z", fill="#ffffff"))
    # ears
    for sx in (-1, 1):
        x = 60 + sx * 30
        svg.add(path("M%d,98 L%d,42 L%d,92 Z" % (x - sx * 14, x + sx * 4, x + sx * 16),
                     fill=rgb(c), stroke=rgb(dark), width=3))
        svg.add(path("M%d,92 L%d,56 L%d,90 Z" % (x - sx * 6, x + sx * 3, x + sx * 10), fill=rgb(INK)))
    svg.add(outlined(lambda a: '<path d="M14,118 C14,84 38,76 60,76 C82,76 106,84 106,118 C106,150 84,166 60,166 C36,166 14,150 14,118 Z" %s/>' % a, c))
    svg.add(path("M20,128 C34,124 46,132 60,148 C74,132 86,124 100,128 C96,154 78,166 60,166 C42,166 24,154 20,128 Z", fill="#ffffff"))
    eyes(svg, 43, 77, 118)
    svg.add(ellipse(60, 142, 6, 4.5, rgb(INK)))
    smile(svg, 60, 148, 6)
    blush(svg, 30, 90, 134)
    return svg


def avatar_robot():
    svg = Svg(120, 240)
    ground(svg)
    c, dark = BLUE, shade(BLUE, 0.65)
    svg.add(path("M60,72 L60,50", stroke=rgb(dark), width=4))
    svg.add(circle(60, 44, 8, rgb(YELLOW), 'stroke="%s" stroke-width="2.5"' % rgb(ORANGE)))
    for x in (38, 82):
        svg.add(rrect(x - 7, 200, 14, 24, 4, rgb(SLATE)))
        svg.add(rrect(x - 13, 216, 26, 12, 6, rgb(dark)))
    for sx in (-1, 1):
        svg.add(path("M%d,162 C%d,176 %d,190 %d,196" % (60 + sx * 30, 60 + sx * 44, 60 + sx * 44, 60 + sx * 40),
                     stroke=rgb(SLATE), width=6))
        svg.add(circle(60 + sx * 40, 198, 7, rgb(YELLOW), 'stroke="%s" stroke-width="2"' % rgb(ORANGE)))
    svg.add(rrect(28, 150, 64, 56, 14, rgb(c), 'stroke="%s" stroke-width="3"' % rgb(dark)))
    svg.add(rrect(40, 162, 40, 26, 6, rgb(shade(c, 1.35))))
    for i, col in enumerate((RED, YELLOW, TEAL)):
        svg.add(circle(50 + i * 10, 175, 3.5, rgb(col)))
    svg.add(rrect(18, 72, 84, 76, 20, rgb(c), 'stroke="%s" stroke-width="3"' % rgb(dark)))
    svg.add(rrect(13, 100, 8, 20, 3, rgb(SLATE)))
    svg.add(rrect(99, 100, 8, 20, 3, rgb(SLATE)))
    svg.add(rrect(28, 84, 64, 50, 14, rgb(INK)))
    for x in (45, 75):
        svg.add(rrect(x - 7, 98, 14, 14, 5, rgb(TEAL)))
        svg.add(circle(x + 2.5, 101.5, 2.2, "#ffffff"))
    svg.add(path("M50,122 Q60,128 70,122", stroke=rgb(TEAL), width=3))
    return svg


def avatar_panda():
    svg = Svg(120, 240)
    ground(svg)
    body_white = (250, 250, 246)
    line = (120, 124, 130)
    for x in (38, 82):
        svg.add(ellipse(x, 216, 15, 14, rgb(INK)))
    svg.add('<path d="M30,222 C24,190 34,156 60,154 C86,156 96,190 90,222 Z" fill="%s" stroke="%s" stroke-width="3"/>'
            % (rgb(body_white), rgb(line)))
    for sx in (-1, 1):
        svg.add(ellipse(60 + sx * 30, 180, 11, 20, rgb(INK), 'transform="rotate(%d %d 180)"' % (sx * 20, 60 + sx * 30)))
    svg.add(circle(60, 194, 9, rgb(RED, 0.0)))
    for x in (28, 92):
        svg.add(circle(x, 78, 15, rgb(INK)))
    svg.add(circle(60, 116, 44, rgb(body_white), 'stroke="%s" stroke-width="3"' % rgb(line)))
    for sx in (-1, 1):
        svg.add(ellipse(60 + sx * 18, 116, 12, 15, rgb(INK), 'transform="rotate(%d %d 116)"' % (sx * -25, 60 + sx * 18)))
        svg.add(circle(60 + sx * 17, 114, 5, "#ffffff"))
        svg.add(circle(60 + sx * 17 + 1.5, 113, 2.6, rgb(INK)))
    svg.add(ellipse(60, 134, 6, 4, rgb(INK)))
    smile(svg, 60, 140, 6)
    blush(svg, 30, 90, 134)
    svg.add(rrect(42, 156, 36, 10, 5, rgb(RED)))
    return svg


def avatar_alien():
    svg = Svg(120, 240)
    ground(svg)
    c, dark = PURPLE, shade(PURPLE, 0.68)
    for sx in (-1, 1):
        svg.add(path("M%d,82 C%d,62 %d,50 %d,42" % (60 + sx * 16, 60 + sx * 18, 60 + sx * 26, 60 + sx * 32),
                     stroke=rgb(dark), width=4))
        svg.add(circle(60 + sx * 32, 40, 7, rgb(YELLOW), 'stroke="%s" stroke-width="2.5"' % rgb(ORANGE)))
    feet(svg, c, 222, 16)
    svg.add(outlined(lambda a: '<path d="M38,222 C34,196 40,170 60,168 C80,170 86,196 82,222 Z" %s/>' % a, c))
    svg.add(rrect(38, 196, 44, 9, 4.5, rgb(TEAL)))
    svg.add(circle(60, 200.5, 4, rgb(YELLOW)))
    svg.add(outlined(lambda a: '<ellipse cx="60" cy="124" rx="46" ry="50" %s/>' % a, c))
    svg.add(ellipse(40, 98, 9, 14, rgb(WHITE, 0.25), 'transform="rotate(30 40 98)"'))
    svg.add(ellipse(60, 118, 18, 20, "#ffffff", 'stroke="%s" stroke-width="2"' % rgb(dark)))
    svg.add(circle(62, 120, 10, rgb(INK)))
    svg.add(circle(66, 115, 3.5, "#ffffff"))
    for x in (30, 90):
        svg.add(circle(x, 108, 5.5, rgb(INK)))
        svg.add(circle(x + 1.6, 106.5, 1.8, "#ffffff"))
    smile(svg, 60, 150, 10, open_mouth=True)
    blush(svg, 32, 88, 140)
    return svg


def avatar_cat():
    svg = Svg(120, 240)
    ground(svg)
    c, dark = YELLOW, shade(ORANGE, 0.85)
    svg.add(path("M80,214 C112,214 110,170 96,160", stroke=rgb(dark), width=13))
    svg.add(path("M80,214 C112,214 110,170 96,160", stroke=rgb(c), width=8))
    feet(svg, c, 222, 15)
    svg.add(outlined(lambda a: '<path d="M36,226 C30,192 38,160 60,158 C82,160 90,192 84,226 Z" %s/>' % a, c, dark))
    svg.add(ellipse(60, 200, 14, 20, "#ffffff"))
    for sx in (-1, 1):
        x = 60 + sx * 30
        svg.add(path("M%d,96 L%d,50 L%d,86 Z" % (x - sx * 16, x + sx * 6, x + sx * 14),
                     fill=rgb(c), stroke=rgb(dark), width=3))
        svg.add(path("M%d,88 L%d,62 L%d,84 Z" % (x - sx * 7, x + sx * 4, x + sx * 9), fill=rgb(PINK)))
    svg.add(outlined(lambda a: '<ellipse cx="60" cy="120" rx="46" ry="42" %s/>' % a, c, dark))
    for dx in (-8, 0, 8):
        svg.add(path("M%d,80 L%d,94" % (60 + dx, 60 + dx * 0.8), stroke=rgb(ORANGE), width=4))
    for sx in (-1, 1):
        svg.add(path("M%d,120 L%d,122" % (60 + sx * 46, 60 + sx * 36), stroke=rgb(ORANGE), width=4))
        for dy in (-3, 4):
            svg.add(path("M%d,%d L%d,%d" % (60 + sx * 20, 136 + dy, 60 + sx * 40, 133 + dy * 2),
                         stroke=rgb(SLATE), width=1.6))
    eyes(svg, 43, 77, 118, 6, 8)
    svg.add(path("M55,132 L65,132 L60,137 Z", fill=rgb(PINK), stroke=rgb(PINK), width=2))
    svg.add(path("M52,141 Q56,146 60,140 Q64,146 68,141", stroke=rgb(INK), width=2.5))
    blush(svg, 30, 90, 134)
    return svg


def avatar_dino():
    svg = Svg(120, 240)
    ground(svg)
    c, dark = TEAL, shade(TEAL, 0.65)
    svg.add(path("M70,214 C100,218 114,206 116,192 C104,200 88,198 74,192 Z", fill=rgb(c), stroke=rgb(dark), width=3))
    feet(svg, c, 222, 15)
    # back spikes
    for x, y in ((22, 100), (16, 128), (18, 158), (26, 186)):
        svg.add(path("M%d,%d L%d,%d L%d,%d Z" % (x + 8, y - 10, x - 8, y, x + 8, y + 12),
                     fill=rgb(YELLOW), stroke=rgb(ORANGE), width=2.5))
    svg.add(outlined(lambda a: '<path d="M30,224 C22,180 26,120 36,96 C44,74 84,68 98,92 C110,112 104,132 92,140 C98,170 96,200 88,224 Z" %s/>' % a, c))
    svg.add(path("M46,222 C42,196 46,170 64,166 C80,170 82,196 78,222 Z", fill=rgb(shade(YELLOW, 1.35))))
    for i in range(3):
        svg.add(path("M%d,%d Q64,%d %d,%d" % (50, 180 + i * 14, 184 + i * 14, 78, 180 + i * 14),
                     stroke=rgb(shade(YELLOW, 0.85)), width=1.6))
    svg.add(path("M88,150 C98,150 104,156 102,162", stroke=rgb(dark), width=6))
    eyes(svg, 58, 84, 104, 6, 8)
    svg.add(circle(96, 122, 2, rgb(dark)))
    svg.add(path("M66,128 Q80,140 96,128", stroke=rgb(INK), width=3))
    blush(svg, 50, 92, 120)
    return svg


def avatar_bunny():
    svg = Svg(120, 240)
    ground(svg)
    fur, line = (250, 246, 238), (150, 140, 132)
    for sx in (-1, 1):
        x = 60 + sx * 18
        svg.add(ellipse(x, 56, 11, 36, rgb(fur), 'stroke="%s" stroke-width="3" transform="rotate(%d %d 90)"' % (rgb(line), sx * 10, x)))
        svg.add(ellipse(x, 58, 5.5, 26, rgb(PINK, 0.8), 'transform="rotate(%d %d 90)"' % (sx * 10, x)))
    for x in (44, 76):
        svg.add(ellipse(x, 222, 14, 8, rgb(fur), 'stroke="%s" stroke-width="3"' % rgb(line)))
    svg.add('<path d="M36,224 C30,192 38,160 60,158 C82,160 90,192 84,224 Z" fill="%s" stroke="%s" stroke-width="3"/>'
            % (rgb(fur), rgb(line)))
    svg.add(ellipse(60, 128, 44, 40, rgb(fur), 'stroke="%s" stroke-width="3"' % rgb(line)))
    svg.add(path("M28,160 C44,172 76,172 92,160 L96,172 C76,184 44,184 24,172 Z", fill=rgb(BLUE), stroke=rgb(shade(BLUE, 0.7)), width=2.5))
    svg.add(path("M74,174 L86,204 L72,200 Z", fill=rgb(BLUE), stroke=rgb(shade(BLUE, 0.7)), width=2.5))
    eyes(svg, 43, 77, 124, 6, 8)
    svg.add(path("M55,138 L65,138 L60,143 Z", fill=rgb(PINK), stroke=rgb(PINK), width=2))
    svg.add(path("M53,147 Q56.5,152 60,146 Q63.5,152 67,147", stroke=rgb(INK), width=2.5))
    blush(svg, 30, 90, 140)
    return svg


def avatar_monster():
    svg = Svg(120, 240)
    ground(svg)
    c, dark = PINK, shade(PINK, 0.68)
    for sx in (-1, 1):
        svg.add(path("M%d,98 C%d,78 %d,66 %d,58 C%d,72 %d,88 %d,104 Z"
                     % (60 + sx * 24, 60 + sx * 28, 60 + sx * 36, 60 + sx * 42, 60 + sx * 44, 60 + sx * 42, 60 + sx * 38),
                     fill=rgb(CREAM), stroke=rgb(SLATE), width=2.5))
    feet(svg, c, 224, 20)
    # a fluffy outline: a ring of bumps around the round body
    bumps = []
    for k in range(18):
        a = 2 * math.pi * k / 18
        bumps.append(circle(60 + 46 * math.cos(a), 158 + 58 * math.sin(a), 12, rgb(c)))
    svg.add('<g stroke="%s" stroke-width="3">%s</g>' % (rgb(dark), "".join(bumps)))
    svg.add(ellipse(60, 158, 48, 60, rgb(c)))
    svg.add(ellipse(60, 182, 26, 26, rgb(shade(c, 1.4))))
    eyes(svg, 44, 76, 140, 7.5, 9.5)
    svg.add(path("M40,160 Q60,184 80,160 Z", fill=rgb((150, 40, 70)), stroke=rgb(INK), width=2.5))
    svg.add(path("M48,162 L51,169 L54,163 Z M66,163 L69,169 L72,162 Z", fill="#ffffff"))
    blush(svg, 30, 90, 158)
    return svg


# Avatar index i shows picture i + 1. The lobby gives odd indices (pictures 02, 04, 06, 08)
# names from the first half of e_name.txt (animals) and even indices the second half
# (critters), so the animals sit at the even picture numbers.
AVATARS = [avatar_blob, avatar_fox, avatar_robot, avatar_panda, avatar_alien,
           avatar_cat, avatar_dino, avatar_bunny, avatar_monster]


# --- help pictures -----------------------------------------------------------------------

def region(cells, x, y):
    """Cells of the territory of (x, y): same colour, joined left, right, up and down."""
    h, w = len(cells), len(cells[0])
    colour = cells[y][x]
    todo, seen = [(x, y)], set()
    while todo:
        cx, cy = todo.pop()
        if (cx, cy) in seen or not (0 <= cx < w and 0 <= cy < h) or cells[cy][cx] != colour:
            continue
        seen.add((cx, cy))
        todo += [(cx + 1, cy), (cx - 1, cy), (cx, cy + 1), (cx, cy - 1)]
    return seen


def flood(cells, x, y, colour):
    out = [row[:] for row in cells]
    for cx, cy in region(cells, x, y):
        out[cy][cx] = colour
    return out


def draw_board(svg, cells, x0, y0, size, outline=None):
    h, w = len(cells), len(cells[0])
    svg.add(rrect(x0 - 4, y0 - 4, w * size + 8, h * size + 8, 8, rgb(SLATE, 0.18)))
    for y in range(h):
        for x in range(w):
            svg.add('<rect x="%.2f" y="%.2f" width="%.2f" height="%.2f" fill="%s"/>'
                    % (x0 + x * size, y0 + y * size, size + 0.4, size + 0.4, rgb(BOARD[cells[y][x]])))
    for area, colour in (outline or []):
        segs = []
        for (cx, cy) in area:
            px, py = x0 + cx * size, y0 + cy * size
            if (cx, cy - 1) not in area:
                segs.append("M%.1f,%.1f L%.1f,%.1f" % (px, py, px + size, py))
            if (cx, cy + 1) not in area:
                segs.append("M%.1f,%.1f L%.1f,%.1f" % (px, py + size, px + size, py + size))
            if (cx - 1, cy) not in area:
                segs.append("M%.1f,%.1f L%.1f,%.1f" % (px, py, px, py + size))
            if (cx + 1, cy) not in area:
                segs.append("M%.1f,%.1f L%.1f,%.1f" % (px + size, py, px + size, py + size))
        svg.add(path(" ".join(segs), stroke=colour, width=4))


def colour_row(svg, x0, y0, size, gap, crossed, pressed=None):
    for i, c in enumerate(BOARD):
        x = x0 + i * (size + gap)
        svg.add('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s"/>' % (x, y0, size, size, rgb(c)))
        if i in crossed:
            m = size * 0.3
            svg.add(path("M%.1f,%.1f L%.1f,%.1f M%.1f,%.1f L%.1f,%.1f"
                         % (x + m, y0 + m, x + size - m, y0 + size - m, x + size - m, y0 + m, x + m, y0 + size - m),
                         stroke="#ffffff", width=3.5))
        if i == pressed:
            cx, cy = x + size / 2, y0 + size / 2
            svg.add(circle(cx, cy, size * 0.72, "none", 'stroke="#ffffff" stroke-width="3"'))
            svg.add(circle(cx, cy, size * 0.95, "none", 'stroke="%s" stroke-width="2.5"' % rgb(ACCENT)))
            svg.add('<g transform="translate(%.1f,%.1f) scale(0.8)">%s</g>' % (cx + 4, cy + 6, hand(0, 0)))


def hand(x, y):
    """A pointing finger whose tip is at (x, y)."""
    d = ("M{0},{1} C{0},{2} {3},{2} {3},{1} L{3},{4} C{5},{6} {7},{6} {8},{9} "
         "C{10},{11} {12},{13} {14},{15} L{16},{15} C{17},{18} {0},{19} {0},{20} Z").format(
        x - 5, y + 4, y - 4, x + 5, y + 18, x + 9, y + 15, x + 18, x + 20, y + 24,
        x + 22, y + 34, x + 18, y + 44, x + 10, y + 48, x - 6, x - 14, y + 40, y + 30, y + 22)
    return path(d, fill="#ffffff", stroke=rgb(INK), width=2.5)


def arrow(svg, x, y, length=40):
    svg.add(path("M%.1f,%.1f L%.1f,%.1f M%.1f,%.1f L%.1f,%.1f L%.1f,%.1f"
                 % (x, y, x + length, y, x + length - 12, y - 12, x + length, y, x + length - 12, y + 12),
                 stroke=rgb(ACCENT), width=7))


def card(w, h):
    svg = Svg(w, h)
    svg.add(rrect(6, 4, w - 12, h - 12, 24, rgb(WHITE), 'filter="url(#softshadow)"'))
    return svg


def random_board(w, h, seed):
    rng = random.Random(seed)
    return [[rng.randrange(6) for _ in range(w)] for _ in range(h)]


def help_goal(font):
    svg = card(520, 300)
    start = random_board(6, 6, 5)
    draw_board(svg, start, 40, 52, 30)
    arrow(svg, 240, 142)
    done = [[4] * 6 for _ in range(6)]
    draw_board(svg, done, 300, 52, 30)
    # a star over the flooded board
    star = []
    for k in range(10):
        r = 30 if k % 2 == 0 else 13
        a = math.radians(-90 + k * 36)
        star.append("%.1f,%.1f" % (390 + r * math.cos(a), 142 + r * math.sin(a)))
    svg.add('<polygon points="%s" fill="%s" stroke="#ffffff" stroke-width="4" stroke-linejoin="round"/>'
            % (" ".join(star), rgb(YELLOW)))
    return svg


def help_move(font):
    svg = card(520, 300)
    board = random_board(6, 6, 8)
    board[0][0], board[0][1], board[1][0] = 1, 1, 1
    board[0][2], board[1][1], board[2][0], board[2][1], board[1][2] = 4, 4, 4, 4, 2
    before = region(board, 0, 0)
    draw_board(svg, board, 40, 36, 28, [(before, "#ffffff")])
    after_cells = flood(board, 0, 0, 4)
    after = region(after_cells, 0, 0)
    arrow(svg, 236, 120)
    draw_board(svg, after_cells, 312, 36, 28, [(after, "#ffffff")])
    colour_row(svg, 124, 230, 34, 12, crossed={1}, pressed=4)
    return svg


def help_levels(font):
    svg = card(520, 300)
    board = [[5] * 7 for _ in range(7)]
    rng = random.Random(3)
    for y in range(7):
        for x in range(7):
            if x + y > 8 and rng.random() < 0.8:
                board[y][x] = rng.randrange(6)
    draw_board(svg, board, 52, 40, 30, [(region(board, 0, 0), "#ffffff")])
    # the move counter as the game shows it: white digits with a dark outline
    text = "12 / 13"
    d = font.outline(text, 46, 380, 120)
    svg.add(path(d, fill="none", stroke=rgb(BLACK), width=7))
    svg.add(path(d, fill="#ffffff"))
    # a cleared level's button: a star and the best result against the budget
    svg.add(rrect(306, 160, 150, 70, 14, rgb(shade(ACCENT, 0.8))))
    svg.add(rrect(306, 160, 150, 64, 14, rgb(ACCENT)))
    star = []
    for k in range(10):
        r = 15 if k % 2 == 0 else 6.5
        a = math.radians(-90 + k * 36)
        star.append("%.1f,%.1f" % (338 + r * math.cos(a), 193 + r * math.sin(a)))
    svg.add('<polygon points="%s" fill="%s" stroke="#ffffff" stroke-width="2" stroke-linejoin="round"/>'
            % (" ".join(star), rgb(YELLOW)))
    svg.add(path(font.outline("9/13", 32, 400, 205), fill=rgb(CREAM)))
    return svg


def nested(svg, picture, x, y, scale):
    return ('<svg x="%.1f" y="%.1f" width="%.1f" height="%.1f" viewBox="0 0 %d %d">%s</svg>'
            % (x, y, picture.w * scale, picture.h * scale, picture.w, picture.h, "".join(picture.body)))


def help_battle(font):
    svg = card(520, 300)
    board = random_board(7, 7, 21)
    board[0][0], board[0][1], board[1][0], board[1][1], board[2][0] = 1, 1, 1, 1, 1
    board[6][6], board[6][5], board[5][6], board[5][5], board[4][6] = 0, 0, 0, 0, 0
    for (x, y) in ((2, 0), (2, 1), (0, 2), (1, 2)):
        if board[y][x] == 1:
            board[y][x] = 2
    for (x, y) in ((4, 6), (4, 5), (6, 4), (5, 4)):
        if board[y][x] == 0:
            board[y][x] = 2
    draw_board(svg, board, 155, 38, 30, [(region(board, 0, 0), "#ffffff"), (region(board, 6, 6), "#ffffff")])
    # each player beside the corner it floods from, on a disc of its colour
    for picture, x, y, colour in ((avatar_fox(), 30, 24, BLUE), (avatar_robot(), 400, 116, RED)):
        svg.add(ellipse(x + 45, y + 150, 44, 12, rgb(colour)))
        svg.add(nested(svg, picture, x + 7.5, y + 12, 0.625))
    d = font.outline("VS", 38, 460, 70)
    svg.add(path(d, fill="none", stroke=rgb(BLACK), width=6))
    svg.add(path(d, fill=rgb(YELLOW)))
    return svg


HELP = [help_goal, help_move, help_levels, help_battle]


# --- rendering ---------------------------------------------------------------------------

def render(svg, png_path, svg_dir=None, name=None):
    os.makedirs(os.path.dirname(png_path), exist_ok=True)
    text = svg.text()
    if svg_dir:
        with open(os.path.join(svg_dir, (name or os.path.basename(png_path))[:-4] + ".svg"), "w") as f:
            f.write(text)
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(text)
        tmp = f.name
    try:
        subprocess.run(["rsvg-convert", "-w", str(svg.w), "-h", str(svg.h), "-o", png_path, tmp], check=True)
    finally:
        os.unlink(tmp)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    out = sys.argv[1]
    svg_dir = sys.argv[2] if len(sys.argv) == 3 else None
    if svg_dir:
        os.makedirs(svg_dir, exist_ok=True)
    font = Lettering()
    pictures = {
        "brisklet_logo.png": maker_logo(font),
        "top.png": top_band(),
        "down.png": down_band(),
        "cel_12.png": box_with_lip(64, 14, 6),
        "small_button.png": box_with_lip(90, 22, 6),
        "big_button.png": big_box(),
        "color_white.png": plain_square(),
        "btn_x.png": icon_x(),
        "btn_v.png": icon_v(),
        "btn_down.png": icon_down(),
        "btn_no.png": icon_no(),
        "btn_menu.png": icon_back(),
        "btn_pause.png": icon_pause(),
        "sound_on.png": icon_sound_on(),
        "sound_off.png": icon_sound_off(),
        "btn_night.png": icon_night(),
        "btn_day.png": icon_day(),
        "btn_aid_on.png": aid_switch(True),
        "btn_aid_off.png": aid_switch(False),
        "connecting.png": spinner(),
        # Opaque, and between the day and the night background, so the track reads on both.
        "bar_bg.png": bar(rgb((140, 152, 164))),
        "bar_button.png": bar(rgb(ACCENT)),
    }
    for colour in range(len(BOARD)):
        pictures["aid_symbol_%d.png" % colour] = aid_symbol(colour)
    for i, draw in enumerate(AVATARS):
        pictures["avator_%02d.png" % (i + 1)] = draw()
    for i, draw in enumerate(HELP):
        pictures["help_%d.png" % (i + 1)] = draw(font)
    for name, svg in pictures.items():
        render(svg, os.path.join(out, name), svg_dir, name)
    for code, subtitle in SUBTITLES.items():
        render(title_logo(font, subtitle), os.path.join(out, code, "logo.png"), svg_dir, "logo_%s.png" % code)


if __name__ == "__main__":
    main()
