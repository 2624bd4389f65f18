"""Sprites: small PNGs drawn from signed-distance shapes (white ones are tinted where they are used)."""
import math

from .output import write_png, write_text

def cov(d):  # signed distance (negative inside) to coverage
    return min(max(0.5 - d, 0.0), 1.0)


def sd_circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def sd_box(x, y, cx, cy, hw, hh, r=0.0):
    qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def sd_capsule(x, y, ax, ay, bx, by, r):
    px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - vx * t, py - vy * t) - r


def layers(shapes):
    """shapes: list of (sdf(x,y), (r,g,b)) painted in order."""
    def pix(x, y):
        r = g = b = a = 0.0
        for sdf, col in shapes:
            c = cov(sdf(x, y))
            if c <= 0:
                continue
            r, g, b = r * (1 - c) + col[0] * c, g * (1 - c) + col[1] * c, b * (1 - c) + col[2] * c
            a = a + c * (1 - a)
        if a <= 0:
            return (0, 0, 0, 0)
        # colours were blended over black: un-premultiply
        k = 1.0 / max(a, 1e-6) if a < 1 else 1.0
        return tuple(int(round(min(255, v * k))) for v in (r, g, b)) + (int(round(a * 255)),)
    return pix


def make_sprites():
    W = (255, 255, 255)
    # The power meter's hand (white, tinted by the meter's gradient).
    palm = lambda x, y: sd_box(x, y, 64, 80, 30, 28, 14)
    fingers = [lambda x, y, cx=cx, top=top: sd_capsule(x, y, cx, 70, cx, top, 9) for cx, top in
               ((40, 26), (57, 16), (74, 18), (90, 28))]
    thumb = lambda x, y: sd_capsule(x, y, 38, 88, 16, 64, 10)
    outline = lambda f, w: (lambda x, y: f(x, y) - w)
    shapes = []
    for f in fingers + [thumb, palm]:
        shapes.append((outline(f, 5), (40, 40, 60)))
    for f in fingers + [thumb, palm]:
        shapes.append((f, W))
    write_png("sprites/hand.png", 128, 128, layers(shapes))

    # Emoji faces.
    Y, O = (255, 206, 58), (120, 70, 20)
    face = (lambda x, y: sd_circle(x, y, 64, 64, 56), Y)
    edge = (lambda x, y: sd_circle(x, y, 64, 64, 60), (200, 130, 20))
    eye = lambda cx: (lambda x, y: sd_circle(x, y, cx, 52, 8), O)
    smile = (lambda x, y: max(sd_circle(x, y, 64, 66, 30), -sd_circle(x, y, 64, 56, 30), -(y - 70)), O)
    write_png("sprites/emoji_happy.png", 128, 128, layers([edge, face, eye(44), eye(84), smile]))
    heart = lambda cx, cy, s: (lambda x, y: min(sd_circle(x, y, cx - 7 * s, cy, 8 * s), sd_circle(x, y, cx + 7 * s, cy, 8 * s),
                                                 max(abs(x - cx) + (y - cy) * 0.9 - 15 * s, -(y - cy))))
    write_png("sprites/emoji_love.png", 128, 128, layers([edge, face, (heart(44, 50, 1.1), (235, 40, 80)),
                                                    (heart(84, 50, 1.1), (235, 40, 80)), smile]))
    brow = lambda x0, y0, x1, y1: (lambda x, y: sd_capsule(x, y, x0, y0, x1, y1, 4), O)
    frown = (lambda x, y: max(sd_circle(x, y, 64, 108, 30), -sd_circle(x, y, 64, 118, 30), y - 92), O)
    red = (lambda x, y: sd_circle(x, y, 64, 64, 56), (240, 90, 50))
    write_png("sprites/emoji_angry.png", 128, 128, layers([edge, red, eye(44), eye(84), brow(30, 34, 54, 44),
                                                     brow(98, 34, 74, 44), frown]))
    mouth_o = (lambda x, y: sd_box(x, y, 64, 92, 12, 16, 12), O)
    wide = lambda cx: [(lambda x, y: sd_circle(x, y, cx, 50, 13), W), (lambda x, y: sd_circle(x, y, cx, 52, 6), O)]
    write_png("sprites/emoji_shock.png", 128, 128, layers([edge, face] + wide(44) + wide(84) + [mouth_o]))

    # Coin and a soft star for effects and the purse.
    write_png("sprites/coin.png", 96, 96, layers([(lambda x, y: sd_circle(x, y, 48, 48, 44), (214, 150, 20)),
                                            (lambda x, y: sd_circle(x, y, 48, 48, 36), (255, 204, 60)),
                                            (lambda x, y: sd_box(x, y, 48, 48, 6, 22, 3), (214, 150, 20))]))

    def star(x, y):
        # Five points, the top one up: the outline between a point (58) and a notch (26) is straight.
        a = (math.atan2(x - 64, 64 - y) + math.pi / 5) % (2 * math.pi / 5) - math.pi / 5
        r = math.hypot(x - 64, y - 64)
        ro, ri, half = 58.0, 26.0, math.pi / 5
        px, py = r * math.cos(a), r * abs(math.sin(a))
        ax, ay, bx, by = ro, 0.0, ri * math.cos(half), ri * math.sin(half)
        ex, ey = bx - ax, by - ay
        cross = (px - ax) * ey - (py - ay) * ex
        t = max(0.0, min(1.0, ((px - ax) * ex + (py - ay) * ey) / (ex * ex + ey * ey)))
        d = math.hypot(px - ax - ex * t, py - ay - ey * t)
        return -d if cross < 0 else d
    write_png("sprites/star.png", 128, 128, layers([(star, W)]))

    def rays(x, y):
        a = math.atan2(y - 64, x - 64)
        r = math.hypot(x - 64, y - 64)
        beam = abs(math.sin(6 * a)) - 0.35
        return max(beam * 30, r - 62)
    write_png("sprites/rays.png", 128, 128, layers([(rays, W)]))

    # Slow motion's vignette: clear in the middle, darker towards the edges (tinted where it is used).
    def vignette(x, y):
        r = math.hypot((x - 63.5) / 63.5, (y - 63.5) / 63.5)
        t = min(max((r - 0.55) / 0.5, 0.0), 1.0)
        return (255, 255, 255, int(round(255 * t * t * (3 - 2 * t))))
    write_png("sprites/vignette.png", 128, 128, vignette)

    # The shop's buy button face: the shop writes its colour (white, dimmed when unaffordable), so the
    # green is in the pixels.
    write_png("sprites/button_green.png", 96, 96, layers([(lambda x, y: sd_box(x, y, 48, 48, 47.5, 47.5, 36), (53, 200, 106))]))
    write_text("sprites/button_green.sprite.json", '{"border": [40, 40, 40, 40]}\n')

