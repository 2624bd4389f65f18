"""Scenery along the flight path: the park, plaza, street, beach and sunset settings, trampolines, signs."""
import math

from .objects import mesh, obj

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


def ground(mat_side, mat_path, path_w, side_w=60, length=400, extra=()):
    return [
        obj("Ground", (0, 0, 0), tag="Ground", comps=[{"type": "PlaneCollider", "material": {"friction": 0.8, "bounciness": 0.1}}]),
        mesh("Field", "Cube", mat_side, (0, -0.05, length / 2 - 20), (side_w, 0.1, length)),
        mesh("Path", "Cube", mat_path, (0, 0.005, length / 2 - 20), (path_w, 0.02, length)),
    ] + list(extra)


# The trampoline's catch zone (metres): a ragdoll that enters it anywhere is thrown up again. It reaches well
# above the mat: a flight comes down steeply, and a zone as low and thin as the mat was almost never met.
TRAMPOLINE = dict(width=7, height=12, depth=7)


def trampoline(z, x=0.0):
    t = TRAMPOLINE
    return obj("Trampoline", (x, 0, z), tag="Trampoline",
               comps=[{"type": "BoxCollider", "isTrigger": True, "center": [0, t["height"] / 2, 0], "size": [t["width"], t["height"], t["depth"]]}],
               children=[mesh("Frame", "Cylinder", "trampoline_frame", (0, 0.18, 0), (4.2, 0.18, 3.6)),
                         mesh("Mat", "Cylinder", "trampoline_mat", (0, 0.2, 0), (3.7, 0.18, 3.1)),
                         obj("Label", (0, 0.9, 0), comps=[{"type": "TextMesh", "text": "BOING!", "characterSize": 0.6, "fontSize": 10, "bold": True,
                                                            "color": "#ffffff", "outlineColor": [0.1, 0.3, 0.9, 1]}])])


def distance_sign(z, mat="sidewalk"):
    return obj("Sign", (-3.4, 0, z), children=[mesh("Post", "Cylinder", "bench_metal", (0, 0.7, 0), (0.06, 0.7, 0.06)),
                                                obj("Text", (0, 1.6, 0), comps=[{"type": "TextMesh", "text": f"{int(z)}m", "characterSize": 0.5, "fontSize": 10, "bold": True,
                                                                                   "color": "#ffffff", "outlineColor": [0.1, 0.1, 0.2, 0.9]}])])


def street(theme):
    """Scenery along +z: a road with sidewalks and houses, a beach boardwalk or a sunset avenue."""
    out = []
    if theme == "street":
        out += ground("grass_park", "asphalt", 3.4, extra=[mesh("Sidewalk_L", "Cube", "sidewalk", (-2.6, 0.04, 180), (1.8, 0.08, 400)),
                                                           mesh("Sidewalk_R", "Cube", "sidewalk", (2.6, 0.04, 180), (1.8, 0.08, 400))])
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
        out += ground("sand", "boardwalk", 3.6, extra=[mesh("Sea", "Cube", "sea", (26, -0.02, 180), (36, 0.1, 400)),
                                                        mesh("Foam", "Cube", "flower_white", (8.2, 0.0, 180), (0.6, 0.1, 400))])
        out += [mesh("Plank", "Cube", "bench_wood", (0, 0.02, z), (3.6, 0.02, 0.08)) for z in range(-10, 280, 2)]
        for z in range(0, 280, 10):
            out.append(palm(-4.5, z, 0.9 + (z % 3) * 0.1))
            out.append(palm(4.8, z + 5, 1.0))
        for z in range(6, 280, 30):
            out.append(obj("Umbrella", (-9, 0, z), children=[mesh("Pole", "Cylinder", "flower_white", (0, 1.1, 0), (0.06, 1.1, 0.06)),
                                                            mesh("Top", "Sphere", "trampoline_frame" if z % 60 else "dress_yellow", (0, 2.2, 0), (2.4, 0.5, 2.4))]))
    else:  # sunset avenue
        out += ground("sunset_side", "sunset_road", 3.8, extra=[mesh("Sidewalk_L", "Cube", "stone", (-2.8, 0.04, 180), (1.8, 0.08, 400)),
                                                               mesh("Sidewalk_R", "Cube", "stone", (2.8, 0.04, 180), (1.8, 0.08, 400))])
        out += [mesh("Lane", "Cube", "neon_pink", (0, 0.02, z), (0.12, 0.02, 2.0)) for z in range(-10, 280, 5)]
        for k, z in enumerate(range(-4, 280, 8)):
            out.append(house(-8, z, 6.5, 9 + (k * 5) % 9, 6, ["house_lilac", "house_peach", "house_sky"][k % 3], "roof_blue"))
            out.append(house(8, z + 3, 6.5, 8 + (k * 7) % 10, 6, ["house_peach", "house_lilac", "house_lemon"][k % 3], "roof_red"))
        for z in range(4, 280, 16):
            out.append(lamp(-3.8, z))
            out.append(lamp(3.8, z + 8))
    for z in (25, 50, 75, 100, 150, 200, 250, 300):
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
    for z in (25, 50, 75, 100, 150, 200, 250, 300):
        out.append(distance_sign(z))
    return out

