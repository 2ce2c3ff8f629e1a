#!/usr/bin/env python3
"""Synthesizes the game's sounds as 16-bit WAV files (build-resources.sh encodes them to MP3).

  music_theme.wav  a light marimba tune over plucked chords, bass and shaker; 24 s that
                   loop seamlessly (note tails wrap round to the start of the loop)
  click.wav        a short soft tick for buttons
  pop.wav          a bubbly pop for colour picks
  finish.wav       a rising bell jingle for a won game
  Downer01.wav     a friendly "wah-wah" for a lost battle

Everything is computed from the note lists below; the output is the same on every run.

usage: make_sounds.py OUTPUT_DIR
"""
import os
import sys
import wave

import numpy as np

RATE = 44100


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def seconds(n):
    return int(round(n * RATE))


def envelope(n, attack, decay):
    """Linear attack of `attack` s, then exponential decay with time constant `decay` s."""
    t = np.arange(n) / RATE
    env = np.exp(-np.maximum(t - attack, 0.0) / decay)
    a = max(seconds(attack), 1)
    env[:a] *= np.linspace(0.0, 1.0, a, endpoint=False)
    return env


def fade_out(sig, length):
    n = min(seconds(length), len(sig))
    if n:
        sig[-n:] *= np.linspace(1.0, 0.0, n)
    return sig


# --- instruments -------------------------------------------------------------------------

def marimba(hz, dur):
    n = seconds(dur + 0.9)
    t = np.arange(n) / RATE
    tone = (np.sin(2 * np.pi * hz * t) * envelope(n, 0.004, 0.32)
            + 0.35 * np.sin(2 * np.pi * hz * 4.0 * t) * envelope(n, 0.002, 0.05)
            + 0.12 * np.sin(2 * np.pi * hz * 9.8 * t) * envelope(n, 0.001, 0.015))
    return tone


def pluck(hz, dur):
    n = seconds(dur + 0.5)
    t = np.arange(n) / RATE
    tone = sum(np.sin(2 * np.pi * hz * k * t) / (k * k) for k in range(1, 6))
    return tone * envelope(n, 0.006, 0.18)


def bass(hz, dur):
    n = seconds(dur)
    t = np.arange(n) / RATE
    tone = np.sin(2 * np.pi * hz * t) + 0.25 * np.sin(2 * np.pi * hz * 2 * t)
    env = envelope(n, 0.01, 0.45)
    return fade_out(tone * env, 0.03)


def bell(hz, dur):
    n = seconds(dur)
    t = np.arange(n) / RATE
    ratios = [(1.0, 1.0, 0.9), (2.0, 0.5, 0.5), (3.01, 0.25, 0.25), (4.2, 0.12, 0.12)]
    tone = sum(a * np.sin(2 * np.pi * hz * r * t) * envelope(n, 0.003, d) for r, a, d in ratios)
    return tone


def shaker(dur, rng):
    n = seconds(dur)
    noise = rng.standard_normal(n)
    # First difference: a crude high-pass that leaves the bright hiss of a shaker.
    noise = np.diff(noise, prepend=0.0)
    return noise * envelope(n, 0.004, 0.025)


def kick(dur):
    n = seconds(dur)
    t = np.arange(n) / RATE
    freq = 45 + 90 * np.exp(-t / 0.03)
    phase = 2 * np.pi * np.cumsum(freq) / RATE
    return np.sin(phase) * envelope(n, 0.002, 0.09)


# --- mixing ------------------------------------------------------------------------------

def add_wrapped(buf, sig, start, gain, pan=0.0):
    """Adds sig into the stereo loop buffer at sample `start`, wrapping past the end."""
    n = buf.shape[0]
    idx = (start + np.arange(len(sig))) % n
    left = gain * np.sqrt(0.5 * (1.0 - pan))
    right = gain * np.sqrt(0.5 * (1.0 + pan))
    np.add.at(buf[:, 0], idx, sig * left)
    np.add.at(buf[:, 1], idx, sig * right)


