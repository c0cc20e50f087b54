#!/usr/bin/env bash
# Checks the job a print test left against the page the renderer drew on the
# screen: Ghostscript (an independent reader of the job) renders the job at
# 72 dpi, one pixel per point; every staff line the screen drawing has must have
# ink on its row (within a point), and nothing may be inked outside the
# margins. Usage: check-printed-page.sh <folder with printed-page.ps and
# printed-page-expected.txt>. The PNGs stay in the folder for people.
set -euo pipefail
dir=${1:?usage: check-printed-page.sh <folder>}
job="$dir/printed-page.ps"
expected="$dir/printed-page-expected.txt"
[ -s "$job" ] || { echo "no job file $job" >&2; exit 1; }
[ -s "$expected" ] || { echo "no expected rows $expected" >&2; exit 1; }
gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pgmraw -r72 -sOutputFile="$dir/printed-page-gs.pgm" "$job"
gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r72 -sOutputFile="$dir/printed-page-gs.png" "$job"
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
def dark(x, y): return pixels[y * width + x] < 128
rows, margins, min_run = [], None, 100
for line in open(expected):
    parts = line.split()
    if not parts: continue
    if parts[0] == 'margins': margins = [int(v) for v in parts[1:5]]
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
if not rows:
    failures.append('the screen drawing has no staff lines')
print('printed page: %d staff-line rows checked, page %dx%d' % (len(rows), width, height))
for f in failures: print('FAIL:', f)
sys.exit(1 if failures else 0)
PY
