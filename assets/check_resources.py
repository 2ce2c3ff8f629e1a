#!/usr/bin/env python3
"""Checks a built resources/ folder: every file the game names is there and fits.

- the three string tables: every key, LF line ends, UTF-8, the printf conversions each
  screen passes (and none in plain texts), and one-line texts that fit their buttons at
  the font size the screen uses;
- e_name.txt: 2000 distinct names of at most 20 bytes without white space or controls;
- the font covers every character of the tables and the names;
- every picture and sound, with the picture sizes the layouts expect;
- Resources.zip opens with the archive password and not with another one.

The archive password comes from TINTFEUD_ARCHIVE_PASSWORD (default "Pk3#vQ9!").

usage: check_resources.py RESOURCES_DIR
"""
import os
import re
import struct
import sys
import zipfile

from fontTools.ttLib import TTFont

DEFAULT_PASSWORD = "Pk3#vQ9!"
LANGS = ["EN", "TC", "JP"]

# key -> printf conversions the screens pass ("" for a plain text).
KEYS = {
    "mainbtn1": "", "mainbtn2": "", "mainbtn3": "", "mainbtn4": "", "mainbtn5": "",
    "helptext1": "", "helptext2": "", "helptext3": "", "helptext4": "",
    "levelbtn": "", "Small": "", "Medium": "", "Large": "", "customizebtn": "",
    "width": "", "height": "", "levellabel": "d", "bestmove": "dd",
    "addOneStep": "", "wonmsg": "d", "losemsg": "", "finishmsg1": "d", "finishmsg2": "",
    "finishmsg3": "", "fewestmoves": "d", "retrybtn": "", "nextlevelbtn": "", "menubtn": "",
    "login_failed": "", "set_name": "", "label_play_count": "", "label_win_percent": "",
    "label_play_win": "", "label_play_lost": "", "label_play_draw": "",
    "network_error": "", "player_exit": "s", "search_player": "", "you_win": "", "you_lost": "",
}

# One-line texts: (keys, font size, widest the layout allows, sample arguments).
FITS = [
    (["mainbtn1", "mainbtn2", "mainbtn3", "mainbtn4", "mainbtn5", "levelbtn", "customizebtn"], 40, 380, ()),
    (["Small", "Medium", "Large"], 40, 280, ()),
    (["width", "height"], 40, 150, ()),
    (["levellabel"], 40, 260, (24,)),
    (["levellabel"], 60, 600, (24,)),
    (["Small", "Medium", "Large", "customizebtn"], 70, 600, ()),
    (["bestmove"], 30, 260, (99, 33)),
    (["fewestmoves"], 40, 580, (99,)),
    (["retrybtn", "nextlevelbtn", "menubtn"], 40, 190, ()),
    (["label_play_count", "label_win_percent", "label_play_win", "label_play_lost", "label_play_draw"], 50, 320, ()),
    (["set_name"], 30, 300, ()),
    (["search_player"], 40, 600, ()),
    (["you_win", "you_lost"], 50, 600, ()),
]

PICTURES = {
    "brisklet_logo.png": (440, 120), "top.png": (640, 70), "down.png": (640, 110),
    "cel_12.png": (64, 64), "small_button.png": (90, 90), "big_button.png": (120, 120),
    "color_white.png": (64, 64), "btn_x.png": (80, 80), "btn_v.png": (80, 80),
    "btn_down.png": (80, 80), "btn_no.png": (80, 80), "btn_menu.png": (48, 48),
    "btn_pause.png": (48, 48), "sound_on.png": (64, 64), "sound_off.png": (64, 64),
    "btn_night.png": (64, 64), "btn_day.png": (64, 64), "connecting.png": (72, 72),
    "bar_bg.png": (12, 36), "bar_button.png": (12, 36),
    "btn_aid_on.png": (64, 64), "btn_aid_off.png": (64, 64),
}
PICTURES.update({"avator_%02d.png" % i: (120, 240) for i in range(1, 10)})
PICTURES.update({"help_%d.png" % i: (520, 300) for i in range(1, 5)})
PICTURES.update({"aid_symbol_%d.png" % i: (64, 64) for i in range(6)})
LOCAL_PICTURES = {"logo.png": (500, 200)}

SOUNDS = {"media/music_theme.mp3": 400_000, "media/click.mp3": 20_000, "media/pop.mp3": 20_000,
          "media/finish.mp3": 20_000, "media/Downer01.mp3": 20_000}

CONVERSION = re.compile(r"%(?:%|[-+ #0]*\d{0,3}(?:\.\d{0,3})?([diuoxXs]))")

problems = []


def fail(msg):
    problems.append(msg)


