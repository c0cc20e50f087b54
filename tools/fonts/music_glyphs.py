"""The music font's code table: glyph code -> what it shows and how it is built.

The renderer draws code c as the character U+F000 + c and measures it as c. Size convention:
the font size is the staff height, so one em (1000 units) is the distance from the bottom to the
top line and a staff space is 250 units. Glyphs are placed for the point the drawing code puts
their baseline on:
- note heads, rests of a quarter and shorter, accidentals, dots, marks and ornaments: centred on
  the baseline (the staff position they are drawn at);
- combined notes, stems, flags and grace slashes: the head centred on the baseline, the stem on the
  right of the head going up or on its left going down;
- clefs: baseline on the bottom line (percussion clef: second line);
- staff, barlines and barline columns: from the baseline (bottom line) up one em;
- time-signature digits and symbols: centred on the baseline (numerator on the fourth line,
  denominator on the second, symbols on the middle line);
- brace halves: two em tall, centred on the baseline;
- dynamics, "tr" of trill lines, tuplet digits: standing on the baseline like text.
Source "emm" is LilyPond's Emmentaler (staff size 20: staff space 250 units at 1000 units per em);
"serif" is Liberation Serif Bold Italic. Shapes without a source are drawn here.
"""
from glyph_shapes import (bar, blank, ellipse, frame, moved, rect, ring, row, scaled, src,
                          swelling_stroke, text, union)

SP = 250           # staff space
LINE = 32          # staff line thickness
STEM = 32          # stem thickness
HEAD = 326         # width of every note head that takes a stem (Emmentaler's filled head)
THIN = 48          # thin barline
THICK = 150        # heavy barline
BAR_GAP = 75       # gap between the lines of a double barline
DOT_W = 112        # width of a repeat or augmentation dot
LEDGER_W = HEAD + 2 * 80
FLAG_STEP = 208    # distance of stacked flags (the renderer's flag spacing at the normal size)


def emm(name, **kw):
    return src('emm', name, **kw)


def head(name):
    """A note head narrowed or widened to the filled head's width, so that the stem glyphs (placed
    by that width) join every head shape alike."""
    return lambda sources: _fit_head(sources, name)


def _fit_head(sources, name):
    shape = sources.glyph('emm', name)
    return shape.transformed(a=HEAD / shape.advance, advance=HEAD)


def stem_up(head_w=HEAD, length=875):
    return rect(head_w - STEM, 0, head_w, length, advance=head_w)


def stem_down(head_w=HEAD, length=875):
    return rect(0, -length, STEM, 0, advance=head_w)


def note_up(head_name, head_w, flag=None, length=875):
    parts = [head(head_name), stem_up(head_w, length)]
    if flag:
        parts.append(emm(flag, dx=head_w - STEM / 2, dy=length))
    return union(*parts, advance=head_w)


def note_down(head_name, head_w, flag=None, length=875):
    parts = [head(head_name), stem_down(head_w, length)]
    if flag:
        parts.append(emm(flag, dx=STEM / 2, dy=-length))
    return union(*parts, advance=head_w)


def flags_up(count):
    return union(*[emm('flags.u3', dx=HEAD - STEM / 2, dy=875 - i * FLAG_STEP) for i in range(count)],
                 advance=HEAD)


def flags_down(count):
    return union(*[emm('flags.d3', dx=STEM / 2, dy=-875 + i * FLAG_STEP) for i in range(count)],
                 advance=HEAD)


def column(*xs):
    """Barline strokes (x0, x1) from the bottom line up one em."""
    return union(*[rect(x0, 0, x1, 1000) for x0, x1 in xs], advance=max(x1 for _, x1 in xs))


def repeat_dots(x=0):
    return union(emm('dots.dot', dx=x, dy=1.5 * SP), emm('dots.dot', dx=x, dy=2.5 * SP), advance=x + DOT_W)


def digit(name, size):
    """A digit of the numeral set at a fraction of its time-signature size, standing on the baseline."""
    return emm(name, scale=size, x='left', y='bottom')


def centred(name, scale=1.0):
    return emm(name, scale=scale, x='left', y='center')


def small_digit(name):
    return digit(name, 0.6)


def finger(name):
    return centred(name, 0.55)


def tremolo(strokes):
    """Slanted tremolo strokes centred on the baseline and on the glyph's middle."""
    gap = 190
    y0 = -(strokes - 1) * gap / 2.0
    return union(*[bar(0, y0 + i * gap - 60, 320, y0 + i * gap + 60, 70) for i in range(strokes)],
                 advance=320, dx=0)