def normalize(sig, peak=0.89):
    m = np.max(np.abs(sig))
    return sig if m == 0 else sig * (peak / m)


def write_wav(path, sig):
    data = np.clip(sig, -1.0, 1.0)
    channels = 1 if data.ndim == 1 else data.shape[1]
    pcm = (data * 32767.0).astype("<i2")
    with wave.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(pcm.tobytes())


# --- the theme ---------------------------------------------------------------------------

BPM = 120
BEAT = 60.0 / BPM
BARS = 12

# One chord per bar: root for the bass, then the three notes plucked in the arpeggio.
CHORDS = [
    (48, [60, 64, 67]),  # C
    (45, [57, 60, 64]),  # Am
    (41, [57, 60, 65]),  # F
    (43, [59, 62, 67]),  # G
    (48, [60, 64, 67]),  # C
    (45, [57, 60, 64]),  # Am
    (50, [57, 62, 65]),  # Dm
    (43, [59, 62, 67]),  # G
    (41, [57, 60, 65]),  # F
    (43, [59, 62, 67]),  # G
    (40, [59, 64, 67]),  # Em
    (43, [59, 62, 65]),  # G7, leading back to C
]

# Melody: (beat from the start, length in beats, MIDI note). Bars are 4 beats.
MELODY = [
    (0, 1, 76), (1, 0.5, 79), (1.5, 0.5, 76), (2, 1, 74), (3, 1, 72),
    (4, 1.5, 72), (5.5, 0.5, 74), (6, 1, 76), (7, 1, 69),
    (8, 1, 72), (9, 0.5, 74), (9.5, 0.5, 72), (10, 1, 69), (11, 1, 67),
    (12, 1.5, 71), (13.5, 0.5, 72), (14, 2, 74),
    (16, 1, 76), (17, 0.5, 79), (17.5, 0.5, 81), (18, 1, 79), (19, 1, 76),
    (20, 1, 72), (21, 1, 76), (22, 2, 81),
    (24, 1, 77), (25, 0.5, 76), (25.5, 0.5, 74), (26, 1, 72), (27, 1, 74),
    (28, 1, 79), (29, 0.5, 77), (29.5, 0.5, 76), (30, 2, 74),
    (32, 1, 72), (33, 1, 74), (34, 1, 76), (35, 1, 77),
    (36, 1.5, 79), (37.5, 0.5, 77), (38, 2, 74),
    (40, 1, 76), (41, 1, 79), (42, 1, 83), (43, 1, 79),
    (44, 1, 77), (45, 1, 74), (46, 1, 71), (47, 1, 74),
]


def theme():
    rng = np.random.default_rng(7)
    total = seconds(BARS * 4 * BEAT)
    buf = np.zeros((total, 2))
    at = lambda beat: seconds(beat * BEAT)

    for bar, (root, notes) in enumerate(CHORDS):
        b0 = bar * 4
        # Bass on beats 1 and 3, with a passing fifth on the "and" of 4.
        add_wrapped(buf, bass(midi_hz(root), 1.6 * BEAT), at(b0), 0.55)
        add_wrapped(buf, bass(midi_hz(root), 1.4 * BEAT), at(b0 + 2), 0.5)
        add_wrapped(buf, bass(midi_hz(root + 7), 0.45 * BEAT), at(b0 + 3.5), 0.35)
        # Plucked arpeggio in eighths, panned gently from side to side.
        pattern = [0, 1, 2, 1, 0, 2, 1, 2]
        for k, i in enumerate(pattern):
            pan = -0.35 if k % 2 == 0 else 0.35
            add_wrapped(buf, pluck(midi_hz(notes[i]), 0.5 * BEAT), at(b0 + 0.5 * k), 0.16, pan)
        # Soft kick on 1 and 3, shaker on every eighth with an accent off the beat.
        add_wrapped(buf, kick(0.35), at(b0), 0.45)
        add_wrapped(buf, kick(0.35), at(b0 + 2), 0.35)
        for k in range(8):
            add_wrapped(buf, shaker(0.12, rng), at(b0 + 0.5 * k), 0.05 if k % 2 == 0 else 0.09, 0.2)

    for beat, length, note in MELODY:
        add_wrapped(buf, marimba(midi_hz(note), length * BEAT), at(beat), 0.42, -0.1)
        # A quiet echo an eighth later on the other side gives the tune some room.
        add_wrapped(buf, marimba(midi_hz(note), length * BEAT), at(beat + 0.75), 0.12, 0.5)

    return normalize(buf, 0.8)


