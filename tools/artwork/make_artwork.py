#!/usr/bin/python3
"""Draws Wavelore's own artwork from shapes, gradients and the Nunito font.

Writes the icon and logo (Assets/wvl.png, Assets/wvl.ico, Assets/icons/) and the three header pictures
(Resources/hdr.jpg, hdr_nd.jpg, hdr_6.jpg: 1920 x 734 progressive JPEGs). Everything is
drawn here: no photos and no borrowed pictures. Needs ImageMagick's convert.

Run from anywhere: /usr/bin/python3 tools/artwork/make_artwork.py
"""

import math
import os
import random
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONVERT = "/usr/bin/convert"
FONT_BLACK = os.path.join(ROOT, "Assets", "Nunito_900Black.ttf")
FONT_BOLD = os.path.join(ROOT, "Assets", "Nunito_700Bold.ttf")
W, H = 1920, 734
ORANGE = "#F28C28"


def mix(a, b, t):
    a = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02X%02X%02X" % tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def gradient(stops, top, bottom, x0=0, x1=W, step=2):
    """Horizontal bands from top to bottom through the colour stops [(position, colour)]."""
    out = []
    for y in range(top, bottom, step):
        p = (y - top) / max(1, bottom - top - 1)
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if p0 <= p <= p1:
                colour = mix(c0, c1, (p - p0) / max(1e-9, p1 - p0))
                break
        out.append(f"fill '{colour}' rectangle {x0},{y} {x1},{y + step}")
    return out


def glow(cx, cy, radius, colour, rings=24, strongest=0.3):
    """Soft light: many faint discs, so the edge fades instead of ending in a line."""
    # The alpha goes into the colour itself: ImageMagick 6 ignores fill-opacity set after fill.
    alpha = max(1, round(255 * strongest / rings))
    out = []
    for i in range(rings):
        r = radius * (1 - i / rings)
        out.append(f"fill '{colour}{alpha:02X}' circle {cx},{cy} {cx + r:.1f},{cy}")
    return out


def ridge(points_y, colour, base=H, x_step=None):
    """A filled landscape line through evenly spaced heights, down to the bottom edge."""
    n = len(points_y)
    x_step = x_step or W / (n - 1)
    pts = " ".join(f"{i * x_step:.0f},{y:.0f}" for i, y in enumerate(points_y))
    return [f"fill '{colour}' stroke none polygon 0,{base} {pts} {W},{base}"]


def smooth_heights(rng, n, mid, amplitude, roughness=0.35):
    heights, value = [], mid
    for _ in range(n):
        value += rng.uniform(-amplitude, amplitude) * roughness
        value = max(mid - amplitude, min(mid + amplitude, value))
        heights.append(value)
    return heights


def mast(x, base, height, colour, waves_colour=None, width=None, stroke=None, waves=3):
    """A lattice radio mast standing on (x, base), with waves from its tip."""
    width = width or height * 0.32
    stroke = stroke or max(2, height / 34)
    top = base - height
    half = width / 2
    out = [f"stroke '{colour}' stroke-width {stroke:.1f} fill none stroke-linecap round stroke-linejoin round"]
    out.append(f"line {x - half:.1f},{base:.1f} {x:.1f},{top:.1f}")
    out.append(f"line {x + half:.1f},{base:.1f} {x:.1f},{top:.1f}")
    # Cross bracing between the legs, narrowing towards the tip.
    levels = 5
    for i in range(levels):
        y0 = base - height * i / levels
        y1 = base - height * (i + 1) / levels
        h0 = half * (1 - i / levels)
        h1 = half * (1 - (i + 1) / levels)
        out.append(f"line {x - h0:.1f},{y0:.1f} {x + h1:.1f},{y1:.1f}")
        out.append(f"line {x + h0:.1f},{y0:.1f} {x - h1:.1f},{y1:.1f}")
        out.append(f"line {x - h1:.1f},{y1:.1f} {x + h1:.1f},{y1:.1f}")
    tip_r = stroke * 1.6
    out.append(f"stroke none fill '{colour}' circle {x:.1f},{top:.1f} {x + tip_r:.1f},{top:.1f}")
    wc = waves_colour or colour
    for i in range(waves):
        r = height * (0.2 + 0.17 * i)
        opacity = 1 - i * 0.22
        out.append(f"fill none stroke '{wc}' stroke-opacity {opacity:.2f} stroke-width {stroke:.1f}")
        out.append(f"ellipse {x:.1f},{top:.1f} {r:.1f},{r:.1f} -50,-10")
        out.append(f"ellipse {x:.1f},{top:.1f} {r:.1f},{r:.1f} 190,230")
    out.append("stroke-opacity 1 stroke none fill-opacity 1")
    return out


