#!/usr/bin/env bash
# Checks the job a print test left against the page the renderer drew on the
# screen: Ghostscript (an independent reader of the job) renders the job at
# 72 dpi, one pixel per point; every staff line the screen drawing has must have
# ink on its row (within a point), and nothing may be inked outside the
# margins nor more than a few points away from the box that holds the screen
# drawing's ink. Usage: check-printed-page.sh <folder with printed-page.ps and
# printed-page-expected.txt>. The PNGs stay in the folder for people.
#
# The page is rendered with antialiasing and a pixel counts as ink when at
# least a quarter of it is covered: a staff line is thinner than a point, and
# without antialiasing Ghostscript drops the lines of a glyph that cover no
# pixel centre at this resolution, although they print.
set -euo pipefail
dir=${1:?usage: check-printed-page.sh <folder>}
job="$dir/printed-page.ps"
expected="$dir/printed-page-expected.txt"
[ -s "$job" ] || { echo "no job file $job" >&2; exit 1; }
[ -s "$expected" ] || { echo "no expected rows $expected" >&2; exit 1; }
render() { gs -q -dSAFER -dNOPAUSE -dBATCH -dTextAlphaBits=4 -dGraphicsAlphaBits=4 -r72 "$@" "$job"; }
render -sDEVICE=pgmraw -sOutputFile="$dir/printed-page-gs.pgm"
render -sDEVICE=png16m -sOutputFile="$dir/printed-page-gs.png"
python3 - "$dir/printed-page-gs.pgm" "$expected" <<'PY'
import sys
pgm, expected = sys.argv[1], sys.argv[2]
data = open(pgm, 'rb').read()
# Binary PGM: P5, width, height, maxval, then the pixels.
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos+1].isspace(): pos += 1
    if data[pos:pos+1] == b'#':
        pos = data.index(b'\n', pos) + 1; continue
    end = pos
    while not data[end:end+1].isspace(): end += 1
    fields.append(data[pos:end]); pos = end
pos += 1
assert fields[0] == b'P5', fields
width, height = int(fields[1]), int(fields[2])
pixels = data[pos:pos + width * height]
def dark(x, y): return pixels[y * width + x] < 192
rows, margins, inked, min_run = [], None, None, 100
for line in open(expected):
    parts = line.split()
    if not parts: continue
    if parts[0] == 'margins': margins = [int(v) for v in parts[1:5]]
    elif parts[0] == 'inked': inked = [int(v) for v in parts[1:5]]
    elif parts[0] == 'row': rows.append(int(parts[1]))
    elif parts[0] == 'run': min_run = int(parts[1])
def longest_run(y):
    best = run = 0
    for x in range(width):
        run = run + 1 if dark(x, y) else 0
        best = max(best, run)
    return best
failures = []
for y in rows:
    if not any(0 <= r < height and longest_run(r) >= min_run for r in (y - 1, y, y + 1)):
        failures.append('no staff line ink near row %d' % y)
if margins:
    left, top, right, bottom = margins
    outside = [(x, y) for y in range(height) for x in range(width)
               if dark(x, y) and (x < left - 1 or x > right + 1 or y < top - 1 or y > bottom + 1)]
    if outside:
        failures.append('%d inked pixels outside the margins, first at %s' % (len(outside), outside[0]))
if inked:
    left, top, right, bottom, slack = inked + [3]
    stray = [(x, y) for y in range(height) for x in range(width)
             if dark(x, y) and (x < left - slack or x > right + slack or y < top - slack or y > bottom + slack)]
    if stray:
        failures.append('%d inked pixels away from the screen drawing (%d,%d)-(%d,%d), first at %s, last at %s'
                        % (len(stray), left, top, right, bottom, stray[0], stray[-1]))
if not rows:
    failures.append('the screen drawing has no staff lines')
print('printed page: %d staff-line rows checked, page %dx%d' % (len(rows), width, height))
for f in failures: print('FAIL:', f)
sys.exit(1 if failures else 0)
PY
