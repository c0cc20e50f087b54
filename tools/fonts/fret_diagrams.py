"""The three guitar chord-diagram faces "FretsA", "FretsB" and "FretsC".

A chord symbol's 16-bit diagram code picks the face by bits 8-9 (0 FretsA, 1 FretsB, 2 FretsC) and
the glyph by its low byte; the renderer draws it at 30 points with the baseline 25 points below
the chord name, so a diagram stands on the baseline and is about three quarters of an em tall.

Only part of the program's diagram table is known: the major and minor chords of the twelve roots
(chord types 0 and 1), which live in FretsA. Their fingerings below are the common open-position
and barre shapes. FretsB holds the blank diagram shown for a chord with a custom name (0xE1);
FretsC has no known glyph yet.
"""
from glyph_shapes import bar, blank, ellipse, rect, ring, text, union

STRINGS = 6
STRING_X0 = 70
STRING_STEP = 140
NUT_Y = 611       # the lowest fret line stands on the baseline
FRET_STEP = 150
FRETS_SHOWN = 4
GRID = 22
ADVANCE = 900

# Frets from the lowest string (6) to the highest (1); None = not played, 0 = open.
_x = None
MAJOR = {'C': [_x, 3, 2, 0, 1, 0], 'C#': [_x, 4, 6, 6, 6, 4], 'D': [_x, _x, 0, 2, 3, 2],
         'D#': [_x, 6, 8, 8, 8, 6], 'E': [0, 2, 2, 1, 0, 0], 'F': [1, 3, 3, 2, 1, 1],
         'F#': [2, 4, 4, 3, 2, 2], 'G': [3, 2, 0, 0, 0, 3], 'G#': [4, 6, 6, 5, 4, 4],
         'A': [_x, 0, 2, 2, 2, 0], 'A#': [_x, 1, 3, 3, 3, 1], 'B': [_x, 2, 4, 4, 4, 2]}
MINOR = {'C': [_x, 3, 5, 5, 4, 3], 'C#': [_x, 4, 6, 6, 5, 4], 'D': [_x, _x, 0, 2, 3, 1],
         'D#': [_x, 6, 8, 8, 7, 6], 'E': [0, 2, 2, 0, 0, 0], 'F': [1, 3, 3, 1, 1, 1],
         'F#': [2, 4, 4, 2, 2, 2], 'G': [3, 5, 5, 3, 3, 3], 'G#': [4, 6, 6, 4, 4, 4],
         'A': [_x, 0, 2, 2, 1, 0], 'A#': [_x, 1, 3, 3, 2, 1], 'B': [_x, 2, 4, 4, 3, 2]}
ROOTS = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B']

# Diagram codes of chord types 0 (major) and 1 (minor), by root pitch class C..B.
MAJOR_CODES = [67, 81, 68, 82, 69, 70, 83, 71, 84, 65, 85, 66]
MINOR_CODES = [99, 113, 100, 114, 101, 102, 115, 103, 116, 97, 117, 98]


def _string_x(i):
    return STRING_X0 + i * STRING_STEP


def diagram(frets=None):
    """A fret grid with the given fingering (None draws the blank grid)."""
    markers = frets is not None
    frets = frets if markers else [0] * STRINGS
    played = [f for f in frets if f]
    top = max(played) if played else 0
    base = 1 if top <= FRETS_SHOWN else min(played)
    parts = []
    x_first, x_last = _string_x(0), _string_x(STRINGS - 1)
    for i in range(STRINGS):
        x = _string_x(i)
        parts.append(rect(x - GRID / 2, NUT_Y - FRETS_SHOWN * FRET_STEP, x + GRID / 2, NUT_Y))
    for j in range(FRETS_SHOWN + 1):
        y = NUT_Y - j * FRET_STEP
        thick = 60 if (j == 0 and base == 1) else GRID
        parts.append(rect(x_first - GRID / 2, y - GRID / 2, x_last + GRID / 2, y - GRID / 2 + thick))
    for i, f in enumerate(frets if markers else []):
        x = _string_x(i)
        if f is None:
            parts.append(bar(x - 34, NUT_Y + 50, x + 34, NUT_Y + 118, 20))
            parts.append(bar(x - 34, NUT_Y + 118, x + 34, NUT_Y + 50, 20))
        elif f == 0:
            parts.append(ring(x, NUT_Y + 84, 36, 36, 16))
        else:
            parts.append(ellipse(x, NUT_Y - (f - base + 0.5) * FRET_STEP, 52, 52))
    first = next((i for i, f in enumerate(frets) if f is not None), None)
    low = min(played) if played else 0
    if (first is not None and played and 0 not in frets and frets[first] == low
            and frets[-1] == low and frets.count(low) >= 2):
        y = NUT_Y - (low - base + 0.5) * FRET_STEP
        parts.append(rect(_string_x(first), y - 36, _string_x(STRINGS - 1), y + 36))
    if base > 1:
        parts.append(text('sans', str(base), scale=0.2, dx=_string_x(STRINGS - 1) + 60,
                          dy=NUT_Y - 0.5 * FRET_STEP - 70))
    return union(*parts, advance=ADVANCE)


def frets_a():
    glyphs = [(0x20, 'space', blank(ADVANCE // 2)),
              (0x40, 'chord diagram of the palette button (C major shape)', diagram(MAJOR['C']))]
    for root, code in zip(ROOTS, MAJOR_CODES):
        glyphs.append((code, '%s major' % root, diagram(MAJOR[root])))
    for root, code in zip(ROOTS, MINOR_CODES):
        glyphs.append((code, '%s minor' % root, diagram(MINOR[root])))
    return glyphs


def frets_b():
    return [(0x20, 'space', blank(ADVANCE // 2)),
            (0xE1, 'blank diagram of a chord with a custom name', diagram(None))]


def frets_c():
    return [(0x20, 'space', blank(ADVANCE // 2))]
