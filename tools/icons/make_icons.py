#!/usr/bin/env python3
"""Draws Pelmora's interface icons and logo and writes them as Base64 PNG files in C++.

Each picture is drawn with a few geometric primitives (discs, rings, strokes, polygons) sampled
at 4 x 4 points per pixel, so edges get their coverage as alpha; shapes are composited with the
usual source-over blending. The output is gui/icon_files.cpp: one Base64 text per file, in the
order the icon atlas expects.

It also draws the logo at the sizes of the desktop's icon theme into packaging/linux/icons.

Run from the repository root:  python3 tools/icons/make_icons.py
"""
import base64
import math
import struct
import sys
import zlib
from pathlib import Path

SS = 4  # samples per pixel along each axis


class Canvas:
    def __init__(self, size, design_size=None):
        self.size = size
        self.unit = (design_size or size) / size  # design units per pixel
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]  # straight RGBA floats

    def shape(self, inside, color):
        """Composites `color` (r, g, b, a bytes) over the pixels, weighted by the coverage of the
        region `inside(x, y)` (coordinates in pixels, y down)."""
        r, g, b, a = (c / 255.0 for c in color)
        n = self.size
        for py in range(n):
            for px in range(n):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside((px + (sx + 0.5) / SS) * self.unit, (py + (sy + 0.5) / SS) * self.unit):
                            hits += 1
                if not hits:
                    continue
                sa = a * hits / (SS * SS)
                d = self.px[py * n + px]
                da = d[3]
                oa = sa + da * (1.0 - sa)
                if oa <= 0:
                    continue
                for i, c in enumerate((r, g, b)):
                    d[i] = (c * sa + d[i] * da * (1.0 - sa)) / oa
                d[3] = oa

    def png(self):
        n = self.size
        raw = bytearray()
        for y in range(n):
            raw.append(0)
            for x in range(n):
                p = self.px[y * n + x]
                raw += bytes(max(0, min(255, int(c * 255.0 + 0.5))) for c in p)
        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


# -- Regions --------------------------------------------------------------------------------------

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= w / 2


def ellipse(cx, cy, rx, ry, angle=0.0):
    c, s = math.cos(angle), math.sin(angle)
    def inside(x, y):
        u, v = (x - cx) * c + (y - cy) * s, -(x - cx) * s + (y - cy) * c
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def frame(x0, y0, x1, y1, w):
    return lambda x, y: rect(x0, y0, x1, y1)(x, y) and not rect(x0 + w, y0 + w, x1 - w, y1 - w)(x, y)


def seg(x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy
    def inside(x, y):
        t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / ll))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= w / 2
    return inside


def polyline(points, w):
    parts = [seg(*points[i], *points[i + 1], w) for i in range(len(points) - 1)]
    return lambda x, y: any(p(x, y) for p in parts)


def polygon(points):
    def inside(x, y):
        c = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c
    return inside


def union(*parts):
    return lambda x, y: any(p(x, y) for p in parts)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def bezier(p0, p1, p2, p3, steps=24):
    pts = []
    for i in range(steps + 1):
        t = i / steps
        m = 1 - t
        pts.append(tuple(m ** 3 * a + 3 * m * m * t * b + 3 * m * t * t * c + t ** 3 * d
                         for a, b, c, d in zip(p0, p1, p2, p3)))
    return pts


DARK = (40, 40, 44, 255)
MID = (110, 110, 116, 255)
BLUE = (36, 112, 204, 255)
LIGHT_BLUE = (160, 200, 245, 255)
WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)

# A blob with smooth and sharp corners, for the path-style icons.
BLOB = (bezier((4, 14), (3, 5), (12, 2), (16, 6)) + bezier((16, 6), (20, 9), (22, 14), (18, 18))[1:]
        + bezier((18, 18), (14, 22), (5, 22), (4, 14))[1:])


# -- Pictures -------------------------------------------------------------------------------------

def eye_open(c):
    almond = lambda x, y: disc(12, 21, 14)(x, y) and disc(12, 3, 14)(x, y)
    c.shape(almond, DARK)
    c.shape(lambda x, y: disc(12, 21.6, 12.6)(x, y) and disc(12, 2.4, 12.6)(x, y), WHITE)
    c.shape(disc(12, 12, 4.2), BLUE)
    c.shape(disc(12, 12, 1.9), BLACK)
    c.shape(disc(13.3, 10.7, 0.9), WHITE)


