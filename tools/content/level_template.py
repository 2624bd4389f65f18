"""Level templates: one walking or bench encounter, built from a row of the level table."""
import math

from .cast import character, fbik, lookik
from .objects import CLICK, FILL, button, call, find, gm, img, label, mesh, obj, pop_tween, rt, set_active, ui
from .levels import SKY
from .scenery import bench, park, street, trampoline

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


HINT_Y, HINT_SIZE = 240, 28


def hint_width(text):
    return round(len(text) * HINT_SIZE * 0.6 + 36)  # DejaVu Sans Bold capitals are about 0.6 em wide


def level_canvas(scenario, prompt_text, bonus):
    """The level's own UI: slap prompt, collect control with the payout, upgrade shortcut (walking)."""
    slap_calls = [call("Slap", type_="LevelScript")]
    if scenario == 1:
        slap_calls += [gm("Vibrate", 1), call("Shake", type_="CameraShake")]
    else:
        slap_calls += [gm("Vibrate", 0)]
    kids = [
        ui("SlapPrompt", rt(**FILL), id="prompt", children=[
            # Players tap anywhere: a screen-wide catcher behind the button (and under the HUD, whose
            # canvas is on top) does what the button does, and lives and dies with the prompt.
            ui("TapAnywhere", rt(**FILL), [img([1, 1, 1, 0], sprite=None), {"type": "Button", "onClick": [CLICK] + slap_calls}]),
            button("SlapButton", rt((0.5, 0), pos=(0, 150), size=(340, 120)), "#ff4f6d", "SLAP!", slap_calls, caption_size=64),
            # Over the button, between it and the meter; the main menu's PLAY covers both on a bench level.
            ui("Hint", rt((0.5, 0), pos=(0, HINT_Y), size=(hint_width(prompt_text), 48)), [img([0, 0, 0, 0.5], raycast=False)],
               children=[label("Text", prompt_text, rt(**FILL), HINT_SIZE)])]),
        ui("CollectButton", rt(**FILL), id="collect", active=False, children=[
            ui("Banner", rt((0.5, 0.5), pos=(0, 10), size=(380, 124)), [img([0, 0, 0, 0.5], raycast=False), pop_tween()], children=[
                label("Caption", "YOU EARNED", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -8), size=(400, 40)), 30, color="#ffe9a0"),
                label("Payout", "0$", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 4), size=(400, 84)), 72, id="payout")]),
            # The payout and the bonus reach the purse here, so leaving from the win panel loses nothing.
            button("CollectTap", rt((0.5, 0), pos=(0, 160), size=(360, 120)), "#35c86a", "COLLECT",
                   [set_active("#collect", False), gm("PlaySound", "Coins"), call("PayOut", type_="LevelScript"),
                    gm("AddLevelMoney", bonus), gm("Collect"), gm("Win")], caption_size=56)]),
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


# The flight's camera: leads him by the follow's lag and backs off with speed (m per m/s) and height (m per m).
FLIGHT_FRAMING = {"FrameFlight": True, "FlightPullBack": 0.1, "FlightPullBackHeight": 0.05, "FlightPullBackMax": 10,
                 "FlightLabelMaxHeight": 0.09, "FlightLabelTop": 0.22}


def distance_label(active=None):
    return obj("DistanceHolder", id="distHolder", active=active, children=[
        # Where it sits beside him: the flight's framing carries it along with him, above and a little ahead, clear of his
        # raised arms; at rest it stays clear of the level HUD and the payout.
        obj("Label", (0, 2.8, 1.0), comps=[{"type": "TextMesh", "id": "distText", "text": "", "characterSize": 0.85, "fontSize": 10, "bold": True,
                                          "color": "#ffffff", "outlineWidth": 0.2, "outlineColor": [0.15, 0.1, 0.3, 0.9]}])])


def ragdoll_instance(pos):
    return {"template": "templates/partner_ragdoll.json", "id": "ragdoll", "name": "PartnerRagdoll", "active": False, "position": list(pos)}


def render_settings(ambient, fog, clear, density=0.012):
    return obj("Look", comps=[{"type": "RenderSettings", "ambientLight": ambient, "fog": True, "fogColor": fog, "fogDensity": density,
                               "clearColor": clear, "shadowStrength": 0.4}])


# ---------------------------------------------------------------------------------------------
# Walking levels

# The distance label starts hidden and the throw shows it: while the throw is pending it stands where the
# ragdoll waits, behind the couple and right in front of the camera.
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
    # Drawn ahead of her walker (turned 180) by what the two close in the 1.2 s between the look trigger and
    # the slap prompt, plus 1.8 m: at the prompt she is about 2.5 m ahead of him, in the picture beside the
    # couple, and she stays in it for several seconds of the slow motion.
    lead = round(1.8 + 2.4 * walk_speed, 2)
    other = character("other", "OtherWoman", "other", "anim/characters/other_walk.json", (-1.25, 0, -lead),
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
              "CollectedMoneyText": "#payout", "BestScoreLine": "#bestLine", "BestScore": "#bestText", "WaitForMenu": True, **FLIGHT_FRAMING}]
    nani = obj("Nani", (0.36, 2.3, 0), id="nani", active=False)
    kids = [render_settings(*look), obj("Scenery", children=street(theme)), couple, walker, ragdoll_instance((0.36, 0, 0)),
            distance_label(active=False), best_marker(), nani, level_canvas(1, "TAP WHEN THE HAND IS GREEN!", bonus)] + obs + \
        [trampoline(z, x) for z, x in trampolines]
    return obj(name, id=level_id, comps=comps, children=kids)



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
              "BestScoreLine": "#bestLine", "BestScore": "#bestText", **FLIGHT_FRAMING}]
    kids = [render_settings(*look), obj("Scenery", children=park(theme)), bench(0, bench_z), bench(-2.6, 1.2, 60), girl, guy, other, pet, other_hand,
            ragdoll_instance((-0.3, 0, bench_z)), power_meter((-1.2, 2.0, bench_z), "needleAnim"), slap_pos, cam_anchor, nani,
            distance_label(), best_marker(), level_canvas(0, "TAP TO GET EVEN!", bonus)] + [trampoline(z, x) for z, x in trampolines]
    return obj(name, id="level", comps=comps, children=kids)



def build(row):
    """The level template of one row of the level table (levels.py)."""
    look = SKY[row["theme"]]
    if row["scenario"] == "walk":
        return walking_level(row["name"], row["theme"], walk_speed=row["walk_speed"], throw=row["throw"], anim_speed=row["anim_speed"],
                             meet_gap=row["meet_gap"], obstacles=row["obstacles"], trampolines=row["trampolines"], bonus=row["bonus"],
                             look=look, upgrade=row["upgrade"])
    return bench_level(row["name"], row["theme"], throw=row["throw"], anim_speed=row["anim_speed"], trampolines=row["trampolines"],
                       bonus=row["bonus"], look=look, upgrade=row["upgrade"])
