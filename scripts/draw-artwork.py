#!/usr/bin/python3
"""Draws the plug-in's knob images and window background into resources/images/.

Everything is computed from code (no source pictures): the knobs are rendered
analytically per pixel, so their lighting is symmetric about the centre and
still looks right when the editor rotates them; the background is drawn at
twice the editor's size, supersampled once more and filtered down. The knob
wells and scales, the top-bar seats and the meter window are placed from the
editor's own layout table (editor/EditorLayout.h), so they stay under the
controls they frame when the layout changes; the meter's level marks follow
the LED thresholds of ui/LEDBar.h.

Needs Debian's python3-pil and python3-numpy. Run: scripts/draw-artwork.py
"""
import math
import pathlib
import re
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

HERE = pathlib.Path(__file__).resolve().parent.parent
OUT = HERE / "resources" / "images"
FONTS = HERE / "resources" / "fonts"
LAYOUT = HERE / "editor" / "EditorLayout.h"
LED_METER = HERE / "ui" / "LEDBar.h"

# Knob pointer sweep used for the scale ticks: the framework's default rotary
# range, 0.8 pi either side of straight up.
SWEEP = 0.8 * math.pi


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def over(dst_rgb, dst_a, src_rgb, src_a):
    """Porter-Duff 'over' on float arrays (rgb HxWx3, alpha HxW)."""
    out_a = src_a + dst_a * (1.0 - src_a)
    safe = np.where(out_a > 1e-6, out_a, 1.0)
    out_rgb = (src_rgb * src_a[..., None] + dst_rgb * (dst_a * (1.0 - src_a))[..., None]) / safe[..., None]
    return out_rgb, out_a


def hex_rgb(text):
    return np.array([int(text[i:i + 2], 16) for i in (0, 2, 4)], dtype=np.float64) / 255.0


def to_image(rgb, a):
    data = np.dstack([np.clip(rgb, 0, 1), np.clip(a, 0, 1)[..., None]])
    return Image.fromarray((data * 255.0 + 0.5).astype(np.uint8), "RGBA")


# --------------------------------------------------------------------------
# Knobs