def eye_closed(c):
    c.shape(lambda x, y: ring(12, 1, 13.5, 1.8)(x, y) and y > 9, DARK)
    for x0, x1 in ((7, 5.5), (12, 12), (17, 18.5)):
        c.shape(seg(x0, 16.5, x1, 20, 1.6), DARK)


def pipette(c):
    c.shape(seg(4.5, 19.5, 14, 10, 3.2), (230, 236, 244, 255))
    c.shape(polyline([(4.5, 19.5), (14, 10)], 1.0), MID)
    c.shape(seg(3.2, 20.8, 5.5, 18.5, 1.4), DARK)
    c.shape(seg(12.5, 8.5, 15.5, 11.5, 3.0), DARK)
    c.shape(disc(17.3, 6.7, 4.1), BLUE)
    c.shape(disc(16.3, 5.7, 1.2), (140, 190, 250, 255))


def magnifier(c, sign):
    c.shape(disc(10, 10, 6.4), (235, 242, 250, 255))
    c.shape(ring(10, 10, 6.4, 2.0), DARK)
    c.shape(seg(15, 15, 20.8, 20.8, 3.4), DARK)
    if sign in "+-":
        c.shape(seg(7, 10, 13, 10, 1.8), BLUE)
    if sign == "+":
        c.shape(seg(10, 7, 10, 13, 1.8), BLUE)
    if sign == "1":
        c.shape(union(rect(7.2, 7, 8.2, 13), rect(11.8, 7, 12.8, 13), rect(9.6, 8.5, 10.4, 9.3),
                      rect(9.6, 10.7, 10.4, 11.5)), BLUE)
    if sign == "fit":
        for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
            x, y = 10 + 3.2 * sx, 10 + 3.2 * sy
            c.shape(polyline([(x, y - 1.8 * sy), (x, y), (x - 1.8 * sx, y)], 1.2), BLUE)


def view_split(c):
    c.shape(rect(3, 4, 12, 20), LIGHT_BLUE)
    c.shape(frame(3, 4, 21, 20, 1.6), DARK)
    c.shape(rect(11.2, 4, 12.8, 20), DARK)
    c.shape(polyline([(14.5, 16), (16.5, 10), (19, 13)], 1.3), BLUE)


def view_flip(c):
    c.shape(polyline([(4, 9), (19, 9)], 1.8), DARK)
    c.shape(polygon([(20.5, 9), (16, 5), (16, 13)]), DARK)
    c.shape(polyline([(5, 15), (20, 15)], 1.8), BLUE)
    c.shape(polygon([(3.5, 15), (8, 11), (8, 19)]), BLUE)


def grayscale_alpha(c):
    for i in range(8):
        level = int(255 * i / 7)
        c.shape(rect(4 + 2 * i, 4, 6 + 2 * i, 20), (level, level, level, 255 if i < 7 else 255))
    c.shape(frame(3.5, 3.5, 20.5, 20.5, 1.2), DARK)


def info(c):
    c.shape(disc(12, 12, 9.5), BLUE)
    c.shape(disc(12, 7.3, 1.6), WHITE)
    c.shape(rect(10.8, 10, 13.2, 17.5), WHITE)
    c.shape(rect(9.5, 16.2, 14.5, 17.5), WHITE)


def corners(c, with_corners):
    path = [(4, 19), (4, 9), (9, 4), (20, 4), (20, 19)]
    if with_corners:
        c.shape(polyline(path, 1.8), DARK)
        for x, y in path[1:4]:
            c.shape(rect(x - 1.8, y - 1.8, x + 1.8, y + 1.8), BLUE)
    else:
        smooth = bezier((4, 19), (4, 6), (6, 4), (12, 4)) + bezier((12, 4), (18, 4), (20, 6), (20, 19))[1:]
        c.shape(polyline(smooth, 1.8), DARK)


def nodes(c):
    pts = bezier((3, 18), (7, 2), (17, 22), (21, 6))
    c.shape(polyline(pts, 1.6), DARK)
    for x, y in ((3.5, 17.5), (12, 12), (20.5, 6.5)):
        c.shape(rect(x - 2, y - 2, x + 2, y + 2), WHITE)
        c.shape(frame(x - 2, y - 2, x + 2, y + 2, 1.0), BLUE)


