#!/usr/bin/env python3
"""Writes the playable game's data: main scene, level templates, cast rigs, animation controllers,
effects, gift, materials and sprites. Everything is built from primitive shapes; re-run after edits:
    python3 tools/make_game_content.py
"""
import json
import math
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent / "content"


def write(rel, data):
    p = ROOT / rel
    p.parent.mkdir(parents=True, exist_ok=True)
    p.write_text(json.dumps(data, indent=1) + "\n")


# ---------------------------------------------------------------------------------------------
# Sprites (white or coloured PNGs drawn from simple shapes)

def png(rel, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x + 0.5, y + 0.5))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    p = ROOT / rel
    p.parent.mkdir(parents=True, exist_ok=True)
    p.write_bytes(data)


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
    png("sprites/hand.png", 128, 128, layers(shapes))

    # Emoji faces.
    Y, O = (255, 206, 58), (120, 70, 20)
    face = (lambda x, y: sd_circle(x, y, 64, 64, 56), Y)
    edge = (lambda x, y: sd_circle(x, y, 64, 64, 60), (200, 130, 20))
    eye = lambda cx: (lambda x, y: sd_circle(x, y, cx, 52, 8), O)
    smile = (lambda x, y: max(sd_circle(x, y, 64, 66, 30), -sd_circle(x, y, 64, 56, 30), -(y - 70)), O)
    png("sprites/emoji_happy.png", 128, 128, layers([edge, face, eye(44), eye(84), smile]))
    heart = lambda cx, cy, s: (lambda x, y: min(sd_circle(x, y, cx - 7 * s, cy, 8 * s), sd_circle(x, y, cx + 7 * s, cy, 8 * s),
                                                 max(abs(x - cx) + (y - cy) * 0.9 - 15 * s, -(y - cy))))
    png("sprites/emoji_love.png", 128, 128, layers([edge, face, (heart(44, 50, 1.1), (235, 40, 80)),
                                                    (heart(84, 50, 1.1), (235, 40, 80)), smile]))
    brow = lambda x0, y0, x1, y1: (lambda x, y: sd_capsule(x, y, x0, y0, x1, y1, 4), O)
    frown = (lambda x, y: max(sd_circle(x, y, 64, 108, 30), -sd_circle(x, y, 64, 118, 30), y - 92), O)
    red = (lambda x, y: sd_circle(x, y, 64, 64, 56), (240, 90, 50))
    png("sprites/emoji_angry.png", 128, 128, layers([edge, red, eye(44), eye(84), brow(30, 34, 54, 44),
                                                     brow(98, 34, 74, 44), frown]))
    mouth_o = (lambda x, y: sd_box(x, y, 64, 92, 12, 16, 12), O)
    wide = lambda cx: [(lambda x, y: sd_circle(x, y, cx, 50, 13), W), (lambda x, y: sd_circle(x, y, cx, 52, 6), O)]
    png("sprites/emoji_shock.png", 128, 128, layers([edge, face] + wide(44) + wide(84) + [mouth_o]))

    # Coin and a soft star for effects and the purse.
    png("sprites/coin.png", 96, 96, layers([(lambda x, y: sd_circle(x, y, 48, 48, 44), (214, 150, 20)),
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
    png("sprites/star.png", 128, 128, layers([(star, W)]))

    def rays(x, y):
        a = math.atan2(y - 64, x - 64)
        r = math.hypot(x - 64, y - 64)
        beam = abs(math.sin(6 * a)) - 0.35
        return max(beam * 30, r - 62)
    png("sprites/rays.png", 128, 128, layers([(rays, W)]))

    # The shop's buy button face: the shop writes its colour (white, dimmed when unaffordable), so the
    # green is in the pixels.
    png("sprites/button_green.png", 96, 96, layers([(lambda x, y: sd_box(x, y, 48, 48, 47.5, 47.5, 36), (53, 200, 106))]))
    (ROOT / "sprites/button_green.sprite.json").write_text('{"border": [40, 40, 40, 40]}\n')


# ---------------------------------------------------------------------------------------------
# Materials

MATERIALS = {
    "dress_pink": "#ff5fa2", "dress_yellow": "#ffc928", "shirt_blue": "#3f86f0", "shirt_white": "#f4f4f4",
    "jeans_dark": "#2d4470", "hair_red": "#d2482a", "hair_brown": "#6b3f22", "shoe_white": "#fbfbfb",
    "shoe_black": "#26262c", "shoe_pink": "#ff3d7f", "lips": "#e0305a", "eye": "#1b1b24",
    "sidewalk": "#cfc9bd", "asphalt": "#55596a", "lane": "#f2f2f2", "grass_park": "#6fcf5f",
    "grass_dry": "#c9c56a", "sand": "#f2d79b", "sea": "#3cc4e8", "boardwalk": "#c08a58",
    "house_peach": "#ffb48a", "house_mint": "#8fe3c0", "house_lilac": "#c9a6ff", "house_sky": "#8ccaff",
    "house_lemon": "#ffe27a", "roof_red": "#e0574a", "roof_blue": "#4a6fe0", "window": "#fff8d8",
    "palm_leaf": "#41c26a", "palm_trunk": "#b58850", "leaf_autumn": "#ff9a3c", "leaf_red": "#e8553a",
    "flower_red": "#ff4d6d", "flower_white": "#ffffff", "flower_violet": "#a070ff", "pond": "#58c8f0",
    "stone": "#b9b4aa", "fountain_water": "#9fe6ff", "hydrant": "#e83a3a", "cone": "#ff7a1a",
    "cone_stripe": "#fafafa", "sandcastle": "#e9c27a", "bucket": "#2f9bff",
    "trampoline_mat": "#2b6df0", "trampoline_frame": "#ff3b5c", "bench_wood": "#c67a3e", "bench_metal": "#3b3f4a",
    "gift_box": "#ff4f7d", "gift_ribbon": "#ffd84a", "trophy_gold": "#ffc83a", "trophy_base": "#6a3fb5",
    "sunset_road": "#5b4f73", "sunset_side": "#e6a7b0", "neon_pink": "#ff4fb8",
}
UNLIT = {
    "fx_white": ([1, 1, 1, 1], True), "fx_red_glow": ([1, 0.15, 0.1, 0.9], True), "gauge_back": ([0.1, 0.1, 0.16, 0.8], True),
    "gauge_red": ([1, 0.25, 0.3, 1], False), "gauge_yellow": ([1, 0.85, 0.2, 1], False), "gauge_green": ([0.3, 0.95, 0.4, 1], False),
    "needle": ([1, 1, 1, 1], False), "needle_edge": ([0.12, 0.1, 0.2, 1], False), "best_line": ([1, 0.88, 0.25, 1], False), "lamp_glow": ([1, 0.95, 0.7, 1], False),
    "shadow_disc": ([0, 0, 0, 0.25], True),
}


def make_materials():
    for k, c in MATERIALS.items():
        write(f"materials/{k}.json", {"color": c})
    for k, (c, tr) in UNLIT.items():
        d = {"color": c, "unlit": True}
        if tr:
            d["transparent"] = True
        write(f"materials/{k}.json", d)


def M(name):
    return f"materials/{name}.json"


# ---------------------------------------------------------------------------------------------
# Object helpers

def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, id=None, tag=None, active=None):
    o = {"name": name}
    if id:
        o["id"] = id
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = [round(v, 4) for v in pos]
    if rot is not None:
        o["rotation"] = [round(v, 4) for v in rot]
    if scale is not None:
        o["scale"] = [round(v, 4) for v in scale] if isinstance(scale, (list, tuple)) else [scale] * 3
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def mesh(name, shape, mat, pos=(0, 0, 0), scale=1, rot=None, shadow=False, children=None, id=None, comps=None, tag=None,
         receive=True):
    c = [{"type": "MeshFilter", "mesh": shape}, {"type": "MeshRenderer", "materials": [M(mat)], "castShadows": shadow}]
    if not receive:
        c[1]["receiveShadows"] = False
    return obj(name, pos, rot, scale, c + (comps or []), children, id=id, tag=tag)


def call(method, arg=None, target=None, type_=None):
    c = {"method": method}
    if target:
        c["target"] = target
    if type_:
        c["type"] = type_
    if arg is not None:
        c["arg"] = arg
    return c


def gm(method, arg=None):
    return call(method, arg, type_="GameManager")


def set_active(target, on):
    return {"target": target, "method": "SetActive", "arg": on}


CLICK = gm("PlaySound", "Click")


# UI ------------------------------------------------------------------------------------------

def rt(amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax or amin), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


FILL = dict(amin=(0, 0), amax=(1, 1), size=(0, 0))


def ui(name, rect, comps=None, children=None, id=None, active=None):
    return obj(name, comps=[rect] + (comps or []), children=children, id=id, active=active)


def img(color, sprite="sprites/rounded.png", raycast=True, **kw):
    d = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite:
        d["sprite"] = sprite
    d.update(kw)
    return d


def txt(s, size=32, color="#ffffff", align=4, bold=True):
    return {"type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align, "bold": bold}


def label(name, s, rect, size=32, color="#ffffff", align=4, bold=True, id=None, active=None):
    return ui(name, rect, [txt(s, size, color, align, bold)], id=id, active=active)


def button(name, rect, color, caption, on_click, id=None, caption_size=40, children=None, active=None, img_id=None,
           shadow=True):
    kids = []
    if shadow:
        kids.append(ui("Shade", rt(amin=(0, 0), amax=(1, 1), pos=(0, -6), size=(0, 0)),
                       [img([0, 0, 0, 0.25], raycast=False)]))
    kids.append(ui("Face", rt(**FILL), [img(color, raycast=False)], id=img_id))
    if caption:
        kids.append(label("Label", caption, rt(**FILL), caption_size))
    kids += children or []
    return ui(name, rect, [img([1, 1, 1, 0], sprite=None), {"type": "Button", "onClick": [CLICK] + on_click}],
              kids, id=id, active=active)


def pop_tween(**kw):
    d = {"type": "Tween", "animateScale": True, "fromScale": [0.6, 0.6, 0.6], "toScale": [1, 1, 1], "animateAlpha": True,
         "fromAlpha": 0, "toAlpha": 1, "duration": 0.35, "ease": 4, "playOnEnable": True, "useUnscaledTime": True,
         "deactivateAtStart": False}
    d.update(kw)
    return d


# ---------------------------------------------------------------------------------------------
# Animation controllers

BONES = ["Body", "Body/Hips", "Body/Hips/Spine", "Body/Hips/Spine/Chest", "Body/Hips/Spine/Chest/Neck",
         "Body/Hips/Spine/Chest/Neck/Head",
         "Body/Hips/Spine/Chest/UpperArm_L", "Body/Hips/Spine/Chest/UpperArm_L/Forearm_L",
         "Body/Hips/Spine/Chest/UpperArm_R", "Body/Hips/Spine/Chest/UpperArm_R/Forearm_R",
         "Body/Hips/Thigh_L", "Body/Hips/Thigh_L/Calf_L", "Body/Hips/Thigh_R", "Body/Hips/Thigh_R/Calf_R"]
SHORT = {"body": 0, "hips": 1, "spine": 2, "chest": 3, "neck": 4, "head": 5, "ual": 6, "fal": 7, "uar": 8, "far": 9,
         "tl": 10, "cl": 11, "tr": 12, "cr": 13}
HIPS_Y = 0.92
BASE = {"ual": (0, 0, -7), "uar": (0, 0, 7), "fal": (-10, 0, 0), "far": (-10, 0, 0), "cl": (4, 0, 0), "cr": (4, 0, 0)}


def pose(**kw):
    p = dict(BASE)
    p.update(kw)
    return p


def clip(name, length, loop, frames, hips_y=None):
    """frames: [(time, pose dict)]; hips_y: [(time, y)] or None for the standing height."""
    tracks = []
    for short, i in SHORT.items():
        keys = [{"time": t, "value": list(p.get(short, (0, 0, 0)))} for t, p in frames]
        tracks.append({"bone": BONES[i], "property": "rotation", "keys": keys})
    hy = hips_y or [(0, HIPS_Y)]
    tracks.append({"bone": BONES[1], "property": "position", "keys": [{"time": t, "value": [0, y, 0]} for t, y in hy]})
    return {"name": name, "length": length, "loop": loop, "tracks": tracks}


def walk_frames(arm_l=18, arm_r=18, sway=4, swagger=0, override=None):
    o = override or {}
    out = []
    for t, s in ((0, 1), (0.2, 0), (0.4, -1), (0.6, 0), (0.8, 1)):
        ph = {0: 0, 0.2: 1, 0.4: 2, 0.6: 3, 0.8: 0}[t]
        cl = [5, 5, 10, 40][ph]
        cr = [10, 40, 5, 5][ph]
        p = pose(tl=(-22 * s, 0, 0), tr=(22 * s, 0, 0), cl=(cl, 0, 0), cr=(cr, 0, 0),
                 ual=(18 * s * arm_l / 18, 0, -7), uar=(-18 * s * arm_r / 18, 0, 7),
                 hips=(0, sway * s, swagger * s), chest=(4, -sway * s, 0))
        p.update(o)
        out.append((t, p))
    return out


BOB = [(0, HIPS_Y), (0.2, HIPS_Y + 0.03), (0.4, HIPS_Y), (0.6, HIPS_Y + 0.03), (0.8, HIPS_Y)]
SIT = dict(tl=(-88, 0, 0), tr=(-88, 0, 0), cl=(86, 0, 0), cr=(86, 0, 0), hips=(0, 0, 0))
SIT_Y = [(0, 0.5)]
STAND = pose()
ANGRY = pose(ual=(-10, 0, -42), uar=(-10, 0, 42), fal=(-25, -70, 0), far=(-25, 70, 0), head=(-8, 0, 8), chest=(-4, 0, 0))
SCARED = pose(ual=(-150, 0, -18), uar=(-150, 0, 18), fal=(-95, 0, 0), far=(-95, 0, 0), chest=(-12, 0, 0),
              head=(-10, 0, 0), spine=(-8, 0, 0))
READY_ARM = dict(uar=(25, 0, 115), far=(-70, 0, 0), spine=(0, -20, 0))
SLAP_ARM = dict(uar=(-80, 0, 70), far=(-5, 0, 0), spine=(0, 30, 0), chest=(0, 10, 0))
FALL = pose(body=(84, 0, 0), ual=(-150, 0, -30), uar=(-150, 0, 30), head=(-30, 0, 0))


def fall_clip():
    return clip("Fall", 0.6, False, [(0, pose()), (0.6, FALL)])


def params(*names):
    kinds = {"Fall": "trigger", "Play": "trigger"}
    return [{"name": n, "type": kinds.get(n, "bool")} for n in names]


def make_controllers():
    girl_params = params("Stand", "Slap", "waitingSlap", "Angree", "Fall")
    walk = clip("Walk", 0.8, True, walk_frames(), BOB)
    ready = clip("Ready", 0.8, True, walk_frames(override=READY_ARM), BOB)
    slap = clip("Slap", 0.45, False, [(0, pose(**READY_ARM)), (0.12, pose(**SLAP_ARM)), (0.45, pose(**SLAP_ARM))])
    angry = clip("Angry", 1.2, True, [(0, ANGRY), (0.6, dict(ANGRY, head=(-8, 0, -8))), (1.2, ANGRY)])
    stand = clip("Stand", 2, True, [(0, STAND), (1, pose(chest=(2, 0, 0))), (2, STAND)])
    sit = clip("Sit", 2, True, [(0, pose(**SIT)), (1, pose(**SIT, chest=(-3, 0, 0))), (2, pose(**SIT))], SIT_Y)
    any_fall = {"from": "any", "to": "Fall", "conditions": [{"parameter": "Fall"}], "duration": 0.1}
    write("anim/characters/girl_walk.json", {
        "parameters": girl_params, "clips": [walk, ready, slap, angry, fall_clip()], "entry": "Walk",
        "states": [{"name": n, "clip": n} for n in ("Walk", "Ready", "Slap", "Angry", "Fall")],
        "transitions": [
            any_fall,
            {"from": "Walk", "to": "Ready", "conditions": [{"parameter": "waitingSlap", "mode": "if"}], "duration": 0.25},
            {"from": "Walk", "to": "Slap", "conditions": [{"parameter": "Slap", "mode": "if"}], "duration": 0.05},
            {"from": "Ready", "to": "Slap", "conditions": [{"parameter": "Slap", "mode": "if"}], "duration": 0.05},
            {"from": "Slap", "to": "Angry", "exitTime": 1, "duration": 0.4}]})
    write("anim/characters/girl_bench.json", {
        "parameters": girl_params, "clips": [sit, stand, angry, fall_clip()], "entry": "Sit",
        "states": [{"name": n, "clip": n} for n in ("Sit", "Stand", "Angry", "Fall")],
        "transitions": [
            any_fall,
            {"from": "Sit", "to": "Stand", "conditions": [{"parameter": "Stand", "mode": "if"}], "duration": 0.35},
            {"from": "Stand", "to": "Angry", "conditions": [{"parameter": "Angree", "mode": "if"}], "duration": 0.3}]})
    guy_walk = clip("Walk", 0.8, True, walk_frames(), BOB)
    write("anim/characters/guy_walk.json", {
        "parameters": params("Fall"), "clips": [guy_walk, fall_clip()], "entry": "Walk",
        "states": [{"name": "Walk", "clip": "Walk"}, {"name": "Fall", "clip": "Fall"}], "transitions": [any_fall]})
    lean = dict(SIT, spine=(0, 0, 6), head=(0, 10, 8))
    guy_sit = clip("Sit", 1.6, True, [(0, pose(**lean)), (0.8, pose(**dict(lean, head=(0, 16, 10)))), (1.6, pose(**lean))], SIT_Y)
    write("anim/characters/guy_bench.json", {
        "parameters": params("Fall"), "clips": [guy_sit, fall_clip()], "entry": "Sit",
        "states": [{"name": "Sit", "clip": "Sit"}, {"name": "Fall", "clip": "Fall"}], "transitions": [any_fall]})
    strut = clip("Walk", 0.8, True, walk_frames(sway=7, swagger=3, override=dict(fal=(-40, 0, 0))), BOB)
    scared_walk = clip("Scared", 0.8, True, [(0, SCARED), (0.4, dict(SCARED, head=(-14, 0, 5))), (0.8, SCARED)])
    write("anim/characters/other_walk.json", {
        "parameters": params("Scared"), "clips": [strut, scared_walk], "entry": "Walk",
        "states": [{"name": "Walk", "clip": "Walk"}, {"name": "Scared", "clip": "Scared"}],
        "transitions": [{"from": "Walk", "to": "Scared", "conditions": [{"parameter": "Scared", "mode": "if"}], "duration": 0.2}]})
    other_sit = clip("Sit", 2, True, [(0, pose(**SIT, head=(0, -12, -8))), (1, pose(**SIT, head=(-4, -16, -10))),
                                       (2, pose(**SIT, head=(0, -12, -8)))], SIT_Y)
    sit_scared = clip("Scared", 0.6, True, [(0, pose(**dict(SIT, **{k: v for k, v in SCARED.items() if k in ("ual", "uar", "fal", "far", "head")}), spine=(-15, 0, 0))),
                                            (0.3, pose(**dict(SIT, **{k: v for k, v in SCARED.items() if k in ("ual", "uar", "fal", "far")}), spine=(-18, 0, 0), head=(-15, 6, 0))),
                                            (0.6, pose(**dict(SIT, **{k: v for k, v in SCARED.items() if k in ("ual", "uar", "fal", "far", "head")}), spine=(-15, 0, 0)))], SIT_Y)
    write("anim/characters/other_bench.json", {
        "parameters": params("Scared"), "clips": [other_sit, sit_scared], "entry": "Sit",
        "states": [{"name": "Sit", "clip": "Sit"}, {"name": "Scared", "clip": "Scared"}],
        "transitions": [{"from": "Sit", "to": "Scared", "conditions": [{"parameter": "Scared", "mode": "if"}], "duration": 0.2}]})

    # The power meter's needle: x angle 262 (full power, left) to 300 (weak, right) and back.
    write("anim/characters/meter_needle.json", {
        "parameters": [], "entry": "Swing",
        "clips": [{"name": "Swing", "length": 1, "loop": True, "tracks": [{"bone": "", "property": "rotation", "keys": [
            {"time": 0, "value": [300, 0, 0]}, {"time": 0.5, "value": [262, 0, 0]}, {"time": 1, "value": [300, 0, 0]}]}]}],
        "states": [{"name": "Swing", "clip": "Swing"}]})
    # The partner's hand sliding on the other woman's shoulder (an IK target).
    write("anim/characters/hand_pet.json", {
        "parameters": [], "entry": "Pet",
        "clips": [{"name": "Pet", "length": 1.2, "loop": True, "tracks": [{"bone": "", "property": "position", "keys": [
            {"time": 0, "value": [0.12, 1.28, 3.05]}, {"time": 0.6, "value": [0.3, 1.24, 3.0]},
            {"time": 1.2, "value": [0.12, 1.28, 3.05]}]}]}],
        "states": [{"name": "Pet", "clip": "Pet"}]})
    # The slapping hand's target in the bench charge: wind up, tremble, swing at 2.2 s.
    wind = [0.42, 1.72, -0.35]
    keys = [{"time": 0, "value": [0.25, 1.1, 0.1]}, {"time": 0.25, "value": wind}]
    for i in range(1, 8):
        keys.append({"time": 0.25 + i * 0.24, "value": [wind[0] + (0.03 if i % 2 else -0.03), wind[1] + 0.02 * (i % 2), wind[2]]})
    keys += [{"time": 2.05, "value": wind}, {"time": 2.2, "value": [0.75, 1.45, 0.55]}, {"time": 2.8, "value": [0.7, 1.3, 0.45]}]
    write("anim/characters/slap_charge.json", {
        "parameters": [], "entry": "Charge",
        "clips": [{"name": "Charge", "length": 2.8, "loop": False, "tracks": [{"bone": "", "property": "position", "keys": keys}]}],
        "states": [{"name": "Charge", "clip": "Charge"}]})
    # Pop-in used by effects, emojis and labels.
    write("anim/characters/pop.json", {
        "parameters": [], "entry": "Pop",
        "clips": [{"name": "Pop", "length": 0.9, "loop": False, "tracks": [
            {"bone": "", "property": "scale", "keys": [{"time": 0, "value": [0.2, 0.2, 0.2]}, {"time": 0.15, "value": [1.25, 1.25, 1.25]},
                                                      {"time": 0.3, "value": [1, 1, 1]}]},
            {"bone": "", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.9, "value": [0, 0.8, 0]}]}]}],
        "states": [{"name": "Pop", "clip": "Pop"}]})
    # Gift box: idle wobble, then on "Play" a shake and the lid flying off.
    write("anim/characters/gift_box.json", {
        "parameters": params("Play"), "entry": "Idle",
        "clips": [
            {"name": "Idle", "length": 1.5, "loop": True, "tracks": [
                {"bone": "", "property": "rotation", "keys": [{"time": 0, "value": [0, -20, 0]}, {"time": 0.75, "value": [0, 20, 0]}, {"time": 1.5, "value": [0, -20, 0]}]},
                {"bone": "Lid", "property": "position", "keys": [{"time": 0, "value": [0, 0.55, 0]}]}]},
            {"name": "Open", "length": 2, "loop": False, "tracks": [
                {"bone": "", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.2, "value": [0, 0, 12]},
                                                             {"time": 0.4, "value": [0, 0, -12]}, {"time": 0.6, "value": [0, 0, 12]},
                                                             {"time": 0.8, "value": [0, 0, -12]}, {"time": 1.0, "value": [0, 0, 12]},
                                                             {"time": 1.2, "value": [0, 0, 0]}]},
                {"bone": "Lid", "property": "position", "keys": [{"time": 0, "value": [0, 0.55, 0]}, {"time": 1.2, "value": [0, 0.55, 0]},
                                                                {"time": 1.6, "value": [0.4, 2.2, 0]}, {"time": 2, "value": [0.8, 1.4, 0]}]},
                {"bone": "Lid", "property": "rotation", "keys": [{"time": 1.2, "value": [0, 0, 0]}, {"time": 2, "value": [0, 0, -120]}]}]}],
        "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Open", "clip": "Open"}],
        "transitions": [{"from": "any", "to": "Open", "conditions": [{"parameter": "Play"}], "duration": 0}]})
    write("anim/characters/spin.json", {
        "parameters": [], "entry": "Spin",
        "clips": [{"name": "Spin", "length": 4, "loop": True, "tracks": [{"bone": "", "property": "rotation", "keys": [
            {"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": [0, 0, 180]}, {"time": 4, "value": [0, 0, 360]}]}]}],
        "states": [{"name": "Spin", "clip": "Spin"}]})


