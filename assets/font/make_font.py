#!/usr/bin/env python3
"""Subsets Noto Sans CJK TC Regular into fonts/MF_Yayuan.otf, the game's one font.

Kept: every character of the given text files (the string tables and the name list),
ASCII and Latin-1, general punctuation, kana and CJK punctuation, full-width forms, and
the common ideographs and Hangul of the national standard sets (GB 2312 level 1, Big5
level 1, JIS X 0208 level 1, KS X 1001 Hangul), so that names players type in Chinese,
Japanese or Korean show too. The licence of the font goes beside it.

usage: make_font.py OUT.otf TEXT_FILE...
"""
import sys

from fontTools import subset

SOURCE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
FACE = 3  # Noto Sans CJK TC

RANGES = [
    (0x0020, 0x007E), (0x00A0, 0x00FF), (0x2010, 0x2027), (0x2030, 0x203A), (0x20AC, 0x20AC),
    (0x2190, 0x2193), (0x2605, 0x2606), (0x3000, 0x30FF), (0xFF01, 0xFF5E),
]


def national_sets():
    chars = set()

    def two_byte(codec, rows, cols):
        for r in rows:
            for c in cols:
                try:
                    chars.add(bytes([r, c]).decode(codec))
                except UnicodeDecodeError:
                    pass

    two_byte("gb2312", range(0xB0, 0xD8), range(0xA1, 0xFF))
    two_byte("euc_jp", range(0xB0, 0xD0), range(0xA1, 0xFF))
    two_byte("euc_kr", range(0xB0, 0xC9), range(0xA1, 0xFF))
    for code in range(0xA440, 0xC67F):
        try:
            chars.add(bytes([code >> 8, code & 0xFF]).decode("big5"))
        except UnicodeDecodeError:
            pass
    return {ord(c) for c in chars if len(c) == 1}


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out, texts = sys.argv[1], sys.argv[2:]
    codepoints = set()
    for lo, hi in RANGES:
        codepoints.update(range(lo, hi + 1))
    for name in texts:
        with open(name, encoding="utf-8") as f:
            codepoints.update(ord(c) for c in f.read() if c not in "\r\n")
    codepoints |= national_sets()

    options = subset.Options()
    options.font_number = FACE
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.drop_tables += ["DSIG"]
    font = subset.load_font(SOURCE, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(codepoints))
    subsetter.subset(font)
    missing = sorted(cp for cp in codepoints if cp not in font.getBestCmap())
    # The national sets hold a few characters the font lacks; the texts must not.
    wanted = set()
    for name in texts:
        with open(name, encoding="utf-8") as f:
            wanted.update(ord(c) for c in f.read() if c not in "\r\n")
    lacking = [cp for cp in missing if cp in wanted]
    if lacking:
        sys.exit("font lacks: " + " ".join("U+%04X" % cp for cp in lacking))
    subset.save_font(font, out, options)


if __name__ == "__main__":
    main()
