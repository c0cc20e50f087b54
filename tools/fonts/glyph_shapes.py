"""Outline building blocks for the generated fonts.

A Shape is a list of pen operations (fontTools RecordingPen values) in font units of a
1000-unit em, plus an advance width. Every contour is kept in PostScript direction (outer
contours counter-clockwise, holes clockwise); the font writer reverses them once into
TrueType direction. Sources are read from Debian's font packages at generation time.
"""
import math

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.pens.reverseContourPen import ReverseContourPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

UPM = 1000


class Shape:
    def __init__(self, ops=None, advance=0):
        self.ops = list(ops or [])
        self.advance = advance

    def draw(self, pen):
        for op, args in self.ops:
            getattr(pen, op)(*args)

    def bounds(self):
        pen = BoundsPen(None)
        self.draw(pen)
        return pen.bounds  # None for an empty shape

    def transformed(self, a=1.0, b=0.0, c=0.0, d=1.0, dx=0.0, dy=0.0, advance=None):
        rec = RecordingPen()
        self.draw(TransformPen(rec, (a, b, c, d, dx, dy)))
        return Shape(rec.value, self.advance * a if advance is None else advance)

    def moved(self, dx=0.0, dy=0.0, advance=None):
        return self.transformed(dx=dx, dy=dy, advance=advance)

    def scaled(self, s, advance=None):
        return self.transformed(a=s, d=s, advance=advance)


class Sources:
    """The source fonts, opened once per generator run."""

    def __init__(self, paths):
        self.paths = dict(paths)
        self._fonts = {}

    def font(self, key):
        if key not in self._fonts:
            self._fonts[key] = TTFont(self.paths[key])
        return self._fonts[key]

    def glyph(self, key, name):
        font = self.font(key)
        glyphs = font.getGlyphSet()
        if name not in glyphs:
            raise KeyError('%s has no glyph %r' % (self.paths[key], name))
        rec = RecordingPen()
        upm = font['head'].unitsPerEm
        scale = UPM / upm
        target = TransformPen(rec, (scale, 0, 0, scale, 0, 0))
        # TrueType sources run clockwise: turn them to PostScript direction like the rest.
        pen = target if 'CFF ' in font else ReverseContourPen(target)
        glyphs[name].draw(pen)
        return Shape(rec.value, glyphs[name].width * scale)

    def char(self, key, ch):
        font = self.font(key)
        name = font.getBestCmap().get(ord(ch))
        if name is None:
            raise KeyError('%s has no character %r' % (self.paths[key], ch))
        return self.glyph(key, name)


# --- recipes -------------------------------------------------------------------------------
# A recipe is a callable taking Sources and returning a Shape; the glyph tables are lists of
# recipes so that they read as one line per glyph.

def _align(shape, x=None, y=None, advance=None):
    b = shape.bounds()
    dx = dy = 0.0
    if b is not None:
        if x == 'left':
            dx = -b[0]
        elif x == 'center':
            dx = -(b[0] + b[2]) / 2.0
        if y == 'center':
            dy = -(b[1] + b[3]) / 2.0
        elif y == 'bottom':
            dy = -b[1]
        elif y == 'top':
            dy = -b[3]
    adv = shape.advance
    if x == 'left' and b is not None:
        adv = b[2] - b[0]
    if advance is not None:
        adv = advance
    return shape.moved(dx, dy, advance=adv)


def src(key, name, scale=1.0, dx=0, dy=0, x=None, y=None, advance=None, xscale=1.0):
    """A glyph of a source font, scaled (xscale narrows or widens it further), optionally aligned
    (x: 'left'/'center'; y: 'center'/'bottom'/'top') and then moved by (dx, dy)."""
    def build(sources):
        shape = sources.glyph(key, name).transformed(a=scale * xscale, d=scale)
        shape = _align(shape, x, y, advance)
        return shape.moved(dx, dy)
    return build


def text(key, string, scale=1.0, dx=0, dy=0, x=None, y=None, track=0):
    """Characters of a source font set side by side by their advances."""
    def build(sources):
        ops, pos = [], 0.0
        for ch in string:
            g = sources.char(key, ch).scaled(scale).moved(pos, 0)
            ops += g.ops
            pos += g.advance + track
        shape = _align(Shape(ops, pos - track), x, y)
        return shape.moved(dx, dy)
    return build


def union(*parts, advance=None, dx=0, dy=0):
    """Several recipes drawn at their own places; the advance is the largest unless given."""
    def build(sources):
        shapes = [p(sources) for p in parts]
        ops = [op for s in shapes for op in s.ops]
        adv = max([s.advance for s in shapes] + [0]) if advance is None else advance
        return Shape(ops, adv).moved(dx, dy)
    return build


def row(*parts, gap=0, x=None, y=None):
    """Recipes set one after another by their advances."""
    def build(sources):
        ops, pos = [], 0.0
        for p in parts:
            s = p(sources).moved(pos, 0)
            ops += s.ops
            pos += s.advance + gap
        return _align(Shape(ops, pos - gap), x, y)
    return build