# --- effects -----------------------------------------------------------------------------

def click():
    n = seconds(0.06)
    t = np.arange(n) / RATE
    freq = 1900 - 700 * (t / t[-1])
    tone = np.sin(2 * np.pi * np.cumsum(freq) / RATE) * envelope(n, 0.0008, 0.012)
    rng = np.random.default_rng(3)
    tick = rng.standard_normal(n) * envelope(n, 0.0002, 0.002) * 0.3
    return normalize(fade_out(tone + tick, 0.01), 0.7)


def pop():
    n = seconds(0.14)
    t = np.arange(n) / RATE
    freq = 380 + 900 * (1 - np.exp(-t / 0.025))
    phase = 2 * np.pi * np.cumsum(freq) / RATE
    tone = (np.sin(phase) + 0.2 * np.sin(2 * phase)) * envelope(n, 0.002, 0.035)
    return normalize(fade_out(tone, 0.02), 0.75)


def finish():
    notes = [(0.0, 72), (0.11, 76), (0.22, 79), (0.33, 84), (0.55, 88)]
    out = np.zeros(seconds(1.8))
    for start, note in notes:
        s = bell(midi_hz(note), 1.8 - start)
        i = seconds(start)
        out[i:i + len(s)] += s[:len(out) - i]
    for note in (72, 76, 79):  # the chord that rings under the last note
        s = marimba(midi_hz(note), 1.0)
        i = seconds(0.55)
        out[i:i + len(s)] += 0.35 * s[:len(out) - i]
    return normalize(fade_out(out, 0.3), 0.8)


def downer():
    parts = [(0.0, 0.28, 67), (0.32, 0.28, 66), (0.64, 0.28, 65), (0.96, 0.75, 64)]
    out = np.zeros(seconds(1.8))
    for start, length, note in parts:
        n = seconds(length)
        t = np.arange(n) / RATE
        vibrato = 1.0 + (0.012 * np.sin(2 * np.pi * 5.5 * t) if length > 0.5 else 0.0)
        # The last note sags a little, as a sighing trombone would.
        sag = 1.0 - (0.03 * t / t[-1] if length > 0.5 else 0.0)
        phase = 2 * np.pi * np.cumsum(midi_hz(note) * vibrato * sag) / RATE
        tone = sum(np.sin(k * phase) / k for k in range(1, 7))
        env = np.minimum(1.0, t / 0.04) * np.minimum(1.0, (t[-1] - t) / 0.06 + 0.02)
        # A "wah": the brightness opens and closes over each note.
        wah = 0.5 - 0.5 * np.cos(2 * np.pi * np.minimum(t / length, 1.0))
        soft = sum(np.sin(k * phase) / (k * k) for k in range(1, 4))
        i = seconds(start)
        out[i:i + n] += (soft * (1 - wah) + tone * wah * 0.6) * env
    return normalize(fade_out(out, 0.1), 0.75)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_wav(os.path.join(out, "music_theme.wav"), theme())
    write_wav(os.path.join(out, "click.wav"), click())
    write_wav(os.path.join(out, "pop.wav"), pop())
    write_wav(os.path.join(out, "finish.wav"), finish())
    write_wav(os.path.join(out, "Downer01.wav"), downer())


if __name__ == "__main__":
    main()
