"""The main scene: camera rig, menus, HUD, shop, and the game's systems (levels, upgrades, sounds)."""
from .objects import CLICK, FILL, button, call, gm, hud_pill, img, label, pop_tween, rt, shadowed_label, ui, obj
from .output import write

# The shop's upgrades, in display order. The price of the next level is a x level + b (level 1 costs a + b);
# cap is the highest level. "Slap" scales a level's throw, "Earning" multiplies its payout by (level + 1).
UPGRADES = [
    dict(name="Slap", a=120, b=0, cap=7),
    dict(name="Earning", a=400, b=40, cap=15),
]


def shop_card(unit, title, icon_color, y):
    n = unit.lower()
    cap = next(u["cap"] for u in UPGRADES if u["name"] == unit)
    return ui(f"{title}Card", rt((0.5, 0.5), pos=(0, y), size=(440, 170)), [img("#ffffff", raycast=False)], children=[
        ui("Icon", rt((0, 0.5), pos=(70, 12), size=(96, 96)), [img(icon_color, sprite="sprites/circle.png", raycast=False)], children=[
            ui("Glyph", rt(**FILL), [img("#ffffff", sprite="sprites/hand.png" if unit == "Slap" else "sprites/coin.png", raycast=False)])]),
        label("Title", title, rt((0, 1), pivot=(0, 1), pos=(136, -14), size=(180, 44)), 34, color="#3a2d5c", align=3),
        label("Level", "LV 1", rt((0, 1), pivot=(0, 1), pos=(136, -58), size=(140, 36)), 26, color="#7a6f99", align=3, id=f"{n}Level"),
        ui("Slider", rt((0, 0), pivot=(0, 0), pos=(136, 28), size=(150, 20)), [img("#e4def5", raycast=False),
                                                                              {"type": "Slider", "id": f"{n}Slider", "minValue": 0, "maxValue": cap, "wholeNumbers": True, "fillRect": f"#{n}Fill"}],
           children=[ui("Fill", rt(amin=(0, 0), amax=(round(1 / cap, 4), 1), size=(0, 0)), [img(icon_color, raycast=False)], id=f"{n}Fill")]),
        ui(f"{unit}Buy", rt((1, 0.5), pivot=(1, 0.5), pos=(-16, 0), size=(120, 110)),
           [img([1, 1, 1, 0], sprite=None), {"type": "Button", "onClick": [CLICK, call("Upgrade", unit, type_="UpgradeSystem")]}],
           id=f"{n}Buy", children=[
               # The shop fades the face to 0.3 when the purse is short: over this dark green the white price still reads.
               ui("Back", rt(**FILL), [img("#5a6a60", sprite="sprites/button_green.png", raycast=False)]),
               ui("Face", rt(**FILL), [img("#ffffff", sprite="sprites/button_green.png", raycast=False)], id=f"{n}BuyImage"),
               label("Up", "UPGRADE", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -10), size=(120, 30)), 24),
               label(f"{unit}Price", "0$", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 12), size=(120, 50)), 36, id=f"{n}Price")])])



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
        ui("Coin", rt((0, 0.5), pos=(34, 0), size=(48, 48)), [img(W, sprite="sprites/coin.png", raycast=False)], id="purseCoin"),
        label("PurseAmount", "0", rt(amin=(0, 0), amax=(1, 1), pos=(30, 0), size=(-70, 0)), 34, align=3, id="moneyText")])
    play_menu = ui("GamePlayMenu", rt(**FILL), id="playMenu", active=False, children=[
        hud_pill("LevelPill", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -20), size=(170, 64)), [
            label("Caption", "LEVEL", rt(amin=(0, 0), amax=(0.55, 1), size=(0, 0)), 30, align=5),
            label("Number", "1", rt(amin=(0.58, 0), amax=(1, 1), size=(0, 0)), 34, align=3, id="nextLevel")]),
        # On its own dark pill like the level's: grey text straight on the pale street did not read.
        hud_pill("Cleared", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -92), size=(196, 44)), [
            label("Caption", "CLEARED", rt(amin=(0, 0), amax=(0.64, 1), size=(0, 0)), 24, align=5),
            label("Number", "0", rt(amin=(0.68, 0), amax=(1, 1), size=(0, 0)), 26, color="#ffe14a", align=3, id="currentLevel")]),
        ui("LevelSlide", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -146), size=(160, 10)), [img([0, 0, 0, 0.25], raycast=False),
                                                                                     {"type": "Slider", "id": "levelSlide", "minValue": 0, "maxValue": 1}],
           children=[ui("Fill", rt(amin=(0, 0), amax=(0, 1), size=(0, 0)), [img("#ffd84a", raycast=False)], id="levelSlideFill")]),
        button("PauseButton", rt((1, 1), pivot=(1, 1), pos=(-20, -20), size=(72, 72)), "#00000055", "II", [gm("Pause")], caption_size=34, shadow=False),
        label("Score", "", rt((0, 1), pivot=(0, 1), pos=(24, -90), size=(200, 30)), 1, id="score", active=True),
        label("Best", "", rt((0, 1), pivot=(0, 1), pos=(24, -90), size=(200, 30)), 1, id="best")])
    dim = lambda a=0.55: ui("Dim", rt(**FILL), [img([0.05, 0.03, 0.12, a], sprite=None)])
    main_menu = ui("MainMenu", rt(**FILL), id="mainMenu", children=[
        ui("Backdrop", rt(**FILL), [img([0, 0, 0, 0.0], sprite=None)]),
        shadowed_label("Title", "SLAP FLY!", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -120), size=(520, 100)), 84, offset=(4, -6)),
        hud_pill("Tagline", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -214), size=(470, 46)), [
            label("Text", "SLAP THE CHEATER SKY-HIGH!", rt(**FILL), 28, color="#fff2b0")]),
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
                # Paid already at COLLECT; the menu builds the next level once.
                button("ClaimButton", rt(**FILL), "#35c86a", "CLAIM", [gm("PlaySound", "Coins"), gm("Back")], caption_size=52)]),
            ui("ContinueHolder", rt((0.5, 0), amax=(0.5, 0), pos=(0, 80), size=(340, 110)), id="continueHolder", children=[
                button("ContinueButton", rt(**FILL), "#4a8df0", "CONTINUE", [gm("Back")], caption_size=48)])]),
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
        shadowed_label("Text", "< DRAG TO STEER >", rt(**FILL), 40),
        ui("Hand", rt((0.5, 0), pos=(0, -30), size=(70, 70)), [img("#ffffff", sprite="sprites/hand.png", raycast=False)])])
    # High, just under the HUD: the flight keeps him in the lower middle with the label above him.
    comments = [label(f"Comment{i}", "", rt((0.5, 0.5), pos=(0, 304 - i * 60), size=(500, 60)), 44, color="#fff04a",
                      id=f"c{i}", active=False) for i in range(4)]
    for c in comments:
        c["components"].append(pop_tween(useUnscaledTime=False))
        c["components"].append({"type": "Unactive", "FinalAction": 0, "unactiveOn": 1, "Timer": 1.4, "EndDelay": 0, "StartDelay": 0})
    # Below the middle: the flight and the comments' slots are above it, the steering hint below.
    new_best = ui("NewBest", rt((0.5, 0.5), pos=(0, -60), size=(400, 80)), [img([0.55, 0.1, 0.35, 0.75], raycast=False), pop_tween(useUnscaledTime=False),
                                                                                          {"type": "Unactive", "FinalAction": 0, "unactiveOn": 1, "Timer": 2.2, "EndDelay": 0, "StartDelay": 0}],
                  id="newBest", active=False, children=[shadowed_label("Text", "NEW BEST!", rt(**FILL), 56, color="#ffe14a")])
    # The payout's coins: made once, flown from the payout to the purse by the flow controller.
    coin_ids = [f"flyCoin{i}" for i in range(8)]
    coin_flight = ui("CoinFlight", rt(**FILL), id="coinFlight", children=[
        ui("Coin", rt((0, 0), size=(44, 44)), [img(W, sprite="sprites/coin.png", raycast=False)], id=c, active=False) for c in coin_ids])
    joystick = ui("Joystick", rt((0.5, 0), pos=(0, 200), size=(220, 220)), [img([1, 1, 1, 0.2], sprite="sprites/circle.png"),
                                                                           {"type": "Joystick", "background": "#joystick", "handle": "#joyHandle"}],
                  id="joystick", active=False, children=[ui("Handle", rt(size=(90, 90)), [img([1, 1, 1, 0.6], sprite="sprites/circle.png", raycast=False)], id="joyHandle")])
    tutorials = [ui("JoystickTutorial", rt(size=(10, 10)), id="joyTut", active=False),
                 ui("TextTutorial", rt(size=(10, 10)), id="textTut", active=False)]
    cursor = ui("Cursor", rt(size=(60, 60)), [img([1, 1, 1, 0.55], sprite="sprites/circle.png", raycast=False)], id="cursor", active=False)
    holder = ui("UiHolder", rt(**FILL), id="uiHolder", children=[
        play_menu, money_pill, main_menu, swipe, joystick] + tutorials + comments + [new_best, win_menu, lose_menu, coin_flight, pause_menu, shop, cursor])
    canvas = obj("Canvas", id="canvas", comps=[{"type": "RectTransform"}, {"type": "Canvas", "sortingOrder": 5},
                                               {"type": "CanvasScaler", "referenceResolution": [540, 960], "matchWidthOrHeight": 0.5}],
                 children=[holder])
    # Below the level's own canvas (order 0), so the slow motion's tint never covers its SLAP! button.
    slow_mo = ui("SlowMotion", rt(**FILL), [img([0.1, 0.04, 0.28, 0.85], sprite="sprites/vignette.png", raycast=False),
                                             {"type": "Tween", "animateScale": False, "animateAlpha": True, "fromAlpha": 0.4, "toAlpha": 1, "duration": 0.25,
                                              "ease": 2, "playOnEnable": True, "useUnscaledTime": True, "deactivateAtStart": False}], id="slowMo", active=False)
    fx_canvas = obj("FxCanvas", comps=[{"type": "RectTransform"}, {"type": "Canvas", "sortingOrder": -1},
                                       {"type": "CanvasScaler", "referenceResolution": [540, 960], "matchWidthOrHeight": 0.5}], children=[slow_mo])

    gm_comp = {"type": "GameManager", "id": "gm",
               "UI": {"uiInteractivity": 1, "ControlType": 3, "adjustUI": 1, "Corsur": 1,
                      "MainMenu": "#mainMenu", "GamePlayMenu": "#playMenu", "PauseMenu": "#pauseMenu", "LoseMenu": "#loseMenu",
                      "WinMenu": "#winMenu", "Money": "#moneyText", "Score": "#score", "BestScore": "#best",
                      "Comment": "#c0", "Comment1": "#c1", "Comment2": "#c2", "Comment3": "#c3",
                      "CurrentLevel": "#currentLevel", "NextLevel": "#nextLevel", "Player_LevelSlide": "#levelSlide",
                      "Joystick": "#joystick", "canvas": "#canvas", "UiHolder": "#uiHolder",
                      "JoystickTutorial": "#joyTut", "TextTutorial": "#textTut", "SwipeTutorial": "#swipeTut",
                      "CorsurImage": "#cursor", "LevelMoneyText": "#winMoney",
                      "collectHolder": "#collectHolder", "ContinueHolder": "#continueHolder",
                      "SlowMotion": "#slowMo", "NewBest": "#newBest", "CoinFlight": "#coinFlight",
                      "PurseCoins": [f"#{c}" for c in coin_ids], "PurseIcon": "#purseCoin"},
               "Colors": {"Transparent": [0, 0, 0, 0], "NotSelected": [0.6, 0.6, 0.7, 1], "Selected": "#ffd84a",
                          "Color1": "#ff4f6d", "Color2": "#35c86a", "Color3": "#7a5cff"},
               "camControl": {"CameraFollowType": 2, "CameraSmooth": 3.5, "AxesFolloweSpeed": [1, 1, 1],
                              "MainCameraHolder": "#rig", "CameraDistanceHolder": "#distHolder", "InitPosHolder": "#initPos",
                              "MainCam": "#cam", "ZoomInCamera": "#zoom", "CamShake": "#shake"},
               "levelsSystem": {"ActiveLevels": True, "Levels": levels},
               "Com_Emo": {"GoodComments": ["WHAT A SLAP!", "AMAZING!", "HOME RUN!", "BYE BYE!"],
                           "BadComments": ["OUCH!", "SO CLOSE!", "TRY AGAIN!"],
                           "GoodEmojy": ["happy", "love"], "BadEmojy": ["angry", "shock"]},
               "prizeSystem": {"UseGift": True, "GiftTemplate": "templates/gift.json", "PrizeGo": "templates/prize.json",
                               "GiftEvery": 3, "GiftMoney": 75},
               "FollowRotation": [20, 0, 0]}
    unit = lambda name, a, b, mx: {"Name": name, "NeededMoneyText": f"#{name.lower()}Price", "CurrentLevel": f"#{name.lower()}Level",
                                   "UpgradeButton": f"#{name.lower()}BuyImage", "SliderValue": f"#{name.lower()}Slider",
                                   "MaxUpgrade": mx, "a": a, "b": b}
    upgrades = {"type": "UpgradeSystem", "units": [unit(u["name"], u["a"], u["b"], u["cap"]) for u in UPGRADES],
                "Menus": [{"Name": "Shop", "MainUiAnimation": "#shopTween", "ProgressUnitsStart": 0, "progressUnitsCount": 2}]}
    sounds = ["Nani", "RedEyes", "Slap", "Click", "Coins", "Land", "Lose", "Win", "Whoosh", "Boing", "NewBest", "SlowMo"]
    # Levels by ear and by RMS (clip RMS + volume): the slap is the loudest beat (about -9 dB), the beats
    # around it sit 5-10 dB under it, and the music bed near -29 dB, 10 dB lower still while a beat plays.
    vol = {"Nani": 0.9, "RedEyes": 0.5, "Click": 0.5, "Coins": 0.55, "Land": 0.7, "Lose": 0.4, "Win": 0.5,
           "Whoosh": 0.6, "Boing": 0.42, "NewBest": 0.65, "SlowMo": 0.32}
    audio = {"type": "AudioSystem", "Audios": [{"Name": s, "Clip": f"sounds/{s}.wav", "Volume": vol.get(s, 1.0), "Pitch": 1} for s in sounds]}
    objects = [
        sun, rig, init_pos, canvas, fx_canvas,
        obj("Systems", children=[
            obj("ObjectPooler", comps=[{"type": "ObjectPooler", "Pools": [
                {"tag": "Hit", "templateObject": "templates/fx/hit.json", "size": 3, "StartT": 1, "parentType": 0},
                {"tag": "Money", "templateObject": "templates/fx/money.json", "size": 3, "StartT": 1, "parentType": 0}] +
                [{"tag": t, "templateObject": f"templates/fx/{t.lower()}.json", "size": 3, "StartT": 1, "parentType": 0}
                 for t in ("Launch", "Boing", "Dust", "Best")]}]),
            obj("Emoji", comps=[{"type": "Emoji", "EmojiesTemplates": [f"templates/emoji/{n}.json" for n in ("happy", "love", "angry", "shock")]}]),
            obj("GameManager", comps=[gm_comp]),
            obj("UpgradeSystem", comps=[upgrades]),
            obj("AudioSystem", comps=[audio], children=[
                obj("Music", comps=[{"type": "AudioSource", "clip": "sounds/Music.wav", "volume": 0.15, "loop": True, "duck": -10}])]),
            obj("HCG", comps=[{"type": "HCG"}])])]
    write("scenes/main.json", {"objects": objects})