def knob(size, cap, cap_edge, skirt, pointer, ridges, machining):
    """A knob seen from above: soft shadow, knurled skirt, domed cap with
    concentric machining and a pointer line at twelve o'clock."""
    n = size
    y, x = np.mgrid[0:n, 0:n].astype(np.float64)
    c = (n - 1) / 2.0
    dx, dy = x - c, y - c
    R = n / 2.0
    r = np.hypot(dx, dy) / R              # 0 at the centre, 1 at the image edge
    theta = np.arctan2(dx, -dy)           # 0 straight up, clockwise positive
    px = 1.0 / R                          # one pixel in radius units

    rgb = np.zeros((n, n, 3))
    a = np.zeros((n, n))

    # Contact shadow, centred so that it stays put while the knob turns.
    shadow_a = 0.75 * (1.0 - smoothstep(0.78, 0.99, r))
    rgb, a = over(rgb, a, np.zeros((n, n, 3)), shadow_a)

    # Skirt: dark knurled ring with a bevelled outer edge.
    skirt_r = 0.88
    ridge = 0.5 + 0.5 * np.cos(theta * ridges)
    shade = 0.72 + 0.28 * ridge
    bevel = smoothstep(skirt_r - 0.10, skirt_r - 0.01, r)       # darkening towards the rim
    skirt_rgb = skirt[None, None, :] * (shade * (1.0 - 0.45 * bevel))[..., None]
    rim_light = np.exp(-((r - (skirt_r - 0.025)) / 0.012) ** 2) * 0.22
    skirt_rgb = skirt_rgb + rim_light[..., None]
    skirt_a = 1.0 - smoothstep(skirt_r - px, skirt_r + px, r)
    rgb, a = over(rgb, a, skirt_rgb, skirt_a)

    # Shadow of the cap on the skirt.
    cap_r = 0.70
    lip = np.exp(-((r - (cap_r + 0.03)) / 0.035) ** 2) * 0.55
    rgb, a = over(rgb, a, np.zeros((n, n, 3)), lip * skirt_a)

    # Cap: dome shading, fine concentric machining, bright edge ring.
    t = np.clip(r / cap_r, 0.0, 1.0)
    dome = 1.06 - 0.30 * t ** 2
    rings = 1.0 + machining * np.sin(r * R * 2.2) * (0.6 + 0.4 * np.sin(r * 37.0))
    base = cap[None, None, :] * (1.0 - t[..., None] ** 4) + cap_edge[None, None, :] * (t[..., None] ** 4)
    cap_rgb = base * (dome * rings)[..., None]
    edge = np.exp(-((r - (cap_r - 0.018)) / 0.012) ** 2)
    cap_rgb = cap_rgb + 0.28 * edge[..., None]
    cap_a = 1.0 - smoothstep(cap_r - px, cap_r + px, r)
    rgb, a = over(rgb, a, cap_rgb, cap_a)

    # Pointer: a rounded line on the cap from 0.42 to 0.64 of the radius,
    # clear of the value text the editor draws in the middle.
    half_w = 0.032
    seg_y0, seg_y1 = 0.42, 0.645
    ux, uy = dx / R, -dy / R                              # up is positive
    along = np.clip(uy, seg_y0, seg_y1)
    dist = np.hypot(ux, uy - along)
    line_a = 1.0 - smoothstep(half_w - px, half_w + px, dist)
    glow_a = 0.35 * (1.0 - smoothstep(half_w, half_w + 0.05, dist))
    rgb, a = over(rgb, a, np.zeros((n, n, 3)), glow_a * cap_a * (1 if pointer.mean() > 0.5 else 0))
    rgb, a = over(rgb, a, np.broadcast_to(pointer, (n, n, 3)), line_a * cap_a)

    # Notch on the skirt in line with the pointer.
    notch_dist = np.hypot(ux, uy - np.clip(uy, cap_r + 0.05, skirt_r - 0.04))
    notch_a = 0.85 * (1.0 - smoothstep(0.014 - px, 0.014 + px, notch_dist))
    rgb, a = over(rgb, a, np.broadcast_to(pointer * 0.9, (n, n, 3)), notch_a)
    return to_image(rgb, a)


KNOBS = {
    "QOR_Knob_Red.png": dict(size=256, cap=hex_rgb("C22A22"), cap_edge=hex_rgb("7A1510"),
                             skirt=hex_rgb("2A2B2E"), pointer=hex_rgb("F4F1EA"), ridges=60, machining=0.035),
    "QOR_Knob_Orange.png": dict(size=256, cap=hex_rgb("E0701E"), cap_edge=hex_rgb("8E400C"),
                                skirt=hex_rgb("2A2B2E"), pointer=hex_rgb("F4F1EA"), ridges=60, machining=0.035),
    "QOR_Knob_Black.png": dict(size=128, cap=hex_rgb("2B2C2F"), cap_edge=hex_rgb("141517"),
                               skirt=hex_rgb("1E1F21"), pointer=hex_rgb("F2F2F2"), ridges=36, machining=0.05),
    "QOR_Knob_White.png": dict(size=128, cap=hex_rgb("E4E2DC"), cap_edge=hex_rgb("A9A7A1"),
                               skirt=hex_rgb("3A3B3E"), pointer=hex_rgb("1A1A1C"), ridges=36, machining=0.03),
}


# --------------------------------------------------------------------------
# Background

