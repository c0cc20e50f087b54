#!/usr/bin/python3
"""Generates the program's fonts as TrueType (glyf) files into an output folder:

  Corvina.ttf                music symbol font (Windows symbol cmap, U+F000 + code)
  StavioInkMusic.ttf         the same codes in a hand-drawn style
  FretsA.ttf FretsB.ttf FretsC.ttf   guitar chord-diagram symbol fonts
  StavioInkScript.ttf StavioInkScriptCased.ttf   handwriting text faces
  LICENSE-OFL-1.1.txt, FONTS-NOTICE.txt, music-codes.txt

Sources come from Debian packages (lilypond-fonts, fonts-comic-neue, fonts-liberation2).
Run with Debian's /usr/bin/python3 (it has fontTools).
Usage: make_fonts.py OUTPUT_DIR
"""
import glob
import math
import os
import shutil
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4, table__c_m_a_p

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, HERE)

import fret_diagrams  # noqa: E402
import music_glyphs  # noqa: E402
from glyph_shapes import Sources  # noqa: E402

def _emmentaler():
    """LilyPond's Emmentaler at staff size 20 (its staff space is 250 units of a 1000-unit em)."""
    found = sorted(glob.glob('/usr/share/lilypond/*/fonts/otf/emmentaler-20.otf'))
    return found[-1] if found else '/usr/share/lilypond/fonts/otf/emmentaler-20.otf'


SOURCES = {
    'emm': _emmentaler(),
    'serif': '/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf',
    'sans': '/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf',
}
SCRIPT_REGULAR = '/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf'
SCRIPT_CASED = '/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf'
VERSION = 'Version 1.000'
NOTICE = ('Generated for Stavio. Glyphs derived from Emmentaler (LilyPond, SIL Open Font License 1.1) '
          'and Liberation fonts (SIL Open Font License 1.1).')


def source_files():
    """Every file the generated fonts depend on (for the install script's cache key)."""
    return sorted(set(SOURCES.values()) | {SCRIPT_REGULAR, SCRIPT_CASED})


# --- hand-drawn variant ------------------------------------------------------------------------

def _embolden(coords, ends, strength):
    """Pushes every contour outward by `strength` units along its corner bisectors (TrueType
    direction: outer contours clockwise), the way FreeType emboldens outlines."""
    out = list(coords)
    start = 0
    for end in ends:
        pts = coords[start:end + 1]
        n = len(pts)
        for i in range(n):
            p = pts[i]
            prev = next((pts[(i - k) % n] for k in range(1, n) if pts[(i - k) % n] != p), None)
            nxt = next((pts[(i + k) % n] for k in range(1, n) if pts[(i + k) % n] != p), None)
            if prev is None or nxt is None:
                continue
            ix, iy = p[0] - prev[0], p[1] - prev[1]
            ox, oy = nxt[0] - p[0], nxt[1] - p[1]
            li, lo = math.hypot(ix, iy), math.hypot(ox, oy)
            ix, iy, ox, oy = ix / li, iy / li, ox / lo, oy / lo
            d = ix * ox + iy * oy
            if d <= -0.9375:       # a turn of more than about 160 degrees: leave the point
                continue
            d += 1.0
            sx, sy = -(iy + oy), ix + ox
            q = -(ox * iy - oy * ix)
            limit = min(li, lo)
            if strength * q <= limit * d:
                sx, sy = sx * strength / d, sy * strength / d
            else:
                sx, sy = sx * limit / q, sy * limit / q
            out[start + i] = (p[0] + sx, p[1] + sy)
        start = end + 1
    return out


def hand_drawn(glyph, code):
    """Heavier, slightly wavering strokes: the InkMusic look. The wave of y along x repeats every
    500 units so that staff segments and barline columns still join when repeated."""
    if glyph.numberOfContours <= 0:
        return glyph
    coords = [tuple(c) for c in glyph.coordinates]
    coords = _embolden(coords, glyph.endPtsOfContours, 13.0)
    phase = (code % 7) * 0.9
    moved = []
    for x, y in coords:
        moved.append((round(x + 14.0 * math.sin(2 * math.pi * y / 500.0 + phase)),
                      round(y + 12.0 * math.sin(2 * math.pi * x / 500.0))))
    glyph.coordinates = type(glyph.coordinates)(moved)
    return glyph


# --- symbol fonts -------------------------------------------------------------------------------

def _tt_glyph(shape):
    pen = TTGlyphPen(None)
    shape.draw(Cu2QuPen(pen, max_err=1.0, reverse_direction=True))
    return pen.glyph()


def _name_strings(family):
    return {
        'copyright': NOTICE,
        'familyName': family,
        'styleName': 'Regular',
        'uniqueFontIdentifier': 'Stavio: %s' % family,
        'fullName': family,
        'version': VERSION,
        'psName': family.replace(' ', ''),
        'licenseDescription': 'This Font Software is licensed under the SIL Open Font License, '
                              'Version 1.1 (see LICENSE-OFL-1.1.txt).',
    }


def _add_symbol_names(font):
    """Symbol fonts carry their Windows names under the symbol encoding too."""
    name = font['name']
    for rec in list(name.names):
        if rec.platformID == 3 and rec.platEncID == 1:
            name.setName(rec.toUnicode(), rec.nameID, 3, 0, rec.langID)


