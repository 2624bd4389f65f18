"""Effects (slap hit, money burst, emojis), the gift box with its prize panel, and the trophy prize."""
from .objects import button, call, img, label, mesh, obj, rt, ui
from .output import write

def make_effects():
    burst = lambda colors, count, speed, size, life, grav=0.0, shape=0: {
        "type": "ParticleSystem", "looping": False, "duration": 1, "playOnAwake": True, "rateOverTime": 0,
        "bursts": [{"time": 0, "count": count}], "startLifetime": life[0], "startLifetimeMax": life[1],
        "startSpeed": speed[0], "startSpeedMax": speed[1], "startSize": size[0], "startSizeMax": size[1],
        "startColors": colors, "gravityModifier": grav, "drag": 1.5, "shape": shape, "shapeRadius": 0.2,
        "simulationSpace": 1, "sizeOverLifetimeEnd": 0.2,
        "colorOverLifetime": {"mode": 0, "colors": [{"time": 0, "color": [1, 1, 1]}], "alphas": [{"time": 0, "alpha": 1}, {"time": 1, "alpha": 0}]}}
    unactive = lambda t: {"type": "Unactive", "FinalAction": 0, "unactiveOn": 1, "Timer": t, "EndDelay": 0, "StartDelay": 0}
    write("templates/fx/hit.json", obj("Hit", comps=[unactive(0.7), burst(["#ffffff", "#fff27a", "#ffb03a"], 40, (4, 9), (0.12, 0.3), (0.3, 0.6))],
                                       children=[obj("Pow", (0, 0.3, 0), comps=[{"type": "Animator", "controller": "anim/characters/pop.json"}, {"type": "lookAtCamera"}],
                                                     children=[obj("Text", rot=(0, 180, 0), comps=[{"type": "TextMesh", "text": "SLAP!", "characterSize": 0.7, "fontSize": 10, "bold": True,
                                                                                                     "color": "#fff04a", "outlineWidth": 0.2, "outlineColor": [0.85, 0.1, 0.25, 1]}])])]))
    coins = burst(["#ffd84a", "#ffb020", "#fff2a0"], 36, (3, 7), (0.2, 0.35), (0.8, 1.3), grav=1.2)
    coins["shapeAngle"] = 30
    write("templates/fx/money.json", obj("Money", comps=[unactive(1.6)], children=[
        obj("Coins", rot=(-90, 0, 0), comps=[coins]),
        obj("Plus", (0, 1.6, 0), comps=[{"type": "Animator", "controller": "anim/characters/pop.json"}, {"type": "lookAtCamera"}],
            children=[obj("Coin", (0, 0, 0), (0, 180, 0), comps=[{"type": "SpriteRenderer", "sprite": "sprites/coin.png", "size": [0.9, 0.9]}])])]))
    # Launch: a puff of speed streaks where the partner leaves the ground.
    write("templates/fx/launch.json", obj("Launch", comps=[unactive(0.8), burst(["#ffffff", "#dff3ff", "#bfe6ff"], 34, (6, 12), (0.1, 0.22), (0.25, 0.5))]))
    # Trampoline bounce: a colourful spray and a popping BOING! beside him, off the distance label.
    write("templates/fx/boing.json", obj("Boing", comps=[unactive(1.0), burst(["#4ad0ff", "#7cff6b", "#ffd24a", "#ff5a7a"], 44, (4, 9), (0.14, 0.28), (0.4, 0.8), grav=0.5)],
                                         children=[obj("Side", (1.4, 1.1, 0), children=[  # the pop animation owns the Pop's own pose
                                             obj("Pop", comps=[{"type": "Animator", "controller": "anim/characters/pop.json"}, {"type": "lookAtCamera"}],
                                                 children=[obj("Text", rot=(0, 180, 0), comps=[{"type": "TextMesh", "text": "BOING!", "characterSize": 0.75, "fontSize": 10, "bold": True,
                                                                                                 "color": "#7fe3ff", "outlineWidth": 0.2, "outlineColor": [0.1, 0.25, 0.75, 1]}])])])]))
    # Every touch of the ground: a dust cloud that grows as it fades.
    # Darker than the sand and the pale paths, or it does not read on them.
    dust = burst(["#b9a383", "#9c8a70", "#d4c3a4"], 30, (1.5, 3.5), (0.35, 0.7), (0.5, 0.9), grav=-0.03)
    dust.update({"drag": 2.5, "shapeRadius": 0.35, "sizeOverLifetimeEnd": 1.8})
    write("templates/fx/dust.json", obj("Dust", comps=[unactive(1.0), dust]))
    # The best distance passed: confetti thrown up from the marker line.
    confetti = burst(["#ff5a7a", "#ffd24a", "#4ad0ff", "#7cff6b", "#c98bff"], 90, (5, 10), (0.1, 0.2), (1.2, 2.0), grav=0.8)
    confetti.update({"shape": 1, "shapeAngle": 35, "shapeRadius": 3.5, "drag": 0.8, "sizeOverLifetimeEnd": 1})
    write("templates/fx/best.json", obj("Best", comps=[unactive(2.2)], children=[obj("Confetti", rot=(-90, 0, 0), comps=[confetti])]))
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
                   # On a dark band: the title is white and the level behind it is often pale sky or sand.
                   ui("TitleBand", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -112), size=(440, 98)), [img([0.05, 0.03, 0.12, 0.55], raycast=False)]),
                   label("Title", "YOUR GIFT", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -116), size=(520, 90)), 58, id="title"),
                   button("GiftCollect", rt((0.5, 0), pos=(0, 210), size=(340, 110)), "#35c86a", "COLLECT", [call("Collect", True, target="#gift")], caption_size=48),
                   button("GiftSkip", rt((0.5, 0), pos=(0, 100), size=(240, 64)), "#6d6f85", "NO THANKS", [call("Collect", False, target="#gift")], caption_size=28, shadow=False)])
    holder = obj("PrizeHolder", id="holder", children=[
        obj("Anim", comps=[{"type": "Tween", "id": "mainAnim", "animateScale": True, "fromScale": [0, 0, 0], "toScale": [1, 1, 1],
                            "duration": 0.4, "ease": 4, "playOnEnable": True, "useUnscaledTime": False, "deactivateAtStart": False}],
            children=[box, obj("ObjectHolder", (0, 0, 0), id="objHolder"), light, obj("Confetti", (0, -0.5, 0), (-90, 0, 0), comps=[confetti])]),
        panel])
    # Close to the camera and small, so the level's trees and labels rarely come between it and the player.
    root = obj("Gift", (0, 0, 3.0), scale=0.67, id="gift", comps=[{"type": "GiftScript", "MainPrizeHolder": "#holder", "ObjectHolder": "#objHolder",
                                                       "Prize_Light_Effect": "#light", "BoxAnimator": "#boxAnim", "Canv": "#canv", "Title": "#title",
                                                       "Confitty": "#confetti", "BoxAnimationTime": 2, "AutoClose": True, "MainAnimation": "#mainAnim"},
                                                      {"type": "PrizeCallbackRelay"}],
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