def brace_half(upper):
    """Half of a brace: two em tall, centred on the baseline; the upper half runs from its tip at the
    top right, thickening, to the cusp at the bottom left; the lower half is its mirror image."""
    w = 400.0
    s = 1 if upper else -1
    return swelling_stroke((0.92 * w, s * 1000), (0.28 * w, s * 880), (0.6 * w, s * -720), (0.0, s * -1000),
                           14, 0.42 * w, advance=w)


def cross_head(thick):
    """A plus-shaped head or mark one space tall, centred on the baseline."""
    h = SP * 0.62
    c = HEAD / 2.0
    return union(rect(c - thick / 2, -h, c + thick / 2, h), rect(c - h, -thick / 2, c + h, thick / 2),
                 advance=HEAD)


def arrow(up):
    head = emm('arrowheads.close.11' if up else 'arrowheads.close.1M1', dx=125, dy=250 if up else -250)
    shaft = rect(125 - 18, -250, 125 + 18, 150) if up else rect(125 - 18, -150, 125 + 18, 250)
    return union(head, shaft, advance=250)


def stick(tip):
    """A percussion stick drawn slanting up to the right, with a tip shape at its top."""
    return union(bar(40, -250, 300, 170, 36), tip, advance=420)


def cymbal(mark_x):
    return union(ellipse(250, 0, 240, 70, advance=500),
                 ellipse(mark_x, 0, 45, 45) if mark_x is not None else blank(0),
                 advance=500)


def drum(mark_x):
    return union(ring(200, 0, 190, 190, 34, advance=400), ellipse(mark_x, 0, 45, 45), advance=400)


def dynamic(letters):
    return row(*[emm(ch) for ch in letters], gap=-20)


def octave_text(word):
    return text('serif', word, scale=0.62, x='left', y='center')


def tempo_symbol():
    quarter = scaled(note_up('noteheads.s2', HEAD), 0.7)
    equals = union(rect(0, 60, 260, 100), rect(0, 180, 260, 220), advance=260)
    return row(quarter, moved(equals, 60, 0, advance=320))


def wavy(element, count, vertical):
    """Repeated trill or arpeggio elements: horizontal ones centred on the baseline, vertical ones
    centred on the origin and rising from the baseline."""
    if vertical:
        return union(*[emm(element, dx=-100, dy=i * SP) for i in range(count)], advance=200)
    return union(*[emm(element, dx=56 + i * SP, dy=-100) for i in range(count)], advance=count * SP)