def invert(c):
    c.shape(disc(12, 12, 8.5), WHITE)
    c.shape(lambda x, y: disc(12, 12, 8.5)(x, y) and x >= 12, BLACK)
    c.shape(ring(12, 12, 8.5, 1.4), DARK)


def path_style(c, fill, outline):
    if fill:
        c.shape(polygon(BLOB), fill)
    if outline:
        c.shape(polyline(BLOB + [BLOB[0]], 1.6), outline)


def bird(c, color=None):
    body = (120, 160, 210, 255) if color is None else color
    wing = (60, 100, 170, 255) if color is None else color
    beak = (240, 170, 40, 255) if color is None else color
    c.shape(ellipse(11, 14, 7.5, 5, -0.35), body)
    c.shape(disc(17, 8.5, 3.8), body)
    c.shape(polygon([(20, 7.2), (23.5, 8.8), (20.2, 10.2)]), beak)
    c.shape(polygon([(4.5, 15.5), (0.5, 12), (1.2, 18.5)]), wing)
    c.shape(polygon([(7, 12), (14, 10.5), (12, 16.5)]), wing)
    c.shape(seg(10, 18.5, 9, 22, 1.1), beak)
    c.shape(seg(13, 18.5, 13, 22, 1.1), beak)
    if color is None:
        c.shape(disc(17.8, 7.8, 0.9), BLACK)


def poulpi(c, color=None):
    body = (220, 110, 150, 255) if color is None else color
    c.shape(ellipse(12, 8.5, 7, 6.5), body)
    for i, x in enumerate((6, 9, 12, 15, 18)):
        wave = bezier((x, 12), (x - 2.5, 16), (x + 2.5, 18), (x + (1.5 if i % 2 else -1.5), 22), 12)
        c.shape(polyline(wave, 2.0), body)
    if color is None:
        c.shape(disc(9.5, 8, 1.5), WHITE)
        c.shape(disc(14.5, 8, 1.5), WHITE)
        c.shape(disc(9.8, 8.3, 0.7), BLACK)
        c.shape(disc(14.8, 8.3, 0.7), BLACK)


def trash_can(c):
    c.shape(polygon([(5.5, 7.5), (18.5, 7.5), (17, 21.5), (7, 21.5)]), BLACK)
    c.shape(rect(3.5, 4.5, 20.5, 6.3), BLACK)
    c.shape(rect(9.5, 2.5, 14.5, 4.5), BLACK)
    for x in (9.3, 12, 14.7):
        c.shape(seg(x, 10, x, 19, 1.0), (120, 120, 120, 255))


def upscale_2x(c):
    c.shape(frame(2.5, 13.5, 9.5, 20.5, 1.3), MID)
    c.shape(frame(7.5, 3.5, 21.5, 17.5, 1.5), DARK)
    # "2x" inside the large square
    c.shape(polyline([(10.2, 8), (11.2, 7), (13, 7), (13.8, 8.2), (10.2, 13.8), (14, 13.8)], 1.3), BLUE)
    c.shape(seg(15.5, 9.5, 19.5, 13.8, 1.3), BLUE)
    c.shape(seg(19.5, 9.5, 15.5, 13.8, 1.3), BLUE)


def logo(c):
    # A golden disc, a traced curve with its nodes, and a quill nib.
    c.shape(disc(46, 46, 44), (114, 102, 70, 255))
    c.shape(disc(46, 46, 41), (250, 246, 232, 255))
    curve = bezier((14, 62), (26, 14), (58, 82), (78, 28), 48)
    c.shape(polyline(curve, 4.0), (36, 112, 204, 255))
    for x, y in ((14, 62), (46, 48), (78, 28)):
        c.shape(rect(x - 4, y - 4, x + 4, y + 4), WHITE)
        c.shape(frame(x - 4, y - 4, x + 4, y + 4, 2.0), (40, 40, 44, 255))
    c.shape(polygon([(56, 78), (72, 56), (82, 62), (62, 82)]), (40, 40, 44, 255))
    c.shape(seg(56, 80, 51, 86, 2.2), (40, 40, 44, 255))