def read_layout():
    """The editor's layout table: every `constexpr Box name { x, y, w, h };`
    and `constexpr int name = value;` of editor/EditorLayout.h, plus the top
    bar worked out from the right edge the way EditorLayout::topBar does."""
    text = LAYOUT.read_text()
    boxes = {m.group(1): tuple(int(v) for v in m.group(2, 3, 4, 5)) for m in
             re.finditer(r"constexpr Box (\w+) \{ (-?\d+), (-?\d+), (-?\d+), (-?\d+) \};", text)}
    ints = {m.group(1): int(m.group(2)) for m in re.finditer(r"constexpr int (\w+) = (-?\d+);", text)}
    w, y, h = ints["windowWidth"], ints["topBarY"], ints["topBarHeight"]
    bw, step = ints["topButtonWidth"], ints["groupStep"]
    bypass_x = w - ints["bypassFromRight"]
    side_x = bypass_x - step
    slot_b_x = side_x - step
    slot_a_x = slot_b_x - bw
    next_x = slot_a_x - step
    boxes.update(bypassButton=(bypass_x, y, ints["bypassWidth"], h), sidePanelButton=(side_x, y, bw, h),
                 slotBButton=(slot_b_x, y, bw, h), slotAButton=(slot_a_x, y, bw, h),
                 nextPresetButton=(next_x, y, bw, h),
                 presetDisplay=(ints["presetDisplayX"], y, next_x - ints["presetDisplayX"], h))
    return boxes, ints


def read_led_thresholds():
    """The LED meter's thresholds in dB, bottom LED first (ui/LEDBar.h)."""
    found = re.search(r"thresholdsDb \{([^}]*)\}", LED_METER.read_text())
    return [float(v.strip().rstrip("f")) for v in found.group(1).split(",")]


BOXES, INTS = read_layout()
LED_THRESHOLDS = read_led_thresholds()
W, H = INTS["windowWidth"], INTS["windowHeight"]   # editor size; the picture is twice that
SS = 4                   # drawing scale: 2 for the picture, 2 more for smoothing


def led_column_extent(box):
    """Where the LED meter puts its squares inside its box: two columns of
    nine 17-px LEDs with 1.5-px gaps, centred, shrunk when the box is short."""
    x, y, w, h = box
    iw, ih = max(w - 2, 0), max(h - 2, 0)
    s = min(ih / 165.0, 1.0)
    led, gap = 17 * s, 1.5 * s
    x0 = x + 1 + (iw - (2 * led + gap)) / 2
    y0 = y + 1 + (ih - (9 * led + 8 * gap)) / 2
    return x0, y0, x0 + 2 * led + gap, y0 + 9 * led + 8 * gap, led, gap


def font(name, px):
    return ImageFont.truetype(str(FONTS / name), int(round(px * SS)))


# The numbers of the knob scales and the meter's level marks share one size
# and colour, so that both read alike at 1x.
SCALE_NUMBER_FONT = ("MontserratBold.ttf", 7.5)
SCALE_NUMBER = (130, 132, 136, 255)
SCALE_TICK = (150, 152, 156, 255)


def spaced_text(draw, centre_x, top_y, text, fnt, fill, spacing):
    widths = [draw.textlength(ch, font=fnt) for ch in text]
    total = sum(widths) + spacing * SS * (len(text) - 1)
    x = centre_x * SS - total / 2.0
    for ch, w in zip(text, widths):
        draw.text((x, top_y * SS), ch, font=fnt, fill=fill)
        x += w + spacing * SS


def rounded(draw, box, radius, **kw):
    x0, y0, x1, y1 = box
    draw.rounded_rectangle([x0 * SS, y0 * SS, x1 * SS, y1 * SS], radius=radius * SS, **kw)


