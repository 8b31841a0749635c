#!/usr/bin/env python3
"""Draws the tool cursor pictures (32 x 32 XPM, white shapes with a black rim on transparent) and prints them as the
C arrays of Lib/RenderWindow/Window/ToolCursor.cpp. Run by hand when a picture changes; paste the output over the
arrays there."""
import math

N = 32


class Pic:
    def __init__(self):
        self.px = [[' '] * N for _ in range(N)]

    def put(self, x, y, c):
        if 0 <= x < N and 0 <= y < N:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x] if 0 <= x < N and 0 <= y < N else ' '

    def rim(self, fill='X', rim='.'):
        """Every transparent pixel touching a fill pixel (8 neighbours) becomes the rim colour."""
        marks = []
        for y in range(N):
            for x in range(N):
                if self.px[y][x] != ' ':
                    continue
                if any(self.get(x + dx, y + dy) == fill for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    marks.append((x, y))
        for x, y in marks:
            self.px[y][x] = rim

    def line(self, x0, y0, x1, y1, c='X', w=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1) * 2
        for i in range(n + 1):
            t = i / n
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            for dx in range(w):
                for dy in range(w):
                    self.put(int(round(x)) + dx, int(round(y)) + dy, c)

    def ellipse(self, cx, cy, rx, ry, c='X', a0=0.0, a1=360.0):
        steps = 240
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            self.put(int(round(cx + rx * math.cos(a))), int(round(cy + ry * math.sin(a))), c)

    def disc(self, cx, cy, r, c):
        for y in range(N):
            for x in range(N):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def rect(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.put(xx, yy, c)

    def rows(self):
        return [''.join(r) for r in self.px]


def lasso():
    p = Pic()
    p.ellipse(18, 11, 10, 6)
    # the knot at the loop's lower left and the cord hanging to the hot spot (9, 25)
    p.line(11, 15, 10, 19)
    p.line(10, 19, 12, 22)
    p.line(12, 22, 9, 25)
    return p


def plus(p, cx=25, cy=25):
    p.line(cx - 3, cy, cx + 3, cy)
    p.line(cx, cy - 3, cx, cy + 3)


def minus(p, cx=25, cy=25):
    p.line(cx - 3, cy, cx + 3, cy)


def ring(p, cx=25, cy=25, r=3):
    p.ellipse(cx, cy, r, r)


def crop():
    p = Pic()
    p.line(1, 9, 22, 9)    # horizontal bar through the hot spot (7, 9)
    p.line(7, 2, 7, 24)    # vertical bar
    for i in range(0, 9, 2):  # dashed square at the lower right
        p.put(20 + i, 20, 'X'); p.put(20 + i, 28, 'X'); p.put(20, 20 + i, 'X'); p.put(28, 20 + i, 'X')
    return p


def turn():
    p = Pic()
    p.ellipse(16, 16, 11, 7, a0=200, a1=340)   # upper arc
    p.ellipse(16, 14, 11, 7, a0=20, a1=160)    # lower arc
    for (x, y, dx, dy) in ((6, 13, 1, -1), (26, 13, -1, -1), (6, 17, 1, 1), (26, 17, -1, 1)):
        p.line(x, y, x + 3 * dx, y, )
        p.line(x, y, x, y + 3 * dy)
    return p


def pencil(tipx, tipy):
    p = Pic()
    # a body of width 3 from the tip to the upper right
    for k in range(0, 3):
        p.line(tipx + 2 + k, tipy - 2 + k - 2, tipx + 14 + k, tipy - 14 + k - 2)
    p.line(tipx, tipy, tipx + 3, tipy - 3)
    p.line(tipx, tipy, tipx + 1, tipy - 4)
    p.line(tipx, tipy, tipx + 4, tipy - 1)
    return p


def pen(tipx, tipy):
    p = Pic()
    p.line(tipx, tipy, tipx + 12, tipy - 12, w=2)
    p.line(tipx + 12, tipy - 14, tipx + 16, tipy - 10)
    return p


def letter_f(p, x, y):
    p.line(x, y, x, y + 6); p.line(x, y, x + 4, y); p.line(x, y + 3, x + 3, y + 3)


def letter_b(p, x, y):
    p.line(x, y, x, y + 6); p.line(x, y, x + 3, y); p.line(x, y + 3, x + 3, y + 3); p.line(x, y + 6, x + 3, y + 6)
    p.put(x + 4, y + 1, 'X'); p.put(x + 4, y + 2, 'X'); p.put(x + 4, y + 4, 'X'); p.put(x + 4, y + 5, 'X')


def no_entry():
    p = Pic()
    p.ellipse(16, 13, 10, 10)
    p.ellipse(16, 13, 9, 9)
    p.line(9, 6, 23, 20, w=2)
    return p


def label(colour_char, mark):
    p = Pic()
    p.disc(15, 15, 7, 'o')
    if mark == 'cross':
        p.line(22, 23, 28, 29); p.line(28, 23, 22, 29)
    elif mark == 'question':
        p.ellipse(25, 23, 3, 3, a0=180, a1=405)
        p.line(26, 26, 25, 27); p.put(25, 28, 'X'); p.put(25, 30, 'X')
    elif mark == 'check':
        p.line(21, 26, 23, 28); p.line(23, 28, 29, 22)
    return p


def eraser():
    p = Pic()
    for k in range(8):
        p.line(6 + k, 20 + k - 4, 18 + k, 8 + k - 4)
    return p


def pipette():
    """A pipette from its tip at the hot spot (4, 23) up to a round bulb at the upper right."""
    p = Pic()
    p.line(5, 22, 15, 12, w=2)    # the glass tube
    p.line(13, 9, 19, 15, w=2)    # the collar between tube and bulb
    p.disc(20, 8, 4, 'X')         # the bulb
    p.put(4, 23, 'X')             # the tip
    return p


PICTURES = []


def arrow(right):
    """A broad arrow along row 14, its tip at x 29 (right) or x 2 (left): a shaft and a triangular head."""
    p = Pic()
    for x in range(3, 30):
        # Head: the last 11 columns narrow from 10 pixels either side to the tip; shaft: 3 either side.
        half = 3 if x < 19 else 29 - x
        for y in range(14 - half, 14 + half + 1):
            p.put(x if right else N - 1 - x, y, 'X')
    p.rim()
    return p


def add(name, pic, hot, fourth=None, extra=None):
    PICTURES.append((name, pic, hot, fourth))


def main():
    p = lasso(); p.rim(); add('cur00001', p, (9, 25))
    p = lasso(); plus(p); p.rim(); add('cur00002', p, (9, 25))
    p = lasso(); minus(p); p.rim(); add('cursor2', p, (9, 25))
    p = lasso(); ring(p); p.rim(); add('cur00003', p, (9, 25))
    p = crop(); p.rim(); add('cur00004', p, (7, 9))
    p = turn(); p.rim(); add('cur00008', p, (16, 9))
    p = pencil(10, 18); plus(p); p.rim(); add('cur00010', p, (10, 18))
    p = pencil(10, 18); minus(p); p.rim(); add('cur00011', p, (10, 18))
    p = pen(7, 19); p.rim(); add('cur00012', p, (7, 19))
    p = pen(6, 20); letter_f(p, 20, 20); p.ellipse(26, 9, 3, 3); p.put(26, 9, 'X'); p.rim(); add('cur00013', p, (6, 20))
    p = pen(6, 20); letter_b(p, 20, 20); p.ellipse(26, 9, 3, 3); p.ellipse(26, 9, 2, 2); p.rim()
    add('cur00014', p, (6, 20))
    p = no_entry(); p.rim(); add('cur00015', p, (16, 13))
    p = label('o', 'cross'); p.rim(); p.rim(fill='o'); add('cur00018', p, None, '#0000FF')
    p = label('o', 'question'); p.rim(); p.rim(fill='o'); add('cur00020', p, None, '#FF0000')
    p = label('o', 'check'); p.rim(); p.rim(fill='o'); add('cur00019', p, None, '#00FF00')
    p = eraser(); p.rim(); add('cur00021', p, (15, 15))
    add('curnext', arrow(True), (29, 14))
    add('curprev', arrow(False), (2, 14))
    p = pipette(); p.rim(); add('curpipette', p, (4, 23))
    for name, pic, hot, fourth in PICTURES:
        colours = 4 if fourth else 3
        head = '"32 32 %d 1' % colours + (' %d %d"' % hot if hot else '"')
        print('const char* const %s[] = {' % name)
        print('    %s,' % head)
        print('    "  c None",')
        print('    ". c black",')
        print('    "X c white",')
        if fourth:
            print('    "o c %s",' % fourth)
        for r in pic.rows():
            print('    "%s",' % r)
        print('};')


if __name__ == '__main__':
    main()