# ---------------------------------------------------------------------------------------------
# The cast

LOOKS = {
    "girl": dict(top="dress_pink", skirt="dress_pink", legs="skin", shoes="shoe_pink", hair="hair_blond", long_hair=True,
                 sleeve=None),
    "guy": dict(top="shirt_blue", skirt=None, legs="jeans_dark", shoes="shoe_white", hair="hair_dark", long_hair=False,
                sleeve="shirt_blue"),
    "other": dict(top="dress_yellow", skirt="dress_yellow", legs="skin", shoes="shoe_black", hair="hair_red", long_hair=True,
                  sleeve=None, bun=True),
}


def limb(name, pos, length, radius, mat, child=None, id=None, end=None):
    kids = [mesh(name + "Mesh", "Capsule", mat, (0, -length / 2, 0), (radius * 2, length / 2, radius * 2))]
    if child:
        kids.append(child)
    if end:
        kids.append(end)
    return obj(name, pos, children=kids, id=id)


def character(cid, name, look, controller, pos, rot=(0, 0, 0), extra_comps=(), extra_children=(), active=None,
              id_root=None):
    L = LOOKS[look]
    i = lambda b: f"{cid}_{b}"
    sleeve = L["sleeve"] or "skin"
    hand = lambda side: obj(f"Hand_{side}", (0, -0.25, 0), id=i("hand_" + side.lower()),
                            children=[mesh("HandMesh", "Sphere", "skin", (0, -0.03, 0), 0.09)])
    arm = lambda side, x: obj(
        f"UpperArm_{side}", (x, 0.25, 0), id=i("ua_" + side.lower()), children=[
            mesh("Sleeve", "Capsule", sleeve, (0, -0.12, 0), (0.095, 0.14, 0.095)),
            obj(f"Forearm_{side}", (0, -0.26, 0), id=i("fa_" + side.lower()), children=[
                mesh("ForearmMesh", "Capsule", "skin", (0, -0.12, 0), (0.08, 0.13, 0.08)), hand(side)])])
    leg = lambda side, x: obj(
        f"Thigh_{side}", (x, -0.04, 0), id=i("th_" + side.lower()), children=[
            mesh("ThighMesh", "Capsule", L["legs"], (0, -0.2, 0), (0.13, 0.22, 0.13)),
            obj(f"Calf_{side}", (0, -0.42, 0), id=i("ca_" + side.lower()), children=[
                mesh("CalfMesh", "Capsule", L["legs"], (0, -0.2, 0), (0.11, 0.21, 0.11)),
                obj(f"Foot_{side}", (0, -0.42, 0), id=i("ft_" + side.lower()), children=[
                    mesh("Shoe", "Cube", L["shoes"], (0, -0.02, 0.05), (0.11, 0.08, 0.22))])])])
    hair = [mesh("HairCap", "Sphere", L["hair"], (0, 0.17, -0.02), (0.34, 0.32, 0.34))]
    if L["long_hair"]:
        hair.append(mesh("HairBack", "Capsule", L["hair"], (0, -0.02, -0.1), (0.32, 0.2, 0.14)))
        hair.append(mesh("Fringe", "Sphere", L["hair"], (0, 0.24, 0.08), (0.3, 0.14, 0.2)))
    else:
        hair.append(mesh("Quiff", "Sphere", L["hair"], (0, 0.27, 0.05), (0.28, 0.14, 0.24)))
    if L.get("bun"):
        hair.append(mesh("Bun", "Sphere", L["hair"], (0, 0.34, -0.1), 0.16))
    face = [mesh("Eye_L", "Sphere", "eye", (-0.06, 0.14, 0.13), 0.05), mesh("Eye_R", "Sphere", "eye", (0.06, 0.14, 0.13), 0.05)]
    if look != "guy":
        face.append(mesh("Lips", "Sphere", "lips", (0, 0.06, 0.14), (0.07, 0.025, 0.03)))
    else:
        face.append(mesh("Mouth", "Cube", "eye", (0, 0.06, 0.145), (0.06, 0.012, 0.01)))
    head = obj("Head", (0, 0.07, 0), id=i("head"), children=[mesh("HeadMesh", "Sphere", "skin", (0, 0.13, 0), 0.3)] + hair + face)
    chest_kids = [mesh("Torso", "Capsule", L["top"], (0, 0.1, 0), (0.36, 0.24, 0.23), shadow=True),
                  obj("Neck", (0, 0.3, 0), id=i("neck"), children=[mesh("NeckMesh", "Cylinder", "skin", (0, 0.02, 0), (0.09, 0.05, 0.09)), head]),
                  arm("L", -0.22), arm("R", 0.22)]
    hips_kids = [obj("Spine", (0, 0.08, 0), id=i("spine"), children=[obj("Chest", (0, 0.22, 0), id=i("chest"), children=chest_kids)]),
                 leg("L", -0.1), leg("R", 0.1)]
    if L["skirt"]:
        hips_kids.append(mesh("Skirt", "Cylinder", L["skirt"], (0, -0.1, 0), (0.42, 0.14, 0.34)))
        hips_kids.append(mesh("Hem", "Cylinder", L["skirt"], (0, -0.24, 0), (0.52, 0.05, 0.42)))
    else:
        hips_kids.append(mesh("Belt", "Cylinder", L["legs"], (0, -0.03, 0), (0.36, 0.08, 0.25)))
    body = obj("Body", id=i("body"), children=[obj("Hips", (0, HIPS_Y, 0), id=i("hips"), children=hips_kids)])
    comps = [{"type": "Animator", "controller": controller}] + list(extra_comps)
    return obj(name, pos, rot, comps=comps, children=[body] + list(extra_children), id=id_root or cid, active=active)