def build_symbol_font(family, glyph_table, sources, path, transform=None):
    order = ['.notdef']
    glyphs = {'.notdef': _tt_glyph(music_glyphs.blank(250)(sources))}
    advances = {'.notdef': 250}
    cmap = {}
    for code, _meaning, recipe in glyph_table:
        shape = recipe(sources)
        name = 'uniF%03X' % code
        glyph = _tt_glyph(shape)
        if glyph.numberOfContours == 0 and code != 0x20:
            raise ValueError('%s: glyph 0x%02X has no outline' % (family, code))
        if transform is not None:
            glyph = transform(glyph, code)
        order.append(name)
        glyphs[name] = glyph
        advances[name] = int(round(shape.advance))
        cmap[0xF000 + code] = name

    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({})
    fb.setupGlyf(glyphs)
    glyf = fb.font['glyf']
    metrics = {}
    y_max, y_min = 0, 0
    for name in order:
        g = glyf[name]
        g.recalcBounds(glyf)
        xmin = g.xMin if g.numberOfContours else 0
        metrics[name] = (advances[name], xmin)
        if g.numberOfContours:
            y_max, y_min = max(y_max, g.yMax), min(y_min, g.yMin)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=y_max, descent=y_min)
    fb.setupNameTable(_name_strings(family), mac=False)
    _add_symbol_names(fb.font)
    codes = sorted(cmap)
    fb.setupOS2(usWeightClass=400, fsType=0, fsSelection=0x40, achVendID='STAV',
                sTypoAscender=y_max, sTypoDescender=y_min, sTypoLineGap=0,
                usWinAscent=y_max, usWinDescent=-y_min,
                ulCodePageRange1=1 << 31, ulCodePageRange2=0,
                usFirstCharIndex=codes[0], usLastCharIndex=codes[-1])
    fb.setupPost()

    table = table__c_m_a_p()
    table.tableVersion = 0
    sub = cmap_format_4(4)
    sub.platformID, sub.platEncID, sub.language = 3, 0, 0
    sub.cmap = cmap
    table.tables = [sub]
    fb.font['cmap'] = table
    fb.save(path)


# --- text faces ---------------------------------------------------------------------------------

def build_text_face(source, family, path):
    """Converts an OpenType (CFF) face to TrueType outlines and renames it."""
    font = TTFont(source)
    order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyf = newTable('glyf')
    glyf.glyphOrder = order
    glyf.glyphs = {}
    for name in order:
        pen = TTGlyphPen(None)
        glyph_set[name].draw(Cu2QuPen(pen, max_err=1.0, reverse_direction=True))
        glyf.glyphs[name] = pen.glyph()
    font['loca'] = newTable('loca')
    font['glyf'] = glyf
    del font['CFF ']
    for tag in ('VORG', 'DSIG'):
        if tag in font:
            del font[tag]
    hmtx = font['hmtx']
    for name in order:
        g = glyf.glyphs[name]
        g.recalcBounds(glyf)
        hmtx[name] = (hmtx[name][0], g.xMin if g.numberOfContours else 0)
    maxp = newTable('maxp')
    maxp.tableVersion = 0x00010000
    for field in ('maxZones', 'maxTwilightPoints', 'maxStorage', 'maxFunctionDefs',
                  'maxInstructionDefs', 'maxStackElements', 'maxSizeOfInstructions',
                  'maxComponentElements'):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    font['maxp'] = maxp
    post = font['post']
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = order
    font.sfntVersion = '\x00\x01\x00\x00'

    name = font['name']
    ps = family.replace(' ', '')
    keep = (0, 5, 7, 8, 9, 11, 12, 13, 14)
    name.names = [r for r in name.names if r.nameID in keep]
    for plat, enc, lang in ((3, 1, 0x409), (1, 0, 0)):
        for nid, value in ((1, family), (2, 'Regular'), (3, 'Stavio: %s' % family), (4, family), (6, ps)):
            name.setName(value, nid, plat, enc, lang)
    os2 = font['OS/2']
    os2.usWeightClass = 400
    os2.fsSelection = (os2.fsSelection & ~0x61) | 0x40
    os2.achVendID = 'STAV'
    font['head'].macStyle = 0
    font.save(path)


def write_codes(path):
    with open(path, 'w') as out:
        for code, meaning, _ in music_glyphs.GLYPHS:
            out.write('0x%02X\t%s\n' % (code, meaning))


def main(argv):
    if len(argv) != 2:
        sys.stderr.write('usage: make_fonts.py OUTPUT_DIR\n')
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    missing = [p for p in source_files() if not os.path.exists(p)]
    if missing:
        sys.stderr.write('make_fonts: missing source fonts: %s\n' % ', '.join(missing))
        return 1
    music_glyphs.check_table()
    sources = Sources(SOURCES)
    build_symbol_font('Corvina', music_glyphs.GLYPHS, sources, os.path.join(out, 'Corvina.ttf'))
    build_symbol_font('Stavio InkMusic', music_glyphs.GLYPHS, sources,
                      os.path.join(out, 'StavioInkMusic.ttf'), transform=hand_drawn)
    for family, table in (('FretsA', fret_diagrams.frets_a()), ('FretsB', fret_diagrams.frets_b()),
                          ('FretsC', fret_diagrams.frets_c())):
        build_symbol_font(family, table, sources, os.path.join(out, family + '.ttf'))
    build_text_face(SCRIPT_REGULAR, 'Stavio InkScript', os.path.join(out, 'StavioInkScript.ttf'))
    build_text_face(SCRIPT_CASED, 'Stavio InkScript Cased', os.path.join(out, 'StavioInkScriptCased.ttf'))
    for name in ('LICENSE-OFL-1.1.txt', 'FONTS-NOTICE.txt'):
        shutil.copyfile(os.path.join(HERE, 'licenses', name), os.path.join(out, name))
    write_codes(os.path.join(out, 'music-codes.txt'))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