def title(x, y, size, colour="#FFFFFF", shadow="#000000"):
    """The name in Nunito Black with a soft shadow."""
    out = [f"font '{FONT_BLACK}' font-size {size} stroke none"]
    for d, a in ((10, 0.12), (7, 0.18), (4, 0.3)):
        out.append(f"fill '{shadow}' fill-opacity {a} text {x + d},{y + d} 'Wavelore'")
    out.append(f"fill '{colour}' fill-opacity 1 text {x},{y} 'Wavelore'")
    return out


def badge(x, y, size, colour=ORANGE):
    """Mast and title side by side: the brand block of every header."""
    out = mast(x, y + 10, size * 1.05, colour, waves_colour=colour, stroke=size / 22)
    out += title(x + size * 0.75, y, size)
    return out


def render(path, mvg, size=(W, H), extra=()):
    # The drawing goes in as one argument: ImageMagick's default policy refuses "@file".
    # Several -draw arguments keep each under the kernel's limit for one argument.
    cmd = [CONVERT, "-size", f"{size[0]}x{size[1]}", "xc:none"]
    chunk = []
    for primitive in mvg:
        chunk.append(primitive)
        if sum(len(c) for c in chunk) > 60000:
            cmd += ["-draw", "\n".join(chunk)]
            chunk = [c for c in chunk if c.startswith(("font ", "stroke-linecap"))]
    if chunk:
        cmd += ["-draw", "\n".join(chunk)]
    subprocess.run(cmd + [*extra, path], check=True)


def save_jpeg(mvg, path):
    render(path, mvg, extra=["-background", "#000000", "-flatten", "-strip", "-interlace", "Plane",
                             "-sampling-factor", "4:2:0", "-quality", "88"])


# --- Far Cry 5: a rural valley at dusk ---------------------------------------------------

def valley(path):
    rng = random.Random(5)
    m = gradient([(0, "#1D1B4A"), (0.45, "#6B3A78"), (0.72, "#E0684B"), (0.86, "#F7B15A"), (1, "#F9D27D")], 0, 520)
    m += glow(1380, 420, 330, "#FFD27A", strongest=0.55)
    m += ["fill '#FFE7A8' circle 1380,420 1380,350"]
    # Stars high in the sky.
    for _ in range(70):
        x, y = rng.uniform(0, W), rng.uniform(0, 200)
        r = rng.uniform(0.8, 2.2)
        m.append(f"fill '#FFFFFF' fill-opacity {rng.uniform(0.3, 0.8):.2f} circle {x:.0f},{y:.0f} {x + r:.1f},{y:.0f}")
    m.append("fill-opacity 1")
    # Far mountains, then hills closer and darker.
    m += ridge(smooth_heights(rng, 30, 420, 70, 0.6), "#6A3F6E")
    m += ridge(smooth_heights(rng, 24, 480, 50, 0.5), "#4A2C52")
    m += ridge(smooth_heights(rng, 18, 560, 40, 0.5), "#2E2238")
    # A river winding through the valley floor.
    m.append("fill '#F4A25C' fill-opacity 0.55 path 'M 1150,734 C 1250,650 1120,620 1300,580 C 1420,555 1380,545 1450,540 "
             "L 1470,541 C 1420,560 1460,585 1340,610 C 1200,640 1330,690 1260,734 Z'")
    m.append("fill-opacity 1")
    m += ridge(smooth_heights(rng, 12, 640, 30, 0.6), "#1A1522")
    # Pines along the near ridge.
    for _ in range(46):
        x = rng.uniform(0, W)
        if 1120 < x < 1480:
            continue
        h = rng.uniform(50, 120)
        base = rng.uniform(650, 720)
        m.append(f"fill '#120E18' polygon {x - h * 0.22:.0f},{base:.0f} {x:.0f},{base - h:.0f} {x + h * 0.22:.0f},{base:.0f}")
    # A barn with a lit window and a fence.
    m += ["fill '#100C14' polygon 1560,690 1560,610 1620,570 1680,610 1680,690",
          "fill '#FFC66E' rectangle 1606,628 1634,652",
          "stroke '#100C14' stroke-width 5 line 1690,668 1900,680 line 1690,688 1900,700"]
    for x in range(1700, 1900, 40):
        m.append(f"line {x},{660 + (x - 1700) * 0.06:.0f} {x},{705 + (x - 1700) * 0.06:.0f}")
    m.append("stroke none")
    # The station's own mast on the hill.
    m += mast(880, 610, 230, "#0E0A12", waves_colour="#FFD27A", stroke=7)
    m += badge(150, 280, 160)
    save_jpeg(m, path)


# --- Far Cry New Dawn: a colourful bloom over ruins ----------------------------------------