def biped_refs(cid):
    i = lambda b: f"#{cid}_{b}"
    return {"root": i("body"), "pelvis": i("hips"),
            "leftThigh": i("th_l"), "leftCalf": i("ca_l"), "leftFoot": i("ft_l"),
            "rightThigh": i("th_r"), "rightCalf": i("ca_r"), "rightFoot": i("ft_r"),
            "leftUpperArm": i("ua_l"), "leftForearm": i("fa_l"), "leftHand": i("hand_l"),
            "rightUpperArm": i("ua_r"), "rightForearm": i("fa_r"), "rightHand": i("hand_r")}


def fbik(cid, id, weight=1.0, lh=None, rh=None, enabled=True):
    d = {"type": "FullBodyBipedIK", "id": id, "weight": weight, "references": biped_refs(cid)}
    if lh:
        d["leftHandEffector"] = {"target": lh, "positionWeight": 1}
    if rh:
        d["rightHandEffector"] = {"target": rh, "positionWeight": 1}
    if not enabled:
        d["enabled"] = False
    return d


def lookik(cid, id, target, weight=0.0, enabled=True):
    d = {"type": "LookAtIK", "id": id, "weight": weight, "target": target, "head": f"#{cid}_head",
         "spine": [{"transform": f"#{cid}_spine", "weight": 0.2}, {"transform": f"#{cid}_chest", "weight": 0.35}],
         "clampAngle": 110}
    if not enabled:
        d["enabled"] = False
    return d


# ---------------------------------------------------------------------------------------------
# Ragdoll of the partner: the bench ragdoll's bodies and joints, dressed, lighter, with air drag.

def make_partner_ragdoll():
    base = json.loads((ROOT / "templates/ragdoll.json").read_text())
    L = LOOKS["guy"]
    dress = {
        "pelvis": [mesh("Jeans", "Cube", L["legs"], (0, 0, 0), (0.34, 0.2, 0.22))],
        "chest": [mesh("Shirt", "Capsule", L["top"], (0, 0.02, 0), (0.38, 0.23, 0.24), shadow=True)],
        "head": [mesh("HeadMesh", "Sphere", "skin", (0, 0.02, 0), 0.3),
                 mesh("HairCap", "Sphere", L["hair"], (0, 0.06, -0.02), (0.34, 0.32, 0.34)),
                 mesh("Quiff", "Sphere", L["hair"], (0, 0.16, 0.05), (0.28, 0.14, 0.24)),
                 mesh("Eye_L", "Sphere", "eye", (-0.06, 0.03, 0.13), 0.05), mesh("Eye_R", "Sphere", "eye", (0.06, 0.03, 0.13), 0.05),
                 mesh("Mouth", "Sphere", "lips", (0, -0.05, 0.135), (0.07, 0.05, 0.03))],
        "upperarm_l": [mesh("Sleeve", "Capsule", L["top"], (0, 0, 0), (0.1, 0.15, 0.1))],
        "upperarm_r": [mesh("Sleeve", "Capsule", L["top"], (0, 0, 0), (0.1, 0.15, 0.1))],
        "lowerarm_l": [mesh("Arm", "Capsule", "skin", (0, 0, 0), (0.085, 0.15, 0.085)), mesh("Hand", "Sphere", "skin", (0, -0.17, 0), 0.1)],
        "lowerarm_r": [mesh("Arm", "Capsule", "skin", (0, 0, 0), (0.085, 0.15, 0.085)), mesh("Hand", "Sphere", "skin", (0, -0.17, 0), 0.1)],
        "upperleg_l": [mesh("Leg", "Capsule", L["legs"], (0, 0, 0), (0.15, 0.23, 0.15))],
        "upperleg_r": [mesh("Leg", "Capsule", L["legs"], (0, 0, 0), (0.15, 0.23, 0.15))],
        "lowerleg_l": [mesh("Leg", "Capsule", L["legs"], (0, 0, 0), (0.12, 0.2, 0.12)), mesh("Shoe", "Cube", L["shoes"], (0, -0.22, 0.05), (0.12, 0.09, 0.24))],
        "lowerleg_r": [mesh("Leg", "Capsule", L["legs"], (0, 0, 0), (0.12, 0.2, 0.12)), mesh("Shoe", "Cube", L["shoes"], (0, -0.22, 0.05), (0.12, 0.09, 0.24))],
    }

    def visit(o):
        name = o.get("id") or o.get("name")
        for c in o.get("components", []):
            if c["type"] == "Rigidbody":
                c["mass"] = round(c["mass"] * 0.25, 3)
                c["drag"] = 0.6
                c["angularDrag"] = 0.5
        if name in dress:
            o["children"] = dress[name] + o.get("children", [])
        for ch in o.get("children", []):
            visit(ch)
        return o

    base["name"] = "PartnerRagdoll"
    root = visit(base)
    pelvis = root["children"][0]
    pelvis["components"].append({"type": "RagDollScript", "rb": "#pelvis"})
    pelvis["components"].append({"type": "CollisionDetect", "colliderType": 0, "Target": ["Ground"],
                                 "EnterAction": [gm("PlaySound", "Land"), call("Shake", type_="CameraShake")]})
    write("templates/partner_ragdoll.json", root)


