"""Materials: lit colours and the unlit ones of effects, gauges and markers."""
from .output import write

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

