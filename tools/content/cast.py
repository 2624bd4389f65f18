"""The cast: the three characters' rigs and looks, their IK set-up and the partner's dressed ragdoll."""
from .objects import gm, call, mesh, obj
from .animation import HIPS_Y
from .output import read_json, write

LOOKS = {
    "girl": dict(top="dress_pink", skirt="dress_pink", legs="skin", shoes="shoe_pink", hair="hair_blond", long_hair=True,
                 sleeve=None),
    "guy": dict(top="shirt_blue", skirt=None, legs="jeans_dark", shoes="shoe_white", hair="hair_dark", long_hair=False,
                sleeve="shirt_blue"),
    "other": dict(top="dress_yellow", skirt="dress_yellow", legs="skin", shoes="shoe_black", hair="hair_red", long_hair=True,
                  sleeve=None, bun=True),
}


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

# mass: the bench ragdoll's masses are scaled by this; drag: linear damping per body (how fast a flight
# loses speed: lower flies further and more like a thrown ball); angular_drag: how fast he stops tumbling.
RAGDOLL = dict(mass=0.5, drag=0.15, angular_drag=0.5)

def make_partner_ragdoll():
    base = read_json("templates/ragdoll.json")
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
                c["mass"] = round(c["mass"] * RAGDOLL["mass"], 3)
                c["drag"] = RAGDOLL["drag"]
                c["angularDrag"] = RAGDOLL["angular_drag"]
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