# ---------------------------------------------------------------------------------------------
# Effects, emojis, gift and prize

def make_effects():
    burst = lambda colors, count, speed, size, life, grav=0.0, shape=0: {
        "type": "ParticleSystem", "looping": False, "duration": 1, "playOnAwake": True, "rateOverTime": 0,
        "bursts": [{"time": 0, "count": count}], "startLifetime": life[0], "startLifetimeMax": life[1],
        "startSpeed": speed[0], "startSpeedMax": speed[1], "startSize": size[0], "startSizeMax": size[1],
        "startColors": colors, "gravityModifier": grav, "drag": 1.5, "shape": shape, "shapeRadius": 0.2,
        "simulationSpace": 1, "sizeOverLifetimeEnd": 0.2,
        "colorOverLifetime": {"mode": 0, "colors": [{"time": 0, "color": [1, 1, 1]}], "alphas": [{"time": 0, "alpha": 1}, {"time": 1, "alpha": 0}]}}
    unactive = lambda t: {"type": "Unactive", "FinalAction": 0, "unactiveOn": 1, "Timer": t, "EndDelay": 0, "StartDelay": 0}
    write("templates/fx/hit.json", obj("Hit", comps=[unactive(1.0), burst(["#ffffff", "#fff27a", "#ffb03a"], 40, (4, 9), (0.12, 0.3), (0.3, 0.6))],
                                       children=[obj("Pow", (0, 0.3, 0), comps=[{"type": "Animator", "controller": "anim/characters/pop.json"}, {"type": "lookAtCamera"}],
                                                     children=[obj("Text", rot=(0, 180, 0), comps=[{"type": "TextMesh", "text": "SLAP!", "characterSize": 0.7, "fontSize": 10, "bold": True,
                                                                                                     "color": "#fff04a", "outlineWidth": 0.2, "outlineColor": [0.85, 0.1, 0.25, 1]}])])]))
    coins = burst(["#ffd84a", "#ffb020", "#fff2a0"], 36, (3, 7), (0.2, 0.35), (0.8, 1.3), grav=1.2)
    coins["shapeAngle"] = 30
    write("templates/fx/money.json", obj("Money", comps=[unactive(1.6)], children=[
        obj("Coins", rot=(-90, 0, 0), comps=[coins]),
        obj("Plus", (0, 1.6, 0), comps=[{"type": "Animator", "controller": "anim/characters/pop.json"}, {"type": "lookAtCamera"}],
            children=[obj("Coin", (0, 0, 0), (0, 180, 0), comps=[{"type": "SpriteRenderer", "sprite": "sprites/coin.png", "size": [0.9, 0.9]}])])]))
    for name in ("Happy", "Love", "Angry", "Shock"):
        write(f"templates/emoji/{name.lower()}.json", obj(name, comps=[unactive(1.4), {"type": "lookAtCamera"}], children=[
            obj("Face", comps=[{"type": "Animator", "controller": "anim/characters/pop.json"}], children=[
                obj("Sprite", rot=(0, 180, 0), comps=[{"type": "SpriteRenderer", "sprite": f"sprites/emoji_{name.lower()}.png", "size": [0.8, 0.8]}])])]))


def make_gift():
    ribbon = lambda: [mesh("RibbonX", "Cube", "gift_ribbon", (0, 0, 0), (1.02, 1.02, 0.18)),
                      mesh("RibbonZ", "Cube", "gift_ribbon", (0, 0, 0), (0.18, 1.02, 1.02))]
    box = obj("Box", (0, -0.6, 0), id="box", comps=[{"type": "Animator", "id": "boxAnim", "controller": "anim/characters/gift_box.json"}], children=[
        mesh("Base", "Cube", "gift_box", (0, 0, 0), 1, children=ribbon()),
        obj("Lid", (0, 0.55, 0), children=[mesh("LidMesh", "Cube", "gift_box", (0, 0, 0), (1.15, 0.25, 1.15)),
                                           mesh("Bow", "Sphere", "gift_ribbon", (0, 0.2, 0), (0.5, 0.25, 0.3))])])
    light = obj("Light", (0, 0, 0.6), id="light", active=False, comps=[{"type": "Animator", "controller": "anim/characters/spin.json"}], children=[
        obj("Rays", rot=(0, 180, 0), comps=[{"type": "SpriteRenderer", "sprite": "sprites/rays.png", "size": [4, 4], "color": [1, 0.9, 0.4, 0.6]}])])
    confetti = {"type": "ParticleSystem", "id": "confetti", "looping": False, "playOnAwake": False, "duration": 1, "rateOverTime": 0,
                "bursts": [{"time": 0, "count": 120}], "startLifetime": 1.5, "startLifetimeMax": 2.5, "startSpeed": 4, "startSpeedMax": 8,
                "startSize": 0.08, "startSizeMax": 0.16, "gravityModifier": 0.6, "drag": 0.8, "shapeAngle": 40, "shape": 1,
                "startColors": ["#ff5a7a", "#ffd24a", "#4ad0ff", "#7cff6b", "#c98bff"], "simulationSpace": 1}
    panel = ui("Canvas", {"type": "RectTransform"}, [{"type": "Canvas", "sortingOrder": 20}, {"type": "CanvasScaler", "referenceResolution": [540, 960], "matchWidthOrHeight": 0.5}],
               id="canv", children=[
                   label("Title", "YOUR GIFT", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -150), size=(520, 90)), 64, id="title"),
                   button("CollectButton", rt((0.5, 0), pos=(0, 210), size=(340, 110)), "#35c86a", "COLLECT", [call("Collect", True, target="#gift")], caption_size=48),
                   button("SkipButton", rt((0.5, 0), pos=(0, 100), size=(240, 64)), "#6d6f85", "NO THANKS", [call("Collect", False, target="#gift")], caption_size=28, shadow=False)])
    holder = obj("PrizeHolder", id="holder", children=[
        obj("Anim", comps=[{"type": "Tween", "id": "mainAnim", "animateScale": True, "fromScale": [0, 0, 0], "toScale": [1, 1, 1],
                            "duration": 0.4, "ease": 4, "playOnEnable": True, "useUnscaledTime": False, "deactivateAtStart": False}],
            children=[box, obj("ObjectHolder", (0, 0, 0), id="objHolder"), light, obj("Confetti", (0, -0.5, 0), (-90, 0, 0), comps=[confetti])]),
        panel])
    root = obj("Gift", (0, 0, 4.5), id="gift", comps=[{"type": "GiftScript", "MainPrizeHolder": "#holder", "ObjectHolder": "#objHolder",
                                                       "Prize_Light_Effect": "#light", "BoxAnimator": "#boxAnim", "Canv": "#canv", "Title": "#title",
                                                       "Confitty": "#confetti", "BoxAnimationTime": 2, "AutoClose": True, "MainAnimation": "#mainAnim"}],
               children=[holder])
    write("templates/gift.json", root)
    trophy = obj("Trophy", children=[
        mesh("Base", "Cube", "trophy_base", (0, 0.1, 0), (0.7, 0.2, 0.7)),
        mesh("Stem", "Cylinder", "trophy_gold", (0, 0.4, 0), (0.16, 0.2, 0.16)),
        mesh("Cup", "Sphere", "trophy_gold", (0, 0.85, 0), (0.8, 0.7, 0.8)),
        mesh("Rim", "Cylinder", "trophy_gold", (0, 1.15, 0), (0.85, 0.05, 0.85)),
        mesh("Handle_L", "Capsule", "trophy_gold", (-0.45, 0.9, 0), (0.1, 0.2, 0.1)),
        mesh("Handle_R", "Capsule", "trophy_gold", (0.45, 0.9, 0), (0.1, 0.2, 0.1)),
        obj("Star", (0, 0.85, -0.42), (0, 180, 0), comps=[{"type": "SpriteRenderer", "sprite": "sprites/star.png", "size": [0.4, 0.4], "color": "#fff6c0"}])])
    write("templates/prize.json", trophy)


# ---------------------------------------------------------------------------------------------
# Scenery

def tree(x, z, s=1.0, leaf="tree", trunk="trunk"):
    return obj("Tree", (x, 0, z), scale=s, children=[
        mesh("Trunk", "Cylinder", trunk, (0, 0.8, 0), (0.22, 0.8, 0.22)),
        mesh("Crown", "Sphere", leaf, (0, 2.2, 0), (1.6, 1.5, 1.6), shadow=True),
        mesh("Crown2", "Sphere", leaf, (0.35, 2.7, 0.1), (1.0, 0.9, 1.0))])


def palm(x, z, s=1.0):
    leaves = [mesh(f"Leaf{i}", "Capsule", "palm_leaf", (math.sin(a) * 0.7, 3.3, math.cos(a) * 0.7), (0.25, 0.8, 0.12),
                   rot=(math.cos(a) * 70, 0, -math.sin(a) * 70)) for i, a in enumerate([k * math.pi / 3 for k in range(6)])]
    return obj("Palm", (x, 0, z), scale=s, children=[mesh("Trunk", "Cylinder", "palm_trunk", (0, 1.6, 0), (0.2, 1.6, 0.2), rot=(0, 0, 4))] + leaves)


def lamp(x, z):
    return obj("Lamp", (x, 0, z), children=[mesh("Pole", "Cylinder", "bench_metal", (0, 1.6, 0), (0.08, 1.6, 0.08)),
                                             mesh("Arm", "Cube", "bench_metal", (-0.25 * (1 if x > 0 else -1), 3.15, 0), (0.55, 0.06, 0.06)),
                                             mesh("Bulb", "Sphere", "lamp_glow", (-0.5 * (1 if x > 0 else -1), 3.05, 0), 0.25)])