def moved(recipe, dx=0, dy=0, advance=None):
    def build(sources):
        return recipe(sources).moved(dx, dy, advance=advance)
    return build


def scaled(recipe, s, x=None, y=None):
    def build(sources):
        return _align(recipe(sources).scaled(s), x, y)
    return build


def aligned(recipe, x=None, y=None, advance=None):
    def build(sources):
        return _align(recipe(sources), x, y, advance)
    return build


def blank(advance):
    return lambda sources: Shape([], advance)


# --- plain geometry (PostScript direction: outer contours counter-clockwise) ------------------

def _polygon_ops(points):
    ops = [('moveTo', (points[0],))]
    ops += [('lineTo', (p,)) for p in points[1:]]
    ops.append(('closePath', ()))
    return ops


def _ccw(points):
    area = sum(points[i][0] * points[(i + 1) % len(points)][1] -
               points[(i + 1) % len(points)][0] * points[i][1] for i in range(len(points)))
    return points if area > 0 else list(reversed(points))


def polygon(points, advance=None, hole=False):
    pts = _ccw([(float(x), float(y)) for x, y in points])
    if hole:
        pts = list(reversed(pts))
    adv = max(p[0] for p in pts) if advance is None else advance
    return lambda sources: Shape(_polygon_ops(pts), adv)


def rect(x0, y0, x1, y1, advance=None):
    return polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], advance)


def bar(x0, y0, x1, y1, thickness, advance=None):
    """A straight stroke of the given thickness from (x0, y0) to (x1, y1), square ends."""
    length = math.hypot(x1 - x0, y1 - y0)
    nx, ny = -(y1 - y0) / length * thickness / 2.0, (x1 - x0) / length * thickness / 2.0
    return polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)],
                   advance)


_K = 0.5522847498  # cubic approximation of a quarter circle


def _ellipse_ops(cx, cy, rx, ry, clockwise=False):
    kx, ky = rx * _K, ry * _K
    pts = [((cx + rx, cy), (cx + rx, cy + ky), (cx + kx, cy + ry), (cx, cy + ry)),
           ((cx, cy + ry), (cx - kx, cy + ry), (cx - rx, cy + ky), (cx - rx, cy)),
           ((cx - rx, cy), (cx - rx, cy - ky), (cx - kx, cy - ry), (cx, cy - ry)),
           ((cx, cy - ry), (cx + kx, cy - ry), (cx + rx, cy - ky), (cx + rx, cy))]
    if clockwise:
        pts = [(d, c, b, a) for a, b, c, d in reversed(pts)]
    ops = [('moveTo', (pts[0][0],))]
    ops += [('curveTo', (p[1], p[2], p[3])) for p in pts]
    ops.append(('closePath', ()))
    return ops


def ellipse(cx, cy, rx, ry, advance=None):
    adv = cx + rx if advance is None else advance
    return lambda sources: Shape(_ellipse_ops(cx, cy, rx, ry), adv)


def ring(cx, cy, rx, ry, thickness, advance=None):
    adv = cx + rx if advance is None else advance
    return lambda sources: Shape(
        _ellipse_ops(cx, cy, rx, ry) +
        _ellipse_ops(cx, cy, rx - thickness, ry - thickness, clockwise=True), adv)


def frame(x0, y0, x1, y1, thickness, advance=None):
    """A hollow rectangle."""
    t = thickness
    outer = _polygon_ops(_ccw([(x0, y0), (x1, y0), (x1, y1), (x0, y1)]))
    inner = _polygon_ops(list(reversed(_ccw([(x0 + t, y0 + t), (x1 - t, y0 + t),
                                              (x1 - t, y1 - t), (x0 + t, y1 - t)]))))
    adv = x1 if advance is None else advance
    return lambda sources: Shape(outer + inner, adv)


def swelling_stroke(p0, p1, p2, p3, end_width, mid_width, advance, samples=40):
    """A stroke along a cubic curve that swells from end_width at both ends to mid_width in the
    middle (drawn as a many-sided polygon)."""
    def point(u):
        v = 1 - u
        return tuple(v * v * v * a + 3 * v * v * u * b + 3 * v * u * u * c + u * u * u * d
                     for a, b, c, d in zip(p0, p1, p2, p3))

    def tangent(u):
        v = 1 - u
        return tuple(3 * v * v * (b - a) + 6 * v * u * (c - b) + 3 * u * u * (d - c)
                     for a, b, c, d in zip(p0, p1, p2, p3))

    left, right = [], []
    for i in range(samples + 1):
        u = i / float(samples)
        (x, y), (tx, ty) = point(u), tangent(u)
        length = math.hypot(tx, ty) or 1.0
        w = (end_width + (mid_width - end_width) * math.sin(math.pi * u) ** 0.9) / 2.0
        nx, ny = -ty / length * w, tx / length * w
        left.append((x + nx, y + ny))
        right.append((x - nx, y - ny))
    return polygon(left + list(reversed(right)), advance)