ICONS = [
    ("eye_closed_24x24.png", eye_closed),
    ("eye_open_24x24.png", eye_open),
    ("pipette_24x24.png", pipette),
    ("magnifier-tool-minus_24x24.png", lambda c: magnifier(c, "-")),
    ("magnifier-tool-plus_24x24.png", lambda c: magnifier(c, "+")),
    ("magnifier-tool-actual-size_24x24.png", lambda c: magnifier(c, "1")),
    ("magnifier-tool-fit-to-screen_24x24.png", lambda c: magnifier(c, "fit")),
    ("view_split_24x24.png", view_split),
    ("view_flip_24x24.png", view_flip),
    ("grayscale_alpha_24x24.png", grayscale_alpha),
    ("info_24x24.png", info),
    ("corners_no_24x24.png", lambda c: corners(c, False)),
    ("corners_with_24x24.png", lambda c: corners(c, True)),
    ("nodes_24x24.png", nodes),
    ("invert_24x24.png", invert),
    ("path_style_filled.png", lambda c: path_style(c, DARK, None)),
    ("path_style_filled_outline.png", lambda c: path_style(c, LIGHT_BLUE, DARK)),
    ("path_style_outline.png", lambda c: path_style(c, None, DARK)),
    ("bird.png", bird),
    ("bird_silhouette.png", lambda c: bird(c, BLACK)),
    ("poulpi.png", poulpi),
    ("poulpi_silhouette.png", lambda c: poulpi(c, BLACK)),
    ("trash-can-black_24x24.png", trash_can),
    ("upscale_2x_24x24.png", upscale_2x),
]
LOGO = ("quillery_icon_win_92x92.png", logo)
DESKTOP_ICON_SIZES = (32, 48, 64, 128, 256)


def encode(size, draw):
    c = Canvas(size)
    draw(c)
    return c.png()


def cpp_string(data):
    text = base64.b64encode(data).decode("ascii")
    return "\n".join(f'    "{text[i:i + 100]}"' for i in range(0, len(text), 100))


def main():
    root = Path(__file__).resolve().parents[2]
    out = root / "gui" / "icon_files.cpp"
    lines = [
        "// Generated by tools/icons/make_icons.py: the interface icons (24 x 24) and the logo",
        "// (92 x 92) as Base64 PNG files. Edit the generator, not this file.",
        "",
        '#include "gui/embedded_files.h"',
        "",
        "namespace {",
        "",
    ]
    names = []
    for i, (name, draw) in enumerate(ICONS + [LOGO]):
        size = 92 if (name, draw) == LOGO else 24
        var = f"file_{i}"
        names.append((var, name))
        lines.append(f"// {name}")
        lines.append(f"constexpr const char {var}[] =")
        lines.append(cpp_string(encode(size, draw)) + ";")
        lines.append("")
        if "--png" in sys.argv:
            (root / "build" / "icons").mkdir(parents=True, exist_ok=True)
            (root / "build" / "icons" / name).write_bytes(encode(size, draw))
    lines.append("}  // namespace")
    lines.append("")
    lines.append("const std::array<EmbeddedFile, 24>& get_icon_files()")
    lines.append("{")
    lines.append("    static const std::array<EmbeddedFile, 24> files = {{")
    for var, name in names[:-1]:
        lines.append(f'        {{EmbeddedFile::Format::PNG, "{name}", {var}, EmbeddedFile::Encoding::Base64}},')
    lines.append("    }};")
    lines.append("    return files;")
    lines.append("}")
    lines.append("")
    lines.append("const std::array<EmbeddedFile, 1>& get_app_img_files()")
    lines.append("{")
    var, name = names[-1]
    lines.append("    static const std::array<EmbeddedFile, 1> files = {{")
    lines.append(f'        {{EmbeddedFile::Format::PNG, "{name}", {var}, EmbeddedFile::Encoding::Base64}},')
    lines.append("    }};")
    lines.append("    return files;")
    lines.append("}")
    out.write_text("\n".join(lines) + "\n")
    print(f"wrote {out}")
    for size in DESKTOP_ICON_SIZES:
        c = Canvas(size, 92)
        logo(c)
        path = root / "packaging" / "linux" / "icons" / f"{size}x{size}" / "pelmora.png"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(c.png())
        print(f"wrote {path}")


if __name__ == "__main__":
    main()