def house(x, z, w, h, d, wall, roof):
    wins = []
    side = -1 if x > 0 else 1
    for fy in range(int(h // 2.2)):
        for fz in (-w * 0.25, w * 0.25):
            wins.append(mesh("Window", "Cube", "window", (side * (d / 2 + 0.01), 1.4 + fy * 2.2, fz), (0.04, 0.8, 0.7)))
    return obj("House", (x, 0, z), children=[mesh("Walls", "Cube", wall, (0, h / 2, 0), (d, h, w)),
                                              mesh("Roof", "Cube", roof, (0, h + 0.2, 0), (d + 0.3, 0.4, w + 0.3))] + wins)


def bench(x, z, yaw=0):
    return obj("Bench", (x, 0, z), (0, yaw, 0), children=[
        mesh("Seat", "Cube", "bench_wood", (0, 0.47, 0), (1.9, 0.08, 0.5)),
        mesh("Back", "Cube", "bench_wood", (0, 0.85, -0.25), (1.9, 0.4, 0.06), rot=(-10, 0, 0)),
        mesh("Leg_L", "Cube", "bench_metal", (-0.8, 0.22, 0), (0.08, 0.45, 0.45)),
        mesh("Leg_R", "Cube", "bench_metal", (0.8, 0.22, 0), (0.08, 0.45, 0.45))])


def flowers(x, z, n=5, seed=0):
    kids = []
    for k in range(n):
        a = (seed * 7 + k * 2.4)
        kids.append(mesh("Flower", "Sphere", ["flower_red", "flower_white", "flower_violet"][(seed + k) % 3],
                         (math.cos(a) * 0.5, 0.2, math.sin(a) * 0.5), 0.22))
    return obj("Flowers", (x, 0, z), children=[mesh("Bush", "Sphere", "tree", (0, 0.1, 0), (1.4, 0.5, 1.4))] + kids)


def ground(mat_side, mat_path, path_w, side_w=60, length=300, extra=()):
    return [
        obj("Ground", (0, 0, 0), tag="Ground", comps=[{"type": "PlaneCollider", "material": {"friction": 0.8, "bounciness": 0.1}}]),
        mesh("Field", "Cube", mat_side, (0, -0.05, length / 2 - 20), (side_w, 0.1, length)),
        mesh("Path", "Cube", mat_path, (0, 0.005, length / 2 - 20), (path_w, 0.02, length)),
    ] + list(extra)


def trampoline(z, x=0.0):
    return obj("Trampoline", (x, 0, z), tag="Trampoline", comps=[{"type": "BoxCollider", "isTrigger": True, "center": [0, 2.5, 0], "size": [7, 5, 1.6]}],
               children=[mesh("Frame", "Cylinder", "trampoline_frame", (0, 0.18, 0), (3.0, 0.18, 1.6)),
                         mesh("Mat", "Cylinder", "trampoline_mat", (0, 0.2, 0), (2.6, 0.18, 1.3)),
                         obj("Label", (0, 0.9, 0), comps=[{"type": "TextMesh", "text": "BOING!", "characterSize": 0.45, "fontSize": 10, "bold": True,
                                                            "color": "#ffffff", "outlineColor": [0.1, 0.3, 0.9, 1]}])])


def distance_sign(z, mat="sidewalk"):
    return obj("Sign", (-3.4, 0, z), children=[mesh("Post", "Cylinder", "bench_metal", (0, 0.7, 0), (0.06, 0.7, 0.06)),
                                                obj("Text", (0, 1.6, 0), comps=[{"type": "TextMesh", "text": f"{int(z)}m", "characterSize": 0.5, "fontSize": 10, "bold": True,
                                                                                   "color": "#ffffff", "outlineColor": [0.1, 0.1, 0.2, 0.9]}])])


def street(theme):
    """Scenery along +z: a road with sidewalks and houses, a beach boardwalk or a sunset avenue."""
    out = []
    if theme == "street":
        out += ground("grass_park", "asphalt", 3.4, extra=[mesh("Sidewalk_L", "Cube", "sidewalk", (-2.6, 0.04, 130), (1.8, 0.08, 300)),
                                                           mesh("Sidewalk_R", "Cube", "sidewalk", (2.6, 0.04, 130), (1.8, 0.08, 300))])
        out += [mesh("Lane", "Cube", "lane", (0, 0.02, z), (0.12, 0.02, 1.6)) for z in range(-10, 280, 4)]
        walls = ["house_peach", "house_mint", "house_lilac", "house_sky", "house_lemon"]
        for k, z in enumerate(range(-6, 280, 9)):
            out.append(house(-7.5 - (k % 2), z, 7, 5 + (k * 3) % 5, 5, walls[k % 5], "roof_red" if k % 2 else "roof_blue"))
            out.append(house(7.5 + (k % 3) * 0.5, z + 4, 7, 6 + (k * 2) % 4, 5, walls[(k + 2) % 5], "roof_blue" if k % 2 else "roof_red"))
        for z in range(2, 280, 12):
            out.append(tree(-4.2, z, 0.8))
            out.append(tree(4.2, z + 6, 0.8))
        for z in range(8, 280, 24):
            out.append(lamp(3.6, z))
    elif theme == "beach":
        out += ground("sand", "boardwalk", 3.6, extra=[mesh("Sea", "Cube", "sea", (26, -0.02, 130), (36, 0.1, 300)),
                                                        mesh("Foam", "Cube", "flower_white", (8.2, 0.0, 130), (0.6, 0.1, 300))])
        out += [mesh("Plank", "Cube", "bench_wood", (0, 0.02, z), (3.6, 0.02, 0.08)) for z in range(-10, 280, 2)]
        for z in range(0, 280, 10):
            out.append(palm(-4.5, z, 0.9 + (z % 3) * 0.1))
            out.append(palm(4.8, z + 5, 1.0))
        for z in range(6, 280, 30):
            out.append(obj("Umbrella", (-9, 0, z), children=[mesh("Pole", "Cylinder", "flower_white", (0, 1.1, 0), (0.06, 1.1, 0.06)),
                                                            mesh("Top", "Sphere", "trampoline_frame" if z % 60 else "dress_yellow", (0, 2.2, 0), (2.4, 0.5, 2.4))]))
    else:  # sunset avenue
        out += ground("sunset_side", "sunset_road", 3.8, extra=[mesh("Sidewalk_L", "Cube", "stone", (-2.8, 0.04, 130), (1.8, 0.08, 300)),
                                                               mesh("Sidewalk_R", "Cube", "stone", (2.8, 0.04, 130), (1.8, 0.08, 300))])
        out += [mesh("Lane", "Cube", "neon_pink", (0, 0.02, z), (0.12, 0.02, 2.0)) for z in range(-10, 280, 5)]
        for k, z in enumerate(range(-4, 280, 8)):
            out.append(house(-8, z, 6.5, 9 + (k * 5) % 9, 6, ["house_lilac", "house_peach", "house_sky"][k % 3], "roof_blue"))
            out.append(house(8, z + 3, 6.5, 8 + (k * 7) % 10, 6, ["house_peach", "house_lilac", "house_lemon"][k % 3], "roof_red"))
        for z in range(4, 280, 16):
            out.append(lamp(-3.8, z))
            out.append(lamp(3.8, z + 8))
    for z in (25, 50, 75, 100, 150, 200, 250):
        out.append(distance_sign(z))
    return out


def park(theme):
    out = []
    side = "grass_park" if theme == "park" else "grass_dry"
    leaf = "tree" if theme == "park" else "leaf_autumn"
    out += ground(side, "stone" if theme == "plaza" else "sidewalk", 3.4)
    for z in range(-4, 280, 11):
        out.append(tree(-5.5 - (z % 3), z, 1.0, leaf if z % 2 else ("leaf_red" if theme == "plaza" else leaf)))
        out.append(tree(5.5 + (z % 2), z + 5, 1.1, leaf))
    for z in range(8, 280, 18):
        out.append(flowers(-3.2, z, 5, z))
        out.append(flowers(3.3, z + 9, 5, z + 1))
    for z in range(14, 280, 30):
        out.append(bench(-2.6, z, 90))
        out.append(lamp(2.9, z + 7))
    if theme == "park":
        out.append(mesh("Pond", "Cylinder", "pond", (-9, 0.01, 12), (8, 0.02, 5)))
    else:
        out.append(obj("Fountain", (-8, 0, 8), children=[mesh("Basin", "Cylinder", "stone", (0, 0.3, 0), (4, 0.3, 4)),
                                                         mesh("Water", "Cylinder", "fountain_water", (0, 0.5, 0), (3.6, 0.1, 3.6)),
                                                         mesh("Column", "Cylinder", "stone", (0, 1.2, 0), (0.4, 1.0, 0.4)),
                                                         mesh("Bowl", "Cylinder", "stone", (0, 2.1, 0), (1.4, 0.12, 1.4))]))
    for z in (25, 50, 75, 100, 150, 200, 250):
        out.append(distance_sign(z))
    return out


# ---------------------------------------------------------------------------------------------
# Level pieces shared by both scenarios

GRADIENT = {"mode": 0, "colors": [{"time": 0.1, "color": [1, 0.25, 0.3]}, {"time": 0.55, "color": [1, 0.85, 0.2]},
                                  {"time": 1, "color": [0.3, 0.95, 0.4]}], "alphas": [{"time": 0, "alpha": 1}]}
ROLL = 11  # the dial is rolled so the needle's swing is centred on "up"


def power_meter(pos, needle_anim_id):
    """World-space dial above the cast: needle swung by its Animator, a hand icon tinted and scaled by power."""
    segs = []
    for k in range(12):
        phi = -21 + k * 3.6 + 1.8
        a = phi + 270 + ROLL
        raw = a * -0.0333333 + 10
        p = min(max(raw, 0.1), 1)
        mat = "gauge_green" if p > 0.8 else ("gauge_yellow" if p > 0.4 else "gauge_red")
        r = 0.78
        segs.append(mesh("Seg", "Cube", mat, (math.sin(math.radians(phi)) * r, math.cos(math.radians(phi)) * r, 0), (0.16, 0.13, 0.02),
                         rot=(0, 0, -phi), receive=False))
    needle = obj("NeedlePivot", rot=(0, 90, 0), children=[
        obj("Needle", rot=(280, 0, 0), id="needle", comps=[{"type": "Animator", "id": needle_anim_id, "controller": "anim/characters/meter_needle.json"}],
            # A dark edge behind the white needle (local -x is away from the camera) keeps it visible over a white path.
            children=[mesh("Edge", "Cube", "needle_edge", (-0.03, 0, 0.38), (0.02, 0.11, 0.74), receive=False),
                      mesh("TipEdge", "Sphere", "needle_edge", (-0.03, 0, 0.74), 0.11, receive=False),
                      mesh("Bar", "Cube", "needle", (0, 0, 0.38), (0.03, 0.05, 0.7), receive=False),
                      mesh("Tip", "Sphere", "needle", (0, 0, 0.74), 0.07, receive=False)])])
    dial = obj("Dial", rot=(0, 0, ROLL), children=segs + [needle])
    hand = obj("HandScaler", (0, -0.3, -0.02), id="handScaler", children=[
        obj("Hand", comps=[{"type": "SpriteRenderer", "id": "handRender", "sprite": "sprites/hand.png", "size": [0.55, 0.55]}])])
    hub = mesh("Hub", "Sphere", "bench_metal", (0, 0, 0), 0.12, receive=False)
    # Small and close over the arc: a big caption reached the top HUD and the menu's title.
    cap = obj("Caption", (0, 0.98, 0), comps=[{"type": "TextMesh", "text": "POWER", "characterSize": 0.16, "fontSize": 10, "bold": True, "color": "#ffffff"}])
    return obj("PowerMeter", pos, scale=1.45, id="meter", children=[dial, hub, hand, cap])


HINT_Y, HINT_SIZE = 238, 24


def hint_width(text):
    return round(len(text) * HINT_SIZE * 0.6 + 36)  # DejaVu Sans Bold capitals are about 0.6 em wide


def level_canvas(scenario, prompt_text, bonus):
    """The level's own UI: slap prompt, collect control with the payout, upgrade shortcut (walking)."""
    slap_calls = [call("Slap", type_="LevelScript")]
    if scenario == 1:
        slap_calls += [gm("PlaySound", "Slap"), gm("PlaySound", "RedEyes"), gm("Vibrate", 1), call("Shake", type_="CameraShake")]
    else:
        slap_calls += [gm("Vibrate", 0)]
    kids = [
        ui("SlapPrompt", rt(**FILL), id="prompt", children=[
            button("SlapButton", rt((0.5, 0), pos=(0, 150), size=(340, 120)), "#ff4f6d", "SLAP!", slap_calls, caption_size=64),
            # Over the button, between it and the meter; the main menu's PLAY covers both on a bench level.
            ui("Hint", rt((0.5, 0), pos=(0, HINT_Y), size=(hint_width(prompt_text), 42)), [img([0, 0, 0, 0.45], raycast=False)],
               children=[label("Text", prompt_text, rt(**FILL), HINT_SIZE)])]),
        ui("CollectButton", rt(**FILL), id="collect", active=False, children=[
            ui("Banner", rt((0.5, 0.5), pos=(0, 10), size=(380, 124)), [img([0, 0, 0, 0.5], raycast=False)], children=[
                label("Caption", "YOU EARNED", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -8), size=(400, 40)), 30, color="#ffe9a0"),
                label("Payout", "0$", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 4), size=(400, 84)), 72, id="payout")]),
            button("CollectTap", rt((0.5, 0), pos=(0, 160), size=(360, 120)), "#35c86a", "COLLECT",
                   [set_active("#collect", False), gm("PlaySound", "Coins"), gm("AddLevelMoney", bonus), gm("Win")], caption_size=56)]),
    ]
    if scenario == 1:
        kids.append(ui("UpgradeButtons", rt(**FILL), id="upgrades", active=False, children=[
            button("ShopButton", rt((0, 1), pivot=(0, 1), pos=(20, -100), size=(150, 70)), "#7a5cff", "SHOP",
                   [call("Show", "Shop", type_="UpgradeSystem")], caption_size=40)]))
    return obj("LevelCanvas", comps=[{"type": "RectTransform"}, {"type": "Canvas", "sortingOrder": 0},
                                     {"type": "CanvasScaler", "referenceResolution": [540, 960], "matchWidthOrHeight": 0.5}], children=kids)


