"""Animation controllers of the cast, the power meter's needle, the gift box and the pop-in effects."""
from .output import write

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