# code, meaning, recipe
GLYPHS = [
    (0x20, "blank note head: a head's width, no ink", blank(HEAD)),
    (0x22, "double slash (caesura)", centred('scripts.caesura.straight')),
    (0x23, "sharp (narrowed to 0.94 space so that key-signature sharps one space apart stay clear)",
     emm('accidentals.sharp', xscale=0.85)),
    (0x25, "segno", centred('scripts.segno')),
    (0x26, "treble clef (G clef), baseline on the bottom line", emm('clefs.G', dy=SP)),
    (0x27, "staccatissimo above the note (wedge pointing down)", centred('scripts.ustaccatissimo')),
    (0x28, "left parenthesis of accidentals, two spaces tall on the baseline",
     emm('accidentals.leftparen', x='left', y='bottom', advance=150)),
    (0x29, "right parenthesis of accidentals", emm('accidentals.rightparen', x='left', y='bottom', advance=150)),
    (0x2A, "pedal up (asterisk)", centred('pedal.*')),
    (0x2B, "stopped (plus)", centred('scripts.stopped')),
    (0x2C, "comma (breath mark)", centred('scripts.rcomma')),
    (0x2D, "tenuto", centred('scripts.tenuto')),
    (0x2E, "augmentation dot, staccato", emm('dots.dot')),
    (0x2F, "percussion clef, baseline on the second line", emm('clefs.percussion', dy=SP)),
    (0x30, "time-signature digit 0", emm('zero', dy=-SP)),
    (0x31, "time-signature digit 1", emm('one', dy=-SP)),
    (0x32, "time-signature digit 2", emm('two', dy=-SP)),
    (0x33, "time-signature digit 3", emm('three', dy=-SP)),
    (0x34, "time-signature digit 4", emm('four', dy=-SP)),
    (0x35, "time-signature digit 5", emm('five', dy=-SP)),
    (0x36, "time-signature digit 6", emm('six', dy=-SP)),
    (0x37, "time-signature digit 7", emm('seven', dy=-SP)),
    (0x38, "time-signature digit 8", emm('eight', dy=-SP)),
    (0x39, "time-signature digit 9", emm('nine', dy=-SP)),
    (0x3C, "cymbal edge", cymbal(470)),
    (0x3D, "staff segment: five lines from the baseline up one em", union(
        *[rect(0, i * SP - LINE / 2, 1000, i * SP + LINE / 2) for i in range(5)], advance=1000)),
    (0x3E, "accent", centred('scripts.sforzato')),
    (0x3F, "bass clef (F clef), baseline on the bottom line", emm('clefs.F', dy=3 * SP)),
    (0x42, "C clef, baseline on the bottom line (alto; one line higher: tenor)", emm('clefs.C', dy=2 * SP)),
    (0x43, "cut time", emm('timesig.C22')),
    (0x44, "drum edge", drum(330)),
    (0x45, "eighth note, stem down", note_down('noteheads.s2', HEAD, 'flags.d3')),
    (0x46, "mf (mezzo forte)", dynamic('mf')),
    (0x48, "half note, stem down", note_down('noteheads.s1', HEAD)),
    (0x49, "small sharp above an ornament", centred('accidentals.sharp', 0.6)),
    (0x4A, "eighth flag of a stem-down head (flag at the default stem end)", flags_down(1)),
    (0x4B, "two flags of a stem-down head, one flag step apart", flags_down(2)),
    (0x4C, "lower tip of a group bracket", emm('brackettips.down')),
    (0x4D, "inverted mordent (with vertical stroke)", centred('scripts.mordent')),
    (0x4E, "cymbal bell", cymbal(250)),
    (0x4F, "harmonic 2 (open circle)", centred('scripts.open')),
    (0x50, "mp (mezzo piano)", dynamic('mp')),
    (0x51, "quarter note, stem down", note_down('noteheads.s2', HEAD)),
    (0x52, "32nd note, stem down", note_down('noteheads.s2', HEAD, 'flags.d5', 1063)),
    (0x53, "sf (sforzando, first part)", dynamic('sf')),
    (0x54, "turn", centred('scripts.turn')),
    (0x55, "fermata above the note", centred('scripts.ufermata')),
    (0x56, "inverted turn", centred('scripts.reverseturn')),
    (0x57, "breve (double whole note)", emm('noteheads.sM1')),
    (0x58, "16th note, stem down", note_down('noteheads.s2', HEAD, 'flags.d4')),
    (0x59, "hard mallet", stick(ellipse(320, 200, 80, 80))),
    (0x5A, "fz (forzando)", dynamic('fz')),
    (0x5B, "heavy barline", column((0, THICK))),
    (0x5D, "repeat-start sign: heavy line, thin line and dots (its width places the dots)",
     union(column((0, THICK), (THICK + BAR_GAP, THICK + BAR_GAP + THIN)),
           repeat_dots(THICK + 2 * BAR_GAP + THIN + 25))),
    (0x5E, "heavy accent above the note (marcato)", centred('scripts.umarcato')),
    (0x5F, "ledger line, centred on the baseline", rect(0, -25, LEDGER_W, 25)),
    (0x60, "trill sign of trill lines, standing on the baseline", emm('scripts.trill', x='left', y='bottom')),
    (0x61, "soft mallet", stick(ring(320, 200, 85, 85, 30))),
    (0x62, "flat", emm('accidentals.flat')),
    (0x63, "common time", emm('timesig.C44')),
    (0x64, "drum centre", drum(200)),
    (0x65, "eighth note, stem up", note_up('noteheads.s2', HEAD, 'flags.u3')),
    (0x66, "f (forte)", dynamic('f')),
    (0x67, "vertical wavy-line element (arpeggio), rising from the baseline", wavy('scripts.arpeggio', 2, True)),
    (0x68, "half note, stem up", note_up('noteheads.s1', HEAD)),
    (0x69, "small flat above an ornament", centred('accidentals.flat', 0.6)),
    (0x6A, "eighth flag of a stem-up head (flag at the default stem end)", flags_up(1)),
    (0x6B, "two flags of a stem-up head, one flag step apart", flags_up(2)),
    (0x6C, "thin barline", column((0, THIN))),
    (0x6D, "mordent; also the horizontal wavy-line element, one space per wave",
     wavy('scripts.trill_element', 2, False)),
    (0x6E, "natural", emm('accidentals.natural')),
    (0x6F, "harmonic 1 (small circle)", centred('scripts.flageolet')),
    (0x70, "p (piano)", dynamic('p')),
    (0x71, "quarter note, stem up", note_up('noteheads.s2', HEAD)),
    (0x72, "32nd note, stem up", note_up('noteheads.s2', HEAD, 'flags.u5', 1063)),
    (0x74, "stick", stick(ellipse(300, 170, 40, 40))),
    (0x75, "fermata below the note", centred('scripts.dfermata')),
    (0x76, "heavy accent below the note (inverted marcato)", centred('scripts.dmarcato')),
    (0x77, "whole note", emm('noteheads.s0')),
    (0x78, "16th note, stem up", note_up('noteheads.s2', HEAD, 'flags.u4')),
    (0x79, "brush", union(bar(40, -250, 240, 80, 36), bar(240, 80, 200, 300, 22), bar(240, 80, 300, 290, 22),
                          bar(240, 80, 390, 250, 22), advance=420)),
    (0x7A, "z (sforzando, last part)", dynamic('z')),
    (0x7B, "repeat dots in the second and third spaces", repeat_dots()),
    (0x7E, "wave (short trill)", centred('scripts.prall')),
    (0x82, "128th note, stem down", note_down('noteheads.s2', HEAD, 'flags.d7', 1500)),
    (0x84, "fingering 0", finger('zero')),
    (0x85, "fingering 1", finger('one')),
    (0x86, "fingering 2", finger('two')),
    (0x87, "fingering 3", finger('three')),
    (0x88, "fingering 4", finger('four')),
    (0x89, "fingering 5", finger('five')),
    (0x8D, "128th note, stem up", note_up('noteheads.s2', HEAD, 'flags.u7', 1500)),
    (0x9F, "thick plus: thick stopped mark, head shape 6", cross_head(100)),
    (0xA1, "pedal down (Ped.)", row(emm('pedal.Ped'), emm('pedal..'), x='left', y='center')),
    (0xA2, "tuplet digit 4", small_digit('four')),
    (0xA3, "tuplet digit 3", small_digit('three')),
    (0xA4, "tuplet digit 6", small_digit('six')),
    (0xA5, "tuplet digit 8; octave mark of clefs", small_digit('eight')),
    (0xA6, "tuplet digit 7", small_digit('seven')),
    (0xA7, "upper half of a brace", brace_half(True)),
    (0xA8, "32nd rest", emm('rests.5')),
    (0xAA, "tuplet digit 2", small_digit('two')),
    (0xAC, "heavy accent with staccato below the note (dot above)",
     union(emm('scripts.dmarcato', x='left', dy=-40), emm('dots.dot', dx=69, dy=120), dy=-20)),
    (0xAD, "hollow square head (shape 3, half and longer)", frame(0, -125, HEAD, 125, 45)),
    (0xAE, "staccatissimo below the note (wedge pointing up)", centred('scripts.dstaccatissimo')),
    (0xB0, "tuplet digit 5", small_digit('five')),
    (0xB1, "hollow diamond head (shape 2, half and longer)", head('noteheads.s1diamond')),
    (0xB2, "up bow", centred('scripts.upbow')),
    (0xB3, "down bow", centred('scripts.downbow')),
    (0xB5, "double mordent", centred('scripts.prallprall')),
    (0xB7, "whole rest, hanging from the line one space above the baseline", emm('rests.0', dy=SP)),
    (0xB8, "ppp (pianississimo)", dynamic('ppp')),
    (0xB9, "pp (pianissimo)", dynamic('pp')),
    (0xBA, "double flat", emm('accidentals.flatflat')),
    (0xBB, "tuplet digit 9", small_digit('nine')),
    (0xBC, "tuplet digit 0", small_digit('zero')),
    (0xBE, "tremolo, three strokes", tremolo(3)),
    (0xBF, "tremolo, four strokes", tremolo(4)),
    (0xC0, "circle: head shape 4, ring of shape 15 (drawn at twice the size), dead note",
     ring(HEAD / 2.0, 0, HEAD / 2.0, 136, 40, advance=HEAD)),
    (0xC1, "tuplet digit 1", small_digit('one')),
    (0xC2, "upper tip of a group bracket", emm('brackettips.up')),
    (0xC3, "octave up, start (8va)", octave_text('8va')),
    (0xC4, "ff (fortissimo)", dynamic('ff')),
    (0xC5, "16th rest", emm('rests.4')),
    (0xC6, "64th note, stem up", note_up('noteheads.s2', HEAD, 'flags.u6', 1250)),
    (0xC7, "stem segment going up one space, on the right of a head", rect(HEAD - STEM, 0, HEAD, SP + 10, advance=HEAD)),
    (0xC8, "stem segment going down one space, on the left of a head", rect(0, -SP - 10, STEM, 0, advance=STEM)),
    (0xCE, "quarter rest", emm('rests.2')),
    (0xCF, "filled note head (stem down; also the reference head width)", emm('noteheads.s2')),
    (0xD0, "breve rest; filled square head (shape 3)", emm('rests.M1', y='center')),
    (0xD1, "filled diamond head (shape 2)", head('noteheads.s2diamond')),
    (0xD2, "heavy-thin double barline (also the group bracket's line)",
     column((0, THICK), (THICK + BAR_GAP, THICK + BAR_GAP + THIN))),
    (0xD3, "thin-heavy double barline, with room on its left for repeat dots",
     column((DOT_W + 100, DOT_W + 100 + THIN), (DOT_W + 100 + THIN + BAR_GAP, DOT_W + 100 + THIN + BAR_GAP + THICK))),
    (0xD4, "measure repeat", union(bar(60, -190, 440, 190, 110), ellipse(90, 150, 55, 55), ellipse(410, -150, 55, 55),
                                   advance=500)),
    (0xD7, "octave down, start (8vb)", octave_text('8vb')),
    (0xD9, "trill (tr)", centred('scripts.trill')),
    (0xDC, "double sharp", emm('accidentals.doublesharp')),
    (0xDE, "coda", centred('scripts.coda')),
    (0xE1, "circled cross head (shapes 1 and 8)", head('noteheads.s2xcircle')),
    (0xE2, "cross head (shape 1, quarter and shorter)", head('noteheads.s2cross')),
    (0xE4, "eighth rest", emm('rests.3')),
    (0xE5, "128th rest", emm('rests.7')),
    (0xE6, "tremolo, one stroke", tremolo(1)),
    (0xE7, "tremolo, two strokes", tremolo(2)),
    (0xE8, "heavy accent with staccato above the note (dot below)",
     union(emm('scripts.umarcato', x='left', dy=40), emm('dots.dot', dx=69, dy=-120), dy=20)),
    (0xE9, "small natural above an ornament", centred('accidentals.natural', 0.6)),
    (0xEA, "lower half of a brace", brace_half(False)),
    (0xEB, "triangle head (shape 5)", head('noteheads.s2triangle')),
    (0xEC, "fff (fortississimo)", dynamic('fff')),
    (0xEE, "half rest, standing on the baseline", emm('rests.1')),
    (0xEF, "64th note, stem down", note_down('noteheads.s2', HEAD, 'flags.d6', 1250)),
    (0xF1, "dashed barline", union(*[rect(0, 25 + i * SP, THIN, 175 + i * SP) for i in range(4)], advance=THIN)),
    (0xF2, "tempo indication (quarter note equals)", tempo_symbol()),
    (0xF3, "slash head (shape 7, quarter and shorter)", head('noteheads.s2slash')),
    (0xF4, "64th rest", emm('rests.6')),
    (0xF5, "hollow slash head (shape 7, half and longer)", head('noteheads.s1slash')),
    (0xF6, "filled note head (stem up)", emm('noteheads.s2')),
    (0xF7, "grace slash across a stem going down", bar(-170, -700, 200, -420, 36, advance=HEAD)),
    (0xF8, "grace slash across a stem going up", bar(HEAD - 200, 420, HEAD + 170, 700, 36, advance=HEAD)),
    (0xF9, "tune down (arrow down)", arrow(False)),
    (0xFA, "hollow note head (half note)", head('noteheads.s1')),
    (0xFE, "tune up (arrow up)", arrow(True)),
]


def check_table():
    codes = [c for c, _, _ in GLYPHS]
    assert len(codes) == len(set(codes)), 'a code occurs twice in the music table'
    assert all(0x20 <= c <= 0xFF for c in codes), 'music codes lie in 0x20-0xFF'
    return codes