def effects_for(girl_hand_id):
    charge = {"type": "ParticleSystem", "looping": True, "duration": 1, "rateOverTime": 40, "startLifetime": 0.4, "startLifetimeMax": 0.7,
              "startSpeed": 0.6, "startSpeedMax": 1.4, "startSize": 0.08, "startSizeMax": 0.18, "shape": 0, "shapeRadius": 0.15,
              "startColors": ["#ff3a3a", "#ffb03a", "#ffffff"], "simulationSpace": 1, "sizeOverLifetimeEnd": 0.1}
    return charge


def best_marker():
    return obj("BestLine", (0, 0, 10), id="bestLine", children=[
        obj("Line", comps=[{"type": "LineRenderer", "positions": [[-4, 0.06, 0], [4, 0.06, 0]], "startWidth": 0.18, "endWidth": 0.18,
                            "startColor": "#ffe14a", "endColor": "#ffe14a", "useWorldSpace": False}]),
        obj("Flag", (3.2, 0, 0), children=[mesh("Pole", "Cylinder", "bench_metal", (0, 0.9, 0), (0.05, 0.9, 0.05)),
                                           mesh("Cloth", "Cube", "dress_yellow", (0.3, 1.55, 0), (0.6, 0.4, 0.03))]),
        # Beside the flag: at the centre the label sat behind the power meter's hand and in the flight's path.
        obj("Label", (2.1, 1.2, 0), comps=[{"type": "TextMesh", "id": "bestText", "text": "0m", "characterSize": 0.55, "fontSize": 10, "bold": True,
                                            "color": "#ffe14a", "outlineColor": [0.35, 0.2, 0, 0.9]}]),
        obj("Caption", (2.1, 2.0, 0), comps=[{"type": "TextMesh", "text": "BEST", "characterSize": 0.35, "fontSize": 10, "bold": True, "color": "#ffffff"}])])


def distance_label():
    return obj("DistanceHolder", id="distHolder", children=[
        # 3 m ahead of the partner and a little smaller: straight over him it covered him at the top of a first-level
        # throw (now he passes in front of it), and at rest it stays clear of the level HUD and the payout.
        obj("Label", (0, 4.4, 3.0), comps=[{"type": "TextMesh", "id": "distText", "text": "", "characterSize": 0.85, "fontSize": 10, "bold": True,
                                          "color": "#ffffff", "outlineWidth": 0.2, "outlineColor": [0.15, 0.1, 0.3, 0.9]}])])


def ragdoll_instance(pos):
    return {"template": "templates/partner_ragdoll.json", "id": "ragdoll", "name": "PartnerRagdoll", "active": False, "position": list(pos)}


def render_settings(ambient, fog, clear, density=0.012):
    return obj("Look", comps=[{"type": "RenderSettings", "ambientLight": ambient, "fog": True, "fogColor": fog, "fogDensity": density,
                               "clearColor": clear, "shadowStrength": 0.4}])


# ---------------------------------------------------------------------------------------------
# Walking levels

def walking_level(name, theme, walk_speed, throw, anim_speed, meet_gap, obstacles, trampolines, bonus, look, upgrade=True):
    red_eye = obj("RedEye", (0, 0.13, 0.1), id="redEye", active=False, children=[
        mesh("Eye_L", "Sphere", "fx_red_glow", (-0.06, 0.01, 0.05), 0.08, receive=False),
        mesh("Eye_R", "Sphere", "fx_red_glow", (0.06, 0.01, 0.05), 0.08, receive=False)])
    charge = obj("ChargeEffect", id="charge", active=False, comps=[effects_for(None)])
    girl = character("girl", "Girl", "girl", "anim/characters/girl_walk.json", (-0.36, 0, 0),
                     extra_comps=[fbik("girl", "girlIk", rh="#handHold"), lookik("girl", "girlLook", "#guy_head")])
    # red eyes and the charge sit on her bones
    girl_head = find(girl, "Head")
    girl_head["children"].append(red_eye)
    find(girl, "Hand_R")["children"].append(charge)
    guy = character("guy", "Guy", "guy", "anim/characters/guy_walk.json", (0.36, 0, 0),
                    extra_comps=[fbik("guy", "guyIk", lh="#handHold"), lookik("guy", "guyLook", "#other_head", enabled=False)])
    # Drawn 4 m ahead of her walker (turned 180): the look starts as she comes up on his side, so in the slow
    # motion she is passing beside him instead of already behind the camera.
    other = character("other", "OtherWoman", "other", "anim/characters/other_walk.json", (-1.6, 0, -4.0),
                      extra_comps=[fbik("other", "otherIk", weight=0)])
    couple = obj("PlayerForwardWalking", (0, 0, 0), id="walkPair", comps=[
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "BoxCollider", "isTrigger": True, "center": [0, 0.9, 0.1], "size": [1.3, 1.4, 0.5]},
        {"type": "ObstacleTrigger"}], children=[girl, guy, obj("HandHold", (0, 0.8, 0.12), id="handHold"),
                                                power_meter((0, 2.55, 1.2), "needleAnim")])
    walker = obj("GirlForwardWalking", (0, 0, meet_gap), (0, 180, 0), id="walkOther", children=[other])
    obs = []
    for z, kind in obstacles:
        if kind == "hydrant":
            parts = [mesh("Body", "Cylinder", "hydrant", (0, 0.35, 0), (0.32, 0.35, 0.32)), mesh("Cap", "Sphere", "hydrant", (0, 0.72, 0), 0.34),
                     mesh("Nozzle", "Cylinder", "hydrant", (0, 0.45, 0), (0.14, 0.28, 0.14), rot=(0, 0, 90))]
            # A striped works barrier in front, wider than the couple: seen past them in the prompt, it reads as what they will walk into.
            for k in range(7):
                parts.append(mesh("Stripe", "Cube", "hydrant" if k % 2 == 0 else "cone_stripe", (-1.05 + k * 0.35, 0.62, -0.32), (0.35, 0.2, 0.05)))
            for dx in (-1.0, 1.0):
                parts += [mesh("Leg", "Cube", "bench_metal", (dx, 0.3, -0.32), (0.06, 0.6, 0.06)),
                          mesh("Foot", "Cube", "bench_metal", (dx, 0.03, -0.32), (0.08, 0.06, 0.4)),
                          mesh("Lamp", "Sphere", "cone", (dx, 0.82, -0.32), 0.14, receive=False)]
        elif kind == "castle":
            parts = [mesh("Base", "Cube", "sandcastle", (0, 0.25, 0), (1.1, 0.5, 0.8)), mesh("Tower_L", "Cylinder", "sandcastle", (-0.4, 0.7, 0), (0.3, 0.4, 0.3)),
                     mesh("Tower_R", "Cylinder", "sandcastle", (0.4, 0.7, 0), (0.3, 0.4, 0.3)), mesh("Bucket", "Cylinder", "bucket", (0.8, 0.18, -0.3), (0.3, 0.18, 0.3))]
        else:
            parts = []
            for dx in (-0.6, 0, 0.6):
                parts += [mesh("Cone", "Cylinder", "cone", (dx, 0.35, 0), (0.32, 0.35, 0.32)), mesh("Stripe", "Cylinder", "cone_stripe", (dx, 0.45, 0), (0.34, 0.06, 0.34)),
                          mesh("Foot", "Cube", "cone", (dx, 0.03, 0), (0.5, 0.06, 0.5))]
        obs.append(obj("Obstacle", (0, 0, z), tag="Obstacle", comps=[{"type": "BoxCollider", "center": [0, 0.5, 0], "size": [1.6, 1.0, 0.6]}],
                       children=parts))
    level_id = "level"
    comps = [{"type": "LevelScript", "id": "script", "scenario": 1,
              "GirlPlayer": "#girl", "CheaterGuy": "#guy", "CheaterGirl": "#other",
              "GirlPlayerAnim": "#girl", "cheaterGuyAnim": "#guy", "CheaterGirlAnim": "#other",
              "GirlPlayerIk": "#girlIk", "CheaterGuyIK": "#guyIk", "CheaterGirlIk": "#otherIk",
              "CheaterHandsAnim": [], "TimingHolder": "#needleAnim", "AnimationsSpeed": anim_speed,
              "ObjectsToRemoveOnSlap": ["#prompt", "#meter"], "SlappingHand": "#girl_hand_r",
              "ChargeEffect": "#charge", "NaniEffect": "#nani",
              "CheaterRB": "#ragdoll/pelvis", "ThrowForce": throw, "CheaterGuyRagDoll": "#ragdoll",
              "DistanceText": "#distText", "DistanceHolder": "#distHolder",
              "HandRender": "#handRender", "HandScaler": "#handScaler", "TimerNeedle": "#needle", "colors": GRADIENT,
              "ApplyUpgradeForce": upgrade, "PlayerForwardWalking": "#walkPair", "GirlForwardWalking": "#walkOther",
              "WalkSpeed": walk_speed, "cheaterlooking": "#guyLook", "PlayerGirllooking": "#girlLook",
              "RedEye": "#redEye", "UpgradeButtons": "#upgrades", "CollectButton": "#collect",
              "CollectedMoneyText": "#payout", "BestScoreLine": "#bestLine", "BestScore": "#bestText"}]
    nani = obj("Nani", (0.36, 2.3, 0), id="nani", active=False)
    kids = [render_settings(*look), obj("Scenery", children=street(theme)), couple, walker, ragdoll_instance((0.36, 0, 0)),
            distance_label(), best_marker(), nani, level_canvas(1, "TAP WHEN THE HAND IS GREEN!", bonus)] + obs + \
        [trampoline(z, x) for z, x in trampolines]
    return obj(name, id=level_id, comps=comps, children=kids)


def find(o, name):
    if o.get("name") == name:
        return o
    for c in o.get("children", []):
        r = find(c, name)
        if r:
            return r
    return None


# ---------------------------------------------------------------------------------------------
# Bench levels