def bloom(path):
    rng = random.Random(7)
    m = gradient([(0, "#2A1458"), (0.35, "#8E2D8C"), (0.6, "#FF5E9C"), (0.8, "#FFB36B"), (1, "#FFE08A")], 0, H)
    m += glow(480, 520, 300, "#FFE3F1", strongest=0.6)
    m.append("fill '#FFF1C9' circle 480,520 480,450")
    # Ruined towers: broken tops, empty windows, vines.
    for i in range(16):
        x = 720 + i * 78 + rng.uniform(-20, 20)
        w = rng.uniform(50, 90)
        top = rng.uniform(180, 420)
        colour = mix("#3B1F4F", "#5A2E63", rng.random())
        pts = [f"{x:.0f},734", f"{x:.0f},{top:.0f}"]
        for k in range(1, 5):
            pts.append(f"{x + w * k / 5:.0f},{top + rng.uniform(-30, 40):.0f}")
        pts += [f"{x + w:.0f},{top + rng.uniform(0, 50):.0f}", f"{x + w:.0f},734"]
        m.append(f"fill '{colour}' polygon " + " ".join(pts))
        for wy in range(int(top) + 40, 640, 38):
            for wx in range(int(x) + 8, int(x + w) - 14, 20):
                if rng.random() < 0.6:
                    m.append(f"fill '#1E0F2B' rectangle {wx},{wy} {wx + 9},{wy + 16}")
        vine = rng.choice(["#3DDC97", "#7CF06B", "#22C7B8"])
        vx = x + rng.uniform(5, w - 5)
        m.append(f"fill none stroke '{vine}' stroke-width 5 path 'M {vx:.0f},{top + 20:.0f} "
                 f"C {vx - 25:.0f},{top + 120:.0f} {vx + 25:.0f},{top + 200:.0f} {vx:.0f},{top + 320:.0f}' stroke none")
    # Overgrown ground.
    m += ridge(smooth_heights(rng, 26, 630, 40, 0.7), "#1F7A5C")
    m += ridge(smooth_heights(rng, 20, 680, 30, 0.7), "#145A45")
    # Giant flowers in neon colours.
    for _ in range(34):
        cx, cy = rng.uniform(0, W), rng.uniform(600, 740)
        r = rng.uniform(18, 46)
        petal = rng.choice(["#FF3FA4", "#FF9F1C", "#FFE94E", "#B15CFF", "#3EF0FF", "#FF5E5E"])
        m.append(f"stroke '#2E9E63' stroke-width 4 line {cx:.0f},{cy:.0f} {cx + rng.uniform(-10, 10):.0f},{cy + 70:.0f} stroke none")
        for k in range(7):
            a = 2 * math.pi * k / 7
            px, py = cx + math.cos(a) * r * 0.7, cy + math.sin(a) * r * 0.7
            m.append(f"fill '{petal}' ellipse {px:.0f},{py:.0f} {r * 0.45:.0f},{r * 0.45:.0f} 0,360")
        m.append(f"fill '#FFF4C2' circle {cx:.0f},{cy:.0f} {cx + r * 0.35:.0f},{cy:.0f}")
    # Pollen drifting in the air.
    for _ in range(120):
        x, y = rng.uniform(0, W), rng.uniform(0, 600)
        r = rng.uniform(1.5, 4)
        m.append(f"fill '#FFF0A8' fill-opacity {rng.uniform(0.3, 0.9):.2f} circle {x:.0f},{y:.0f} {x + r:.1f},{y:.0f}")
    m.append("fill-opacity 1")
    m += mast(1540, 260, 200, "#2A1238", waves_colour="#3EF0FF", stroke=7)
    m += badge(150, 280, 160)
    save_jpeg(m, path)


# --- Far Cry 6: a tropical island city ------------------------------------------------------

