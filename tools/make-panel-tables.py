#!/usr/bin/env python3
"""Generates the button tables of the Clefs, Graphics, Tools, Dynamics, Marks 1, Marks 2, Symbols and
Guitar palette panels and their tooltip strings from the Markdown design document that lists them.

    python3 tools/make-panel-tables.py DESIGN.md

Each panel's table is the Markdown table after the paragraph that names the panel ("Clefs panel (",
"Dynamics (", ...). A row gives the button, its name in quotes, its rectangle, the tool kind (or the
panel's one kind from the paragraph), the tool code, the image index and its face. The sentences
after a table give the button pressed at first ("Initially button N") and the continuations of the
tooltip texts. Writes Stv32App/frame/PanelTables.cpp and Stv32App/resources/PaletteTips.rc."""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..')

# name, paragraph start, C++ table name, tooltip string id of button b, kind when the table has none
PANELS = [
    ('Clefs', 'Clefs panel (', 'Clefs', lambda b: 30068 + b, None),
    ('Graphics', 'Graphics panel (', 'Graphics', lambda b: 30076 + b, None),
    ('Tools', 'Tools panel (', 'Tools', lambda b: 30224 if b == 18 else 30090 + b, 5),
    ('Dynamics', 'Dynamics (', 'Dynamics', lambda b: 30108 + b, 5),
    ('Marks 1', 'Marks 1 (', 'Marks1', lambda b: 30121 + b, 8),
    ('Marks 2', 'Marks 2 (', 'Marks2', lambda b: 30141 + b, 8),
    ('Symbols', 'Symbols (', 'Symbols', lambda b: 30162 + b, None),
    ('Guitar', 'Guitar (', 'Guitar', lambda b: 30189 + b, None),
]

# The texts of the Expressions and Color panels' tooltips, which have no table of their own.
FIXED_TIPS = [
    (30215, 'Click to scroll expressions.'),
    (30216, 'User expression. Double-click to edit.'),
    (30217, 'Color Preset. Double-click to change.'),
    (30218, 'White Color'),
    (30219, 'Black Color'),
]

LINE_GAP_ABOVE = 7

GLYPH = re.compile(r'U\+F0([0-9A-F]{2}) at \((-?\d+), ([+\u2212-]?\d+)\)')
BITMAP = re.compile(r'bitmap (\d+) at \((\d+), (\d+)\)')
SIZE = re.compile(r'size (\d+)')


def number(text):
    return int(text.replace('\u2212', '-').replace('+', ''))


def split_row(line):
    cells = [c.strip() for c in line.strip().strip('|').split('|')]
    return cells


def find_panel(lines, start):
    """The paragraph, the table rows and the sentences after the table of a panel."""
    for i, line in enumerate(lines):
        if line.startswith(start):
            break
    else:
        sys.exit('no paragraph starting with %r' % start)
    paragraph = lines[i]
    j = i + 1
    while not lines[j].startswith('|'):
        j += 1
    header = split_row(lines[j])
    rows = []
    j += 2
    while j < len(lines) and lines[j].startswith('|'):
        rows.append(split_row(lines[j]))
        j += 1
    after = []
    while j < len(lines) and not lines[j].startswith('**') and not lines[j].startswith('|'):
        after.append(lines[j])
        j += 1
        # The next panel's paragraph ends this one's sentences.
        if j < len(lines) and any(lines[j].startswith(p[1]) for p in PANELS):
            break
    return paragraph, header, rows, ' '.join(after)


def parse_face(text, default_size):
    """(kind, size, glyphs, bitmap, text) of a face cell."""
    if text.startswith('line style'):
        return ('kFaceLineStyle', 0, [], 0, None)
    if text.startswith('the text "'):
        words = re.match(r'the text "([^"]*)"', text).group(1)
        size = int(SIZE.search(text).group(1))
        return ('kFaceText', size, [], 0, words)
    m = BITMAP.match(text)
    if m:
        return ('kFaceBitmap', 0, [], int(m.group(1)), None)
    glyphs = [(int(g[0], 16), number(g[1]), number(g[2])) for g in GLYPH.findall(text)]
    if not glyphs:
        sys.exit('face not understood: %r' % text)
    m = SIZE.search(text)
    size = int(m.group(1)) if m else default_size
    kind = 'kFaceChordFont' if 'guitar-chord font' in text else 'kFaceGlyphs'
    return (kind, size, glyphs, 0, None)


def dynamics_characters(text):
    """The characters cell of the Dynamics table: a code 0xNN or letters in quotes."""
    if text.startswith('0x'):
        return [int(text, 16)]
    return [ord(c) for c in text.strip('"')]


def c_string(text):
    out = ''
    for ch in text:
        if ch in '\\"':
            out += '\\' + ch
        elif ord(ch) < 0x20 or ord(ch) > 0x7E:
            out += '\\x%02X' % ord(ch)
        else:
            out += ch
    return '"' + out + '"'