def bench_level(name, theme, throw, anim_speed, trampolines, bonus, look, upgrade):
    bench_z = 3.0
    charge = obj("ChargeEffect", id="charge", active=False, comps=[effects_for(None)])
    slap_target = obj("SlapTarget", (0.25, 1.1, 0.1), id="slapTarget", comps=[{"type": "Animator", "id": "slapIkAnim", "controller": "anim/characters/slap_charge.json", "enabled": False}])
    girl = character("girl", "Girl", "girl", "anim/characters/girl_bench.json", (-2.4, 0, 1.2), (0, 60, 0),
                     extra_comps=[fbik("girl", "girlIk", weight=0, rh="#slapTarget"), lookik("girl", "girlLook", "#guy_head", weight=0.6)],
                     extra_children=[slap_target])
    find(girl, "Hand_R")["children"].append(charge)
    red_eye = obj("RedEye", (0, 0.13, 0.1), id="redEye", active=False, children=[
        mesh("Eye_L", "Sphere", "fx_red_glow", (-0.06, 0.01, 0.05), 0.08), mesh("Eye_R", "Sphere", "fx_red_glow", (0.06, 0.01, 0.05), 0.08)])
    find(girl, "Head")["children"].append(red_eye)
    guy = character("guy", "Guy", "guy", "anim/characters/guy_bench.json", (-0.3, 0, bench_z),
                    extra_comps=[fbik("guy", "guyIk", weight=1, rh="#petTarget"), lookik("guy", "guyLook", "#other_head", weight=0.7)])
    other = character("other", "OtherWoman", "other", "anim/characters/other_bench.json", (0.32, 0, bench_z),
                      extra_comps=[fbik("other", "otherIk", weight=1, lh="#otherHandTarget"), lookik("other", "otherLook", "#guy_head", weight=0.6)])
    pet = obj("PetTarget", (0.12, 1.28, 3.05), id="petTarget", comps=[{"type": "Animator", "id": "petAnim", "controller": "anim/characters/hand_pet.json"}])
    other_hand = obj("OtherHandTarget", (-0.12, 0.62, bench_z + 0.25), id="otherHandTarget")
    nani = obj("Nani", (-0.3, 2.0, bench_z), id="nani", active=False,
               comps=[{"type": "lookAtCamera"}, {"type": "Unactive", "FinalAction": 0, "unactiveOn": 1, "Timer": 2.0, "EndDelay": 0, "StartDelay": 0}], children=[
        obj("Mark", rot=(0, 180, 0), comps=[{"type": "Animator", "controller": "anim/characters/pop.json"}], children=[
            obj("Text", comps=[{"type": "TextMesh", "text": "!?", "characterSize": 0.6, "fontSize": 10, "bold": True, "color": "#ff3b5c",
                                "outlineWidth": 0.2, "outlineColor": [1, 1, 1, 1]}])])])
    slap_pos = obj("SlapPos", (-0.85, 0, bench_z - 0.55), (0, 35, 0), id="slapPos")
    cam_anchor = obj("CameraSpot", (-1.1, 0, 0.2), tag="BenchCamera",
                     comps=[{"type": "Unactive", "FinalAction": 1, "unactiveOn": 1, "Timer": 2.5, "EndDelay": 0, "StartDelay": 0}])
    comps = [{"type": "LevelScript", "id": "script", "scenario": 0,
              "GirlPlayer": "#girl", "CheaterGuy": "#guy", "CheaterGirl": "#other",
              "GirlPlayerAnim": "#girl", "cheaterGuyAnim": "#guy", "CheaterGirlAnim": "#other",
              "GirlPlayerIk": "#girlIk", "CheaterGuyIK": "#guyIk", "CheaterGirlIk": "#otherIk",
              "CheaterHandsAnim": ["#petAnim", "#needleAnim"], "AnimationsSpeed": anim_speed,
              "PlayerMoveToSlapPos": "#slapPos", "ObjectsToRemoveOnSlap": ["#prompt", "#meter"],
              "SlapIkAnima": "#slapIkAnim", "SlappingHand": "#girl_hand_r", "ChargeEffect": "#charge", "NaniEffect": "#nani",
              "CheaterRB": "#ragdoll/pelvis", "ThrowForce": throw, "CheaterGuyRagDoll": "#ragdoll",
              "DistanceText": "#distText", "DistanceHolder": "#distHolder",
              "HandRender": "#handRender", "HandScaler": "#handScaler", "TimerNeedle": "#needle", "colors": GRADIENT,
              "ApplyUpgradeForce": upgrade, "cheaterlooking": "#guyLook", "PlayerGirllooking": "#girlLook",
              "RedEye": "#redEye", "CollectButton": "#collect", "CollectedMoneyText": "#payout",
              "BestScoreLine": "#bestLine", "BestScore": "#bestText"}]
    kids = [render_settings(*look), obj("Scenery", children=park(theme)), bench(0, bench_z), bench(-2.6, 1.2, 60), girl, guy, other, pet, other_hand,
            ragdoll_instance((-0.3, 0, bench_z)), power_meter((-1.2, 2.0, bench_z), "needleAnim"), slap_pos, cam_anchor, nani,
            distance_label(), best_marker(), level_canvas(0, "TAP TO GET EVEN!", bonus)] + [trampoline(z, x) for z, x in trampolines]
    return obj(name, id="level", comps=comps, children=kids)


# ---------------------------------------------------------------------------------------------
# Main scene

def shop_card(unit, title, icon_color, y):
    n = unit.lower()
    return ui(f"{title}Card", rt((0.5, 0.5), pos=(0, y), size=(440, 170)), [img("#ffffff", raycast=False)], children=[
        ui("Icon", rt((0, 0.5), pos=(70, 12), size=(96, 96)), [img(icon_color, sprite="sprites/circle.png", raycast=False)], children=[
            ui("Glyph", rt(**FILL), [img("#ffffff", sprite="sprites/hand.png" if unit == "Slap" else "sprites/coin.png", raycast=False)])]),
        label("Title", title, rt((0, 1), pivot=(0, 1), pos=(136, -14), size=(180, 44)), 34, color="#3a2d5c", align=3),
        label("Level", "LV 1", rt((0, 1), pivot=(0, 1), pos=(136, -58), size=(140, 36)), 26, color="#7a6f99", align=3, id=f"{n}Level"),
        ui("Slider", rt((0, 0), pivot=(0, 0), pos=(136, 28), size=(150, 20)), [img("#e4def5", raycast=False),
                                                                              {"type": "Slider", "id": f"{n}Slider", "minValue": 0, "maxValue": 5, "wholeNumbers": True, "fillRect": f"#{n}Fill"}],
           children=[ui("Fill", rt(amin=(0, 0), amax=(0.2, 1), size=(0, 0)), [img(icon_color, raycast=False)], id=f"{n}Fill")]),
        ui(f"{unit}Buy", rt((1, 0.5), pivot=(1, 0.5), pos=(-16, 0), size=(120, 110)),
           [img([1, 1, 1, 0], sprite=None), {"type": "Button", "onClick": [CLICK, call("Upgrade", unit, type_="UpgradeSystem")]}],
           id=f"{n}Buy", children=[
               # The shop fades the face to 0.3 when the purse is short: over this dark green the white price still reads.
               ui("Back", rt(**FILL), [img("#5a6a60", sprite="sprites/button_green.png", raycast=False)]),
               ui("Face", rt(**FILL), [img("#ffffff", sprite="sprites/button_green.png", raycast=False)], id=f"{n}BuyImage"),
               label("Up", "UPGRADE", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -10), size=(120, 30)), 20),
               label(f"{unit}Price", "0$", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 12), size=(120, 50)), 36, id=f"{n}Price")])])


def hud_pill(name, rect, children, id=None):
    return ui(name, rect, [img([0, 0, 0, 0.35], raycast=False)], children=children, id=id)