def island(path):
    rng = random.Random(6)
    m = gradient([(0, "#0E6FB8"), (0.5, "#47B8E0"), (0.8, "#A6E3E9"), (1, "#FFE6A8")], 0, 430)
    m += glow(1650, 160, 200, "#FFF6C8", strongest=0.6)
    m.append("fill '#FFF8D6' circle 1650,160 1650,100")
    # Clouds.
    for _ in range(7):
        cx, cy = rng.uniform(0, W), rng.uniform(60, 260)
        for k in range(5):
            r = rng.uniform(30, 60)
            m.append(f"fill '#FFFFFF' fill-opacity 0.75 circle {cx + k * 38:.0f},{cy + rng.uniform(-15, 15):.0f} "
                     f"{cx + k * 38 + r:.0f},{cy:.0f}")
    m.append("fill-opacity 1")
    # The sea with glitter.
    m += gradient([(0, "#1AA6B7"), (0.5, "#0B7FA0"), (1, "#075A7A")], 430, H)
    for _ in range(160):
        x, y = rng.uniform(0, W), rng.uniform(440, 730)
        m.append(f"stroke '#E8FBFF' stroke-opacity 0.5 stroke-width 2 line {x:.0f},{y:.0f} {x + rng.uniform(10, 40):.0f},{y:.0f}")
    m.append("stroke-opacity 1 stroke none")
    # The island: green hill, then the town of coloured houses along the shore.
    m.append("fill '#2F8F4E' path 'M 560,470 C 760,250 1000,210 1180,300 C 1300,360 1420,380 1560,470 Z'")
    m.append("fill '#3FAE5F' path 'M 700,470 C 820,360 960,330 1080,380 C 1160,410 1250,430 1330,470 Z'")
    m.append("fill '#F3D9A4' path 'M 500,482 C 700,455 1300,455 1640,482 Z'")
    colours = ["#FF6B6B", "#FFD93D", "#6BCB77", "#4D96FF", "#FF9F45", "#F473B9", "#FFFFFF", "#9B72CF"]
    for i in range(26):
        x = 640 + i * 32 + rng.uniform(-6, 6)
        w = rng.uniform(26, 40)
        h = rng.uniform(34, 80) + (40 if 8 < i < 16 else 0)
        base = 466
        m.append(f"fill '{rng.choice(colours)}' rectangle {x:.0f},{base - h:.0f} {x + w:.0f},{base}")
        m.append(f"fill '#B04A3A' polygon {x - 3:.0f},{base - h:.0f} {x + w / 2:.0f},{base - h - 14:.0f} {x + w + 3:.0f},{base - h:.0f}")
        for wy in range(int(base - h) + 10, base - 10, 16):
            m.append(f"fill '#2B4A6F' rectangle {x + 6:.0f},{wy} {x + 12:.0f},{wy + 8}")
    # A lighthouse-white church tower and the city's radio mast on the hill.
    m += ["fill '#FFFFFF' rectangle 1010,300 1040,466", "fill '#E85D4A' polygon 1004,300 1025,262 1046,300"]
    m += mast(880, 330, 150, "#1E3A4C", waves_colour="#FFFFFF", stroke=5)
    # Palms on the near beach.
    m.append("fill '#F6E3B4' path 'M 0,734 L 0,640 C 300,610 520,640 700,734 Z'")
    for px, lean, h in ((120, 60, 300), (300, -40, 250), (470, 80, 210)):
        top_x, top_y = px + lean, 690 - h
        m.append(f"fill none stroke '#7A5230' stroke-width 16 path 'M {px},700 Q {px + lean * 0.2:.0f},{690 - h * 0.6:.0f} "
                 f"{top_x},{top_y}'")
        for k in range(7):
            a = math.pi * (1.05 + k / 6 * 0.9)
            ex, ey = top_x + math.cos(a) * 130, top_y + math.sin(a) * 60 + 40
            mx, my = top_x + math.cos(a) * 60, top_y - 40
            m.append(f"fill none stroke '#1F7A3A' stroke-width 14 stroke-linecap round path 'M {top_x},{top_y} Q {mx:.0f},{my:.0f} {ex:.0f},{ey:.0f}'")
            m.append(f"path 'M {top_x},{top_y} Q {2 * top_x - mx:.0f},{my:.0f} {2 * top_x - ex:.0f},{ey:.0f}' stroke none")
    m += badge(1100, 640, 130)
    save_jpeg(m, path)


# --- Icon and logo -------------------------------------------------------------------------

def icon(png_path, ico_path):
    s = 256
    m = [f"fill '#1B1B1B' stroke '{ORANGE}' stroke-width 6 roundrectangle 6,6 250,250 44,44", "stroke none"]
    m += mast(128, 228, 128, "#FFFFFF", waves_colour=ORANGE, stroke=9, width=74)
    render(png_path, m, size=(s, s))
    subprocess.run([CONVERT, png_path, "-define", "icon:auto-resize=256,128,64,48,32,16", ico_path], check=True)
    # The window's icon in every size a desktop asks for (Assets/icons/wvl-SIZE.png).
    folder = os.path.join(os.path.dirname(png_path), "icons")
    os.makedirs(folder, exist_ok=True)
    for size in (16, 24, 32, 48, 64, 128, 256):
        subprocess.run([CONVERT, png_path, "-resize", f"{size}x{size}", "-depth", "8", "-strip",
                        "-define", "png:exclude-chunks=date,time",
                        os.path.join(folder, f"wvl-{size}.png")], check=True)


def main():
    if not os.path.exists(CONVERT):
        sys.exit("ImageMagick's convert is missing (apt-get install imagemagick)")
    icon(os.path.join(ROOT, "Assets", "wvl.png"), os.path.join(ROOT, "Assets", "wvl.ico"))
    valley(os.path.join(ROOT, "Resources", "hdr.jpg"))
    bloom(os.path.join(ROOT, "Resources", "hdr_nd.jpg"))
    island(os.path.join(ROOT, "Resources", "hdr_6.jpg"))


if __name__ == "__main__":
    main()