def parse_table(data):
    """The game's reading of a table (LF lines, escapes, comments, first key wins)."""
    table = {}
    for line in data.split(b"\0")[0].split(b"\n"):
        if not line:
            continue
        line = line.replace(b"/n", b"\n").replace(b"\\n", b"\n")
        if line.startswith(b";") or len(line) < 3 or b"=" not in line:
            continue
        key, value = line.split(b"=", 1)
        if value.startswith(b'"'):
            value = value[1:]
        if value.endswith(b'"'):
            value = value[:-1]
        table.setdefault(key.lower(), value)
    return table


def conversions(text):
    """Conversion kinds of a format ('d' or 's'), or None when it holds anything else."""
    kinds = []
    i = 0
    while True:
        j = text.find("%", i)
        if j < 0:
            return "".join(kinds)
        m = CONVERSION.match(text, j)
        if not m:
            return None
        if m.group(1):
            kinds.append("s" if m.group(1) == "s" else "d")
        i = m.end()


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", data[16:24])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    password = os.environ.get("TINTFEUD_ARCHIVE_PASSWORD", DEFAULT_PASSWORD).encode("utf-8")

    archive_path = os.path.join(root, "Resources.zip")
    archive = zipfile.ZipFile(archive_path)
    archive.setpassword(password)
    files = {}
    for info in archive.infolist():
        if not info.flag_bits & 0x1:
            fail("zip entry %s is not encrypted" % info.filename)
        files[info.filename] = archive.read(info.filename)
    wrong = zipfile.ZipFile(archive_path)
    wrong.setpassword(b"not-the-password")
    try:
        wrong.read("cel_12.png")
        fail("Resources.zip opens with a wrong password")
    except RuntimeError:
        pass

    for name, size in PICTURES.items():
        if name not in files:
            fail("missing picture %s" % name)
        elif png_size(files[name]) != size:
            fail("%s is %s, expected %s" % (name, png_size(files[name]), size))
    for name, limit in SOUNDS.items():
        if name not in files:
            fail("missing sound %s" % name)
        elif len(files[name]) > limit:
            fail("%s is %d bytes (limit %d)" % (name, len(files[name]), limit))

    names_data = files.get("e_name.txt", b"")
    names = [n for n in re.split(rb"[\r\n]+", names_data) if n]
    if len(names) < 2000:
        fail("e_name.txt holds %d names" % len(names))
    if len(set(names)) != len(names):
        fail("e_name.txt has duplicate names")
    for n in names:
        if len(n) > 20 or any(b <= 0x20 or b == 0x7F for b in n):
            fail("bad name %r" % n)

    font = TTFont(os.path.join(root, "fonts", "MF_Yayuan.otf"))
    cmap = font.getBestCmap()
    upm = font["head"].unitsPerEm
    hmtx = font["hmtx"]

    def width(text, size):
        return sum(hmtx[cmap[ord(c)]][0] for c in text if ord(c) in cmap) * size / upm

    needed = set(names_data.decode("utf-8"))
    for code in LANGS:
        path = os.path.join(root, "Data", "String%s.txt" % code)
        with open(path, "rb") as f:
            raw = f.read()
        if b"\r" in raw:
            fail("%s has CR bytes" % path)
        try:
            raw.decode("utf-8")
        except UnicodeDecodeError:
            fail("%s is not UTF-8" % path)
            continue
        table = {k.decode(): v.decode() for k, v in parse_table(raw).items()}
        for key, expected in KEYS.items():
            text = table.get(key.lower())
            if text is None:
                fail("%s: missing key %s" % (code, key))
                continue
            needed.update(text)
            got = conversions(text)
            if got != expected:
                fail("%s: %s holds conversions %r, expected %r" % (code, key, got, expected))
        for keys, size, limit, args in FITS:
            for key in keys:
                text = table.get(key.lower(), key)
                if args and conversions(text) == KEYS[key]:
                    text = text % args
                w = width(text, size)
                if w > limit:
                    fail("%s: %s %r is %.0f wide at size %d (room %d)" % (code, key, text, w, size, limit))
        logo = os.path.join(root, "Data", code, "logo.png")
        with open(logo, "rb") as f:
            if png_size(f.read(24)) != LOCAL_PICTURES["logo.png"]:
                fail("%s has the wrong size" % logo)
    needed.update("VS0123456789:/+ ")
    lacking = sorted(c for c in needed if c not in "\n" and ord(c) not in cmap)
    if lacking:
        fail("the font lacks %s" % " ".join("U+%04X" % ord(c) for c in lacking))

    if problems:
        print("check_resources: %d problem(s)" % len(problems))
        for p in problems:
            print("  " + p)
        sys.exit(1)
    print("check_resources: %d archive entries, %d names, 3 tables: all fine" % (len(files), len(names)))


if __name__ == "__main__":
    main()