def make_main_scene(levels):
    cam = obj("Main Camera", (0, 2.3, -5.6), id="cam", tag="MainCamera",
              comps=[{"type": "Camera", "fieldOfView": 60, "farClipPlane": 220, "backgroundColor": "#9fd6ff"}])
    rig = obj("CameraRig", (-1.1, 0, 0.2), (16, 0, 0), id="rig",
              comps=[{"type": "MoveTo", "Tag": "BenchCamera", "Speed": 5, "Delay": 0}],
              children=[obj("DistanceHolder", id="distHolder", children=[
                  obj("Shake", id="shake", comps=[{"type": "CameraShake", "Prop": {"angle": 20, "strength": 0.25, "maxSpeed": 30, "minSpeed": 10,
                                                                                   "duration": 0.35, "noisePercent": 0.4, "dampingPercent": 0.6, "rotationPercent": 0.5}}],
                      children=[cam, obj("ZoomIn", (0.3, 1.7, -3.4), id="zoom")])])])
    init_pos = obj("InitPos", (0, 0, 0), id="initPos")
    sun = obj("Sun", rot=(50, -30, 0), comps=[{"type": "Light", "lightType": 1, "color": "#fff4e0", "intensity": 1.05}])

    W = "#ffffff"
    money_pill = hud_pill("Purse", rt((0, 1), pivot=(0, 1), pos=(20, -20), size=(150, 64)), [
        ui("Coin", rt((0, 0.5), pos=(34, 0), size=(48, 48)), [img(W, sprite="sprites/coin.png", raycast=False)]),
        label("PurseAmount", "0", rt(amin=(0, 0), amax=(1, 1), pos=(30, 0), size=(-70, 0)), 34, align=3, id="moneyText")])
    play_menu = ui("GamePlayMenu", rt(**FILL), id="playMenu", active=False, children=[
        hud_pill("LevelPill", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -20), size=(170, 64)), [
            label("Caption", "LEVEL", rt(amin=(0, 0), amax=(0.55, 1), size=(0, 0)), 30, align=5),
            label("Number", "1", rt(amin=(0.58, 0), amax=(1, 1), size=(0, 0)), 34, align=3, id="nextLevel")]),
        ui("Cleared", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -92), size=(190, 34)), children=[
            label("Caption", "CLEARED", rt(amin=(0, 0), amax=(0.62, 1), size=(0, 0)), 20, color=[1, 1, 1, 0.8], align=5),
            label("Number", "0", rt(amin=(0.66, 0), amax=(1, 1), size=(0, 0)), 22, color="#ffffff", align=3, id="currentLevel")]),
        ui("LevelSlide", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -132), size=(160, 10)), [img([0, 0, 0, 0.25], raycast=False),
                                                                                     {"type": "Slider", "id": "levelSlide", "minValue": 0, "maxValue": 1}],
           children=[ui("Fill", rt(amin=(0, 0), amax=(0, 1), size=(0, 0)), [img("#ffd84a", raycast=False)], id="levelSlideFill")]),
        button("PauseButton", rt((1, 1), pivot=(1, 1), pos=(-20, -20), size=(72, 72)), "#00000055", "II", [gm("Pause")], caption_size=34, shadow=False),
        label("Score", "", rt((0, 1), pivot=(0, 1), pos=(24, -90), size=(200, 30)), 1, id="score", active=True),
        label("Best", "", rt((0, 1), pivot=(0, 1), pos=(24, -90), size=(200, 30)), 1, id="best")])
    dim = lambda a=0.55: ui("Dim", rt(**FILL), [img([0.05, 0.03, 0.12, a], sprite=None)])
    main_menu = ui("MainMenu", rt(**FILL), id="mainMenu", children=[
        ui("Backdrop", rt(**FILL), [img([0, 0, 0, 0.0], sprite=None)]),
        label("Title", "SLAP FLY!", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -120), size=(520, 100)), 84),
        label("Tagline", "CATCH HIM CHEATING. SEND HIM FLYING.", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -220), size=(520, 40)), 24, color="#fff2b0"),
        # PLAY covers the bench level's SLAP button and hint, which are up under the menu; SLAP! then takes its place.
        button("PlayButton", rt((0.5, 0), pos=(0, 175), size=(360, 180)), "#ff4f6d", "PLAY", [gm("StartGame")], caption_size=72, id="playButton"),
        button("ShopButton", rt((0.5, 0), pos=(0, 335), size=(280, 96)), "#7a5cff", "SHOP", [call("Show", "Shop", type_="UpgradeSystem")], caption_size=40)])
    pause_menu = ui("PauseMenu", rt(**FILL), id="pauseMenu", active=False, children=[
        dim(0.6),
        ui("Card", rt((0.5, 0.5), size=(420, 420)), [img("#ffffff", raycast=False), pop_tween()], children=[
            label("Title", "PAUSED", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -30), size=(400, 80)), 56, color="#3a2d5c"),
            button("ResumeButton", rt((0.5, 0.5), pos=(0, 10), size=(300, 100)), "#35c86a", "RESUME", [gm("Resume")], caption_size=44),
            button("BackButton", rt((0.5, 0.5), pos=(0, -120), size=(300, 90)), "#6d6f85", "MENU", [gm("Back")], caption_size=38)])])
    lose_menu = ui("LoseMenu", rt(**FILL), id="loseMenu", active=False, children=[
        dim(0.6),
        ui("Card", rt((0.5, 0.5), size=(440, 440)), [img("#ffffff", raycast=False), pop_tween(onFinished=[gm("PlaySound", "Lose")])], children=[
            label("Title", "OOPS!", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -30), size=(400, 90)), 72, color="#ff4f6d"),
            label("Why", "You tripped before the slap!", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -130), size=(400, 40)), 26, color="#3a2d5c", bold=False),
            ui("Face", rt((0.5, 0.5), pos=(0, -25), size=(110, 110)), [img(W, sprite="sprites/emoji_shock.png", raycast=False)]),
            button("RetryButton", rt((0.5, 0), pos=(0, 70), size=(320, 110)), "#ff8a3d", "RETRY", [gm("Back")], caption_size=52)])])
    win_menu = ui("WinMenu", rt(**FILL), id="winMenu", active=False, children=[
        dim(0.5),
        ui("Card", rt((0.5, 0.5), pos=(0, 40), size=(460, 520)), [img("#ffffff", raycast=False), pop_tween(onFinished=[gm("PlaySound", "Win")])], children=[
            ui("Ribbon", rt((0.5, 1), pivot=(0.5, 0.5), pos=(0, 0), size=(420, 96)), [img("#ff4f6d", raycast=False)], children=[
                label("Title", "LEVEL COMPLETE!", rt(**FILL), 44)]),
            ui("Star", rt((0.5, 1), pos=(0, -150), size=(150, 150)), [img("#ffd84a", sprite="sprites/star.png", raycast=False)]),
            label("Bonus", "BONUS", rt((0.5, 0.5), pos=(0, 10), size=(400, 40)), 28, color="#7a6f99"),
            ui("Amount", rt((0.5, 0.5), pos=(0, -50), size=(300, 80)), children=[
                ui("Coin", rt((0, 0.5), pos=(60, 0), size=(60, 60)), [img(W, sprite="sprites/coin.png", raycast=False)]),
                label("Money", "0", rt(amin=(0, 0), amax=(1, 1), pos=(40, 0), size=(-80, 0)), 64, color="#3a2d5c", id="winMoney")]),
            ui("CollectHolder", rt((0.5, 0), amax=(0.5, 0), pos=(0, 80), size=(340, 110)), id="collectHolder", children=[
                button("ClaimButton", rt(**FILL), "#35c86a", "CLAIM",
                       [call("Collect", type_="LevelScript"), gm("PlaySound", "Coins"), gm("Collect"), gm("Back")], caption_size=52)]),
            ui("ContinueHolder", rt((0.5, 0), amax=(0.5, 0), pos=(0, 80), size=(340, 110)), id="continueHolder", children=[
                button("ContinueButton", rt(**FILL), "#4a8df0", "CONTINUE", [call("Collect", type_="LevelScript"), gm("Back")], caption_size=48)])]),
        button("ShopButton", rt((0.5, 0), pos=(0, 120), size=(240, 84)), "#7a5cff", "SHOP", [call("Show", "Shop", type_="UpgradeSystem")], caption_size=38)])
    shop = ui("ShopMenu", rt(**FILL), id="shopMenu", active=False,
              comps=[{"type": "Tween", "id": "shopTween", "animateScale": True, "fromScale": [0.7, 0.7, 0.7], "toScale": [1, 1, 1], "animateAlpha": True,
                      "fromAlpha": 0, "toAlpha": 1, "duration": 0.3, "ease": 4, "useUnscaledTime": True, "deactivateAtStart": True}],
              children=[
                  dim(0.93),  # the main menu stays up under the shop: its title must not show through this one
                  label("Title", "UPGRADES", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -150), size=(500, 90)), 64),
                  shop_card("Slap", "SLAP", "#ff4f6d", 110),
                  shop_card("Earning", "EARNING", "#ffb020", -90),
                  button("CloseButton", rt((0.5, 0), pos=(0, 150), size=(260, 90)), "#6d6f85", "CLOSE", [call("Hide", "Shop", type_="UpgradeSystem")], caption_size=40)])
    swipe = ui("SwipeTutorial", rt((0.5, 0), pos=(0, 170), size=(460, 110)), id="swipeTut", active=False, children=[
        label("Text", "< DRAG TO STEER >", rt(**FILL), 40, color="#ffffff"),
        ui("Hand", rt((0.5, 0), pos=(0, -30), size=(70, 70)), [img("#ffffff", sprite="sprites/hand.png", raycast=False)])])
    comments = [label(f"Comment{i}", "", rt((0.5, 0.5), pos=(0, 260 - i * 60), size=(500, 60)), 44, color="#fff04a",
                      id=f"c{i}", active=False) for i in range(4)]
    for c in comments:
        c["components"].append(pop_tween(useUnscaledTime=False))
    joystick = ui("Joystick", rt((0.5, 0), pos=(0, 200), size=(220, 220)), [img([1, 1, 1, 0.2], sprite="sprites/circle.png"),
                                                                           {"type": "Joystick", "background": "#joystick", "handle": "#joyHandle"}],
                  id="joystick", active=False, children=[ui("Handle", rt(size=(90, 90)), [img([1, 1, 1, 0.6], sprite="sprites/circle.png", raycast=False)], id="joyHandle")])
    tutorials = [ui("JoystickTutorial", rt(size=(10, 10)), id="joyTut", active=False),
                 ui("TextTutorial", rt(size=(10, 10)), id="textTut", active=False)]
    cursor = ui("Cursor", rt(size=(60, 60)), [img([1, 1, 1, 0.55], sprite="sprites/circle.png", raycast=False)], id="cursor", active=False)
    holder = ui("UiHolder", rt(**FILL), id="uiHolder", children=[
        play_menu, money_pill, main_menu, swipe, joystick] + tutorials + comments + [win_menu, lose_menu, pause_menu, shop, cursor])
    canvas = obj("Canvas", id="canvas", comps=[{"type": "RectTransform"}, {"type": "Canvas", "sortingOrder": 5},
                                               {"type": "CanvasScaler", "referenceResolution": [540, 960], "matchWidthOrHeight": 0.5}],
                 children=[holder])

    gm_comp = {"type": "GameManager", "id": "gm",
               "UI": {"uiInteractivity": 1, "ControlType": 3, "adjustUI": 1, "Corsur": 1,
                      "MainMenu": "#mainMenu", "GamePlayMenu": "#playMenu", "PauseMenu": "#pauseMenu", "LoseMenu": "#loseMenu",
                      "WinMenu": "#winMenu", "Money": "#moneyText", "Score": "#score", "BestScore": "#best",
                      "Comment": "#c0", "Comment1": "#c1", "Comment2": "#c2", "Comment3": "#c3",
                      "CurrentLevel": "#currentLevel", "NextLevel": "#nextLevel", "Player_LevelSlide": "#levelSlide",
                      "Joystick": "#joystick", "canvas": "#canvas", "UiHolder": "#uiHolder",
                      "JoystickTutorial": "#joyTut", "TextTutorial": "#textTut", "SwipeTutorial": "#swipeTut",
                      "CorsurImage": "#cursor", "LevelMoneyText": "#winMoney",
                      "collectHolder": "#collectHolder", "ContinueHolder": "#continueHolder"},
               "Colors": {"Transparent": [0, 0, 0, 0], "NotSelected": [0.6, 0.6, 0.7, 1], "Selected": "#ffd84a",
                          "Color1": "#ff4f6d", "Color2": "#35c86a", "Color3": "#7a5cff"},
               "camControl": {"CameraFollowType": 2, "CameraSmooth": 3.5, "AxesFolloweSpeed": [1, 0.6, 1],
                              "MainCameraHolder": "#rig", "CameraDistanceHolder": "#distHolder", "InitPosHolder": "#initPos",
                              "MainCam": "#cam", "ZoomInCamera": "#zoom", "CamShake": "#shake"},
               "levelsSystem": {"ActiveLevels": True, "Levels": levels},
               "Com_Emo": {"GoodComments": ["WHAT A SLAP!", "AMAZING!", "HOME RUN!", "BYE BYE!"],
                           "BadComments": ["OUCH!", "SO CLOSE!", "TRY AGAIN!"],
                           "GoodEmojy": ["happy", "love"], "BadEmojy": ["angry", "shock"]},
               "prizeSystem": {"UseGift": True, "GiftTemplate": "templates/gift.json", "PrizeGo": "templates/prize.json"},
               "FollowRotation": [20, 0, 0]}
    unit = lambda name, a, b, mx: {"Name": name, "NeededMoneyText": f"#{name.lower()}Price", "CurrentLevel": f"#{name.lower()}Level",
                                   "UpgradeButton": f"#{name.lower()}BuyImage", "SliderValue": f"#{name.lower()}Slider",
                                   "MaxUpgrade": mx, "a": a, "b": b}
    upgrades = {"type": "UpgradeSystem", "units": [unit("Slap", 60, 20, 5), unit("Earning", 80, 20, 5)],
                "Menus": [{"Name": "Shop", "MainUiAnimation": "#shopTween", "ProgressUnitsStart": 0, "progressUnitsCount": 2}]}
    sounds = ["Nani", "RedEyes", "Slap", "Click", "Coins", "Land", "Lose", "Win", "Whoosh"]
    vol = {"Click": 0.6, "Land": 0.7, "Whoosh": 0.8}
    audio = {"type": "AudioSystem", "Audios": [{"Name": s, "Clip": f"sounds/{s}.wav", "Volume": vol.get(s, 1.0), "Pitch": 1} for s in sounds]}
    objects = [
        sun, rig, init_pos, canvas,
        obj("Systems", children=[
            obj("ObjectPooler", comps=[{"type": "ObjectPooler", "Pools": [
                {"tag": "Hit", "templateObject": "templates/fx/hit.json", "size": 3, "StartT": 1, "parentType": 0},
                {"tag": "Money", "templateObject": "templates/fx/money.json", "size": 3, "StartT": 1, "parentType": 0}]}]),
            obj("Emoji", comps=[{"type": "Emoji", "EmojiesTemplates": [f"templates/emoji/{n}.json" for n in ("happy", "love", "angry", "shock")]}]),
            obj("GameManager", comps=[gm_comp]),
            obj("UpgradeSystem", comps=[upgrades]),
            obj("AudioSystem", comps=[audio]),
            obj("HCG", comps=[{"type": "HCG"}])])]
    write("scenes/main.json", {"objects": objects})


# ---------------------------------------------------------------------------------------------

SKY = {
    "park": ("#8f99ad", "#c8ecff", "#a8dcff"),
    "plaza": ("#a0917f", "#ffdcb0", "#ffd3a0"),
    "street": ("#8a93a8", "#bfe3ff", "#a9dcff"),
    "beach": ("#98a0a8", "#d6f4ff", "#9fe8ff"),
    "sunset": ("#a07f9a", "#ffb8a0", "#ff9f8a"),
}


def main():
    make_sprites()
    make_materials()
    make_controllers()
    make_partner_ragdoll()
    make_effects()
    make_gift()
    levels = [
        ("bench_park", bench_level("BenchPark", "park", throw=2100, anim_speed=1.0, trampolines=[], bonus=10, look=SKY["park"], upgrade=True)),
        ("walk_street", walking_level("MainStreet", "street", walk_speed=1.6, throw=2200, anim_speed=1.0, meet_gap=12,
                                      obstacles=[(11, "hydrant")], trampolines=[], bonus=12, look=SKY["street"])),
        ("walk_beach", walking_level("BeachBoardwalk", "beach", walk_speed=2.0, throw=2300, anim_speed=1.3, meet_gap=14,
                                     obstacles=[(13.5, "castle")], trampolines=[(38, 0), (75, 0)], bonus=15, look=SKY["beach"])),
        ("bench_plaza", bench_level("AutumnPlaza", "plaza", throw=700, anim_speed=1.4, trampolines=[(28, 0), (55, 0)], bonus=15,
                                    look=SKY["plaza"], upgrade=False)),
        ("walk_sunset", walking_level("SunsetAvenue", "sunset", walk_speed=2.4, throw=2400, anim_speed=1.6, meet_gap=16,
                                      obstacles=[(14, "cones")], trampolines=[(30, -0.5), (60, 0.5), (95, 0)], bonus=20, look=SKY["sunset"])),
    ]
    paths = []
    for key, lv in levels:
        write(f"templates/levels/{key}.json", lv)
        paths.append(f"templates/levels/{key}.json")
    make_main_scene(paths)


if __name__ == "__main__":
    main()