def inset_panel(img, box, radius, fill, depth=1.0):
    """A recessed rounded area: darker fill, shadowed top edge, lit bottom edge."""
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    x0, y0, x1, y1 = box
    rounded(d, (x0, y0 + 0.5, x1, y1 + 0.5), radius, fill=(255, 255, 255, int(18 * depth)))
    rounded(d, box, radius, fill=fill)
    img.alpha_composite(layer)
    shade = Image.new("RGBA", img.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(shade)
    rounded(d, box, radius, outline=(0, 0, 0, int(150 * depth)), width=int(1.5 * SS))
    shade = shade.filter(ImageFilter.GaussianBlur(1.2 * SS))
    mask = Image.new("L", img.size, 0)
    rounded(ImageDraw.Draw(mask), box, radius, fill=255)
    clipped = Image.new("RGBA", img.size, (0, 0, 0, 0))
    clipped.paste(shade, (0, 0), mask)
    img.alpha_composite(clipped)


def raised_plate(img, box, radius, top, bottom):
    x0, y0, x1, y1 = box
    # drop shadow
    sh = Image.new("RGBA", img.size, (0, 0, 0, 0))
    rounded(ImageDraw.Draw(sh), (x0, y0 + 3, x1, y1 + 4), radius, fill=(0, 0, 0, 170))
    img.alpha_composite(sh.filter(ImageFilter.GaussianBlur(5 * SS)))
    # vertical gradient face
    h = int((y1 - y0) * SS)
    grad = np.linspace(0.0, 1.0, h)[:, None]
    col = (np.array(top)[None, :] * (1 - grad) + np.array(bottom)[None, :] * grad)
    face = np.repeat(col[:, None, :], int((x1 - x0) * SS), axis=1)
    rng = np.random.default_rng(7)
    brushed = rng.normal(0.0, 1.0, (h, face.shape[1]))
    brushed = np.cumsum(brushed, axis=1)
    brushed -= np.convolve(brushed.mean(axis=0), np.ones(1), "same")[None, :]
    brushed = (brushed - brushed.mean(axis=1, keepdims=True)) / (brushed.std(axis=1, keepdims=True) + 1e-9)
    face = face + 1.6 * brushed[..., None] * 0.5
    face_img = Image.fromarray(np.clip(face, 0, 255).astype(np.uint8), "RGB").convert("RGBA")
    mask = Image.new("L", img.size, 0)
    rounded(ImageDraw.Draw(mask), box, radius, fill=255)
    img.paste(face_img, (int(x0 * SS), int(y0 * SS)), mask.crop((int(x0 * SS), int(y0 * SS),
                                                              int(x0 * SS) + face_img.width,
                                                              int(y0 * SS) + face_img.height)))
    edges = Image.new("RGBA", img.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(edges)
    rounded(d, box, radius, outline=(0, 0, 0, 200), width=int(1 * SS))
    rounded(d, (x0 + 1, y0 + 1, x1 - 1, y1 - 1), radius - 1, outline=(255, 255, 255, 22), width=int(1 * SS))
    img.alpha_composite(edges)


def screw(img, cx, cy, r=4.2, angle=0.6):
    sh = Image.new("RGBA", img.size, (0, 0, 0, 0))
    ImageDraw.Draw(sh).ellipse([(cx - r - 1) * SS, (cy - r - 0.4) * SS, (cx + r + 1) * SS, (cy + r + 1.6) * SS],
                               fill=(0, 0, 0, 150))
    img.alpha_composite(sh)
    d = ImageDraw.Draw(img)
    d.ellipse([(cx - r) * SS, (cy - r) * SS, (cx + r) * SS, (cy + r) * SS], fill=(78, 80, 84, 255))
    d.ellipse([(cx - r + 0.8) * SS, (cy - r + 0.8) * SS, (cx + r - 0.6) * SS, (cy + r - 0.6) * SS], fill=(58, 60, 64, 255))
    ox, oy = math.cos(angle) * (r - 1.2), math.sin(angle) * (r - 1.2)
    d.line([(cx - ox) * SS, (cy - oy) * SS, (cx + ox) * SS, (cy + oy) * SS], fill=(22, 23, 25, 255), width=int(1.3 * SS))


def scale_ticks(img, cx, cy, r0, r1, count, colour, width, major_every=None):
    d = ImageDraw.Draw(img)
    for i in range(count):
        t = i / (count - 1)
        ang = -SWEEP + 2 * SWEEP * t
        major = major_every is not None and i % major_every == 0
        inner = r0 - (1.5 if major else 0.0)
        sx, sy = math.sin(ang), -math.cos(ang)
        d.line([(cx + sx * inner) * SS, (cy + sy * inner) * SS, (cx + sx * r1) * SS, (cy + sy * r1) * SS],
               fill=colour, width=int(width * (1.4 if major else 1.0) * SS))


def knob_well(img, cx, cy, radius):
    """A shallow circular seat the knob sits in."""
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    d.ellipse([(cx - radius) * SS, (cy - radius + 0.8) * SS, (cx + radius) * SS, (cy + radius + 0.8) * SS],
              fill=(255, 255, 255, 16))
    d.ellipse([(cx - radius) * SS, (cy - radius) * SS, (cx + radius) * SS, (cy + radius) * SS], fill=(12, 13, 14, 235))
    img.alpha_composite(layer.filter(ImageFilter.GaussianBlur(0.6 * SS)))


def mark_text(db):
    """A threshold as its mark reads: whole dB, so the top LED's -0.5 reads 0."""
    return str(int(round(db)))


def mark_priority(thresholds):
    """The order in which thresholds get a number: the two ends of the scale,
    then the 6 dB steps a peak scale is read in, then the rest; loudest first
    within each group."""
    ends = {0, len(thresholds) - 1}

    def rank(i):
        group = 0 if i in ends else 1 if round(thresholds[i]) % 6 == 0 else 2
        return group, -thresholds[i]
    return sorted(range(len(thresholds)), key=rank)


def meter_marks(led_box, thresholds, number_font):
    """The level marks left of the meter window: a tick level with every LED
    row (each LED lights at its threshold) and a number beside as many ticks
    as can carry one legibly. Two numbers keep at least two line heights of
    clear plate between them, so that each reads as belonging to its own tick
    rather than as part of a column of figures; of two closer ones, the one
    first in mark_priority keeps its number and the other only its tick.

    Returns (ticks, numbers) in editor pixels: ticks as (x0, x1, y) with y the
    middle of a 1 px line on a whole pixel row, numbers as (text, x, y) with
    (x, y) where the text is drawn."""
    lx0, ly0, _, _, led, gap = led_column_extent(led_box)
    window_left = lx0 - 6
    tick_right = math.floor(window_left - 3)
    ascent, descent = number_font.getmetrics()
    clearance = 2 * (ascent + descent) / SS

    rows = {}
    for i in range(len(thresholds)):
        centre = ly0 + (len(thresholds) - 1 - i) * (led + gap) + led / 2
        rows[i] = math.floor(centre) + 0.5

    numbers = {}
    for i in mark_priority(thresholds):
        text = mark_text(thresholds[i])
        l, t, r, b = (v / SS for v in number_font.getbbox(text))
        x = round((tick_right - 6 - 3 - r) * 2) / 2
        y = round((rows[i] - (t + b) / 2) * 2) / 2      # on a whole pixel of the 2x picture
        ink = (x + l, y + t, x + r, y + b)
        if all(ink[1] - other[3] >= clearance or other[1] - ink[3] >= clearance
               for _, _, _, other in numbers.values()):
            numbers[i] = (text, x, y, ink)

    ticks = [(tick_right - (6 if i in numbers else 3), tick_right, rows[i]) for i in range(len(thresholds))]
    return ticks, [numbers[i][:3] for i in sorted(numbers)]


def background():
    w, h = W * SS, H * SS
    # Base: dark graphite with a faint vertical falloff and vignette.
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    base = 30.0 - 9.0 * (y / h)
    vx, vy = (x / w - 0.5) * 2, (y / h - 0.5) * 2
    base *= 1.0 - 0.22 * np.clip(vx ** 2 * 0.6 + vy ** 2 * 0.8, 0, 1)
    rng = np.random.default_rng(3)
    grain = rng.normal(0.0, 1.0, (h // 4 + 1, w // 4 + 1))
    grain = np.kron(grain, np.ones((4, 4)))[:h, :w]
    rgb = np.dstack([base * 0.96, base * 0.98, base * 1.04]) + 1.2 * grain[..., None]
    img = Image.fromarray(np.clip(rgb, 0, 255).astype(np.uint8), "RGB").convert("RGBA")
    d = ImageDraw.Draw(img)

    # Header strip behind the logo and the preset bar.
    top = INTS["bypassVeilTop"]       # the bypass veil starts where the header ends
    d.rectangle([0, 0, w, top * SS], fill=(16, 17, 19, 255))
    hdr = Image.new("RGBA", img.size, (0, 0, 0, 0))
    ImageDraw.Draw(hdr).rectangle([0, top * SS, w, (top + 4) * SS], fill=(0, 0, 0, 150))
    img.alpha_composite(hdr.filter(ImageFilter.GaussianBlur(3 * SS)))
    d = ImageDraw.Draw(img)
    d.rectangle([0, top * SS, w, int((top + 0.6) * SS)], fill=(52, 54, 58, 255))
    # Recessed seats behind the top bar's button groups ("<", display, ">";
    # A and B; "+"; BYP), each 4 px around its buttons.
    for first, last in (("prevPresetButton", "nextPresetButton"), ("slotAButton", "slotBButton"),
                        ("sidePanelButton", "sidePanelButton"), ("bypassButton", "bypassButton")):
        x0, y0, _, bh = BOXES[first]
        lx, _, lw, _ = BOXES[last]
        inset_panel(img, (x0 - 4, y0 - 4, lx + lw + 4, y0 + bh + 4), 14, (10, 11, 12, 255), depth=0.8)

    # Logo over the hit box that opens the information panel (32..160 x 0..64).
    d = ImageDraw.Draw(img)
    logo = font("JostBlack.ttf", 34)
    glow = Image.new("RGBA", img.size, (0, 0, 0, 0))
    spaced_text(ImageDraw.Draw(glow), 96, 4, "QOR", logo, (232, 108, 34, 120), 1.0)
    img.alpha_composite(glow.filter(ImageFilter.GaussianBlur(5 * SS)))
    d = ImageDraw.Draw(img)
    spaced_text(d, 96, 4, "QOR", logo, (236, 112, 36, 255), 1.0)
    spaced_text(d, 96, 44, "KELVANE", font("MontserratBold.ttf", 7.5), (150, 152, 156, 255), 2.6)

    # Main control plate and the meter plate.
    raised_plate(img, (20, 78, 540, 364), 10, (44, 46, 50), (30, 31, 34))
    raised_plate(img, (552, 78, 736, 364), 10, (40, 42, 46), (28, 29, 32))
    for sx, sy in ((32, 90), (528, 90), (32, 352), (528, 352), (564, 90), (724, 90), (564, 352), (724, 352)):
        screw(img, sx, sy, angle=(sx * 0.37 + sy * 0.11) % math.pi)

    # Seats and scales of the knobs, centred on the editor's knob boxes; the
    # legend sits under each box.
    label_font = font("MontserratBold.ttf", 9.5)
    small_font = font("MontserratBold.ttf", 7.5)
    number_font = font(*SCALE_NUMBER_FONT)
    tick = SCALE_TICK
    for name, label in (("tubeMixKnob", "TUBE"), ("tapeMixKnob", "TAPE")):
        kx, ky, ks, _ = BOXES[name]
        cx, cy = kx + ks / 2, ky + ks / 2
        knob_well(img, cx, cy, ks * 0.47)
        scale_ticks(img, cx, cy, ks * 0.5 + 3, ks * 0.5 + 8, 21, tick, 0.9, major_every=5)
        d = ImageDraw.Draw(img)
        spaced_text(d, cx, ky + ks + 18, label, label_font, (206, 206, 208, 255), 2.4)
        spaced_text(d, cx - ks * 0.5 + 2, ky + ks - 2, "0", number_font, SCALE_NUMBER, 0)
        spaced_text(d, cx + ks * 0.5 - 4, ky + ks - 2, "100", number_font, SCALE_NUMBER, 0)
    for name, label in (("toneTiltKnob", "TONE"), ("inputGainKnob", "INPUT"), ("outputGainKnob", "OUTPUT")):
        kx, ky, ks, _ = BOXES[name]
        cx, cy = kx + ks / 2, ky + ks / 2
        knob_well(img, cx, cy, ks * 0.47)
        scale_ticks(img, cx, cy, ks * 0.5 + 2, ks * 0.5 + 5, 11, tick, 0.8, major_every=5)
        d = ImageDraw.Draw(img)
        spaced_text(d, cx, ky + ks + 6, label, label_font, (206, 206, 208, 255), 2.0)
    d = ImageDraw.Draw(img)
    # Thin engraved dividers half-way between the character knobs and the
    # tone knob, and between the tone knob and the gain column.
    tape, tone, gain = BOXES["tapeMixKnob"], BOXES["toneTiltKnob"], BOXES["inputGainKnob"]
    for gx in ((tape[0] + tape[2] + tone[0]) // 2, (tone[0] + tone[2] + gain[0]) // 2):
        d.line([gx * SS, 112 * SS, gx * SS, 320 * SS], fill=(14, 15, 16, 255), width=int(1 * SS))
        d.line([(gx + 1) * SS, 112 * SS, (gx + 1) * SS, 320 * SS], fill=(62, 64, 68, 255), width=int(1 * SS))

    # Meter window: 6 px around the LED squares the meter draws in its box,
    # with the channel legend above and the level marks beside it.
    lx0, ly0, lx1, ly1, led, gap = led_column_extent(BOXES["ledBar"])
    inset_panel(img, (lx0 - 6, ly0 - 6, lx1 + 6, ly1 + 6), 5, (8, 9, 10, 255))
    d = ImageDraw.Draw(img)
    spaced_text(d, (lx0 + lx1) / 2, ly0 - 22, "OUT", small_font, (150, 152, 156, 255), 1.6)
    spaced_text(d, lx0 + led / 2, ly1 + 9, "L", small_font, (110, 112, 116, 255), 0)
    spaced_text(d, lx1 - led / 2, ly1 + 9, "R", small_font, (110, 112, 116, 255), 0)
    ticks, numbers = meter_marks(BOXES["ledBar"], LED_THRESHOLDS, number_font)
    for x0, x1, y in ticks:
        d.rectangle([x0 * SS, (y - 0.5) * SS, x1 * SS - 1, (y + 0.5) * SS - 1], fill=SCALE_TICK)
    # A spine joins the ticks into one ruler along the window.
    spine_x, top, bottom = ticks[0][1], ticks[-1][2], ticks[0][2]
    d.rectangle([(spine_x - 1) * SS, (top - 0.5) * SS, spine_x * SS - 1, (bottom + 0.5) * SS - 1], fill=SCALE_TICK)
    for text, x, y in numbers:
        d.text((x * SS, y * SS), text, font=number_font, fill=SCALE_NUMBER)

    # Footer legend.
    d = ImageDraw.Draw(img)
    spaced_text(d, 280, 370, "TRANSFORMER  \u00b7  TUBE  \u00b7  TAPE  \u00b7  LIMITER", small_font,
                (92, 94, 98, 255), 2.2)

    img.putalpha(255)   # the window background is opaque everywhere
    return img.resize((W * 2, H * 2), Image.LANCZOS)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    targets = sys.argv[1:] or list(KNOBS) + ["QOR_BG.png"]
    for name in targets:
        image = background() if name == "QOR_BG.png" else knob(**KNOBS[name])
        image.save(OUT / name, optimize=True)
        print(name, image.size, image.mode)


if __name__ == "__main__":
    main()