def rc_string(text):
    return '"' + text.replace('"', '""') + '"'


def tips_of(rows, after):
    """Tooltip texts: the names, then the full texts and the continuations the sentences give."""
    names = [r[1].strip('"') for r in rows]
    tips = list(names)
    full = re.search(r'Full tooltip texts of the longer entries: (.*)', after)
    if full:
        for b, text in re.findall(r'(\d+) "([^"]*)"', full.group(1)):
            tips[int(b)] = text
    for m in re.finditer(r'(Every [^.]* tooltip continues after the name|The tooltip texts of buttons (\d+) '
                         r'(to|and) (\d+) continue) with "(.*?)"\.(?: |$)', after):
        tail = m.group(5)
        if m.group(2) is None:
            chosen = range(len(tips))
        elif m.group(3) == 'to':
            chosen = range(int(m.group(2)), int(m.group(4)) + 1)
        else:
            chosen = (int(m.group(2)), int(m.group(4)))
        for b in chosen:
            tips[b] = names[b] + tail
    return tips


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding='utf-8') as f:
        lines = [l.rstrip('\n') for l in f]

    cpp = ['// Generated by tools/make-panel-tables.py: the buttons of the palette panels with',
           '// glyph, bitmap and line-style faces, and how each face is drawn. Do not edit.',
           '',
           '#include "frame/PanelTables.h"',
           '']
    rc = ['// Generated by tools/make-panel-tables.py: the tooltip texts of the palette panels',
          '// after the Notes panel. Do not edit.',
          '',
          'STRINGTABLE',
          'BEGIN']
    for name, start, ident, tip_id, panel_kind in PANELS:
        paragraph, header, rows, after = find_panel(lines, start)
        col = {h: k for k, h in enumerate(header)}
        m = re.search(r'[Ii]nitially button (\d+)', after) or re.search(r'Initially button (\d+)', paragraph)
        if not m:
            sys.exit('no first choice for %s' % name)
        first = int(m.group(1))
        m = re.search(r'size (\d+) for every glyph', paragraph)
        default_size = int(m.group(1)) if m else 0
        tips = tips_of(rows, after)
        buttons = []
        faces = []
        for k, r in enumerate(rows):
            if int(r[0]) != k:
                sys.exit('%s: row %d out of order' % (name, k))
            left, top, right, bottom = (int(v) for v in r[col['Rectangle']].split(','))
            kind = int(r[col['Kind']]) if 'Kind' in col else panel_kind
            code = int(r[col['Code']])
            image = int(r[col['Image index']])
            ix = iy = 0
            if 'Characters' in col:
                chars = dynamics_characters(r[col['Characters']])
                faces.append(('kFaceCentred', 20, [], 0, ''.join(chr(c) for c in chars)))
            else:
                face = parse_face(r[col['Face']], default_size)
                if face[0] == 'kFaceLineStyle':
                    # The sample line's x and the gap above it are not listed: the line runs down
                    # the middle of its button from LINE_GAP_ABOVE pixels below the top.
                    ix, iy = (right - left) // 2, LINE_GAP_ABOVE
                if face[0] == 'kFaceBitmap':
                    m = BITMAP.match(r[col['Face']])
                    ix, iy = int(m.group(2)), int(m.group(3))
                faces.append(face)
            buttons.append((left, top, right, bottom, ix, iy, image, kind, 1 if k == first else 0, code,
                            r[1].strip('"')))
            rc.append('    %d, %s' % (tip_id(k), rc_string(tips[k])))
        cpp.append('PaletteButton %sButtons[k%sButtonCount] = {' % (ident, ident))
        for b in buttons:
            cpp.append('    {%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, L%s},' % (b[:10] + (c_string(b[10]),)))
        cpp.append('};')
        cpp.append('')
        cpp.append('const PanelFace %sFaces[k%sButtonCount] = {' % (ident, ident))
        for kind, size, glyphs, bitmap, text in faces:
            g = glyphs + [(0, 0, 0)] * (2 - len(glyphs))
            cpp.append('    {%s, %d, {{0x%02X, %d, %d}, {0x%02X, %d, %d}}, %d, %s},' % (
                kind, size, g[0][0], g[0][1], g[0][2], g[1][0], g[1][1], g[1][2], bitmap,
                c_string(text) if text is not None else 'nullptr'))
        cpp.append('};')
        cpp.append('')
    for sid, text in FIXED_TIPS:
        rc.append('    %d, %s' % (sid, rc_string(text)))
    rc.append('END')
    with open(os.path.join(ROOT, 'Stv32App', 'frame', 'PanelTables.cpp'), 'w', newline='\n') as f:
        f.write('\n'.join(cpp).rstrip() + '\n')
    with open(os.path.join(ROOT, 'Stv32App', 'resources', 'PaletteTips.rc'), 'w', newline='\n') as f:
        f.write('\n'.join(rc) + '\n')


if __name__ == '__main__':
    main()
