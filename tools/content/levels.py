"""The level table: one row per level, played in this order and then cycled. Edit a row, then run
    python3 -m tools.content
from the repository root and commit content/ with the change.

Columns (every row has all of them; a walking level also has the three walking columns):
  file         template name: content/templates/levels/<file>.json
  name         the level object's name in the template
  scenario     "bench": the couple sits and a tap starts the slap; "walk": the couple walks until he looks away
  theme        scenery and sky: "park", "plaza" (bench), "street", "beach", "sunset" (walk)
  throw        throw force: the ragdoll's pelvis gets an impulse of (0, 0.5, 0.5) x throw at the slap
  upgrade      True: the throw is also scaled by power x 0.2 x the "Slap" level; False: a fixed throw
  anim_speed   the cast's animation speed (a faster level also swings the power needle faster)
  bonus        money added to the purse with the payout when the player collects
  trampolines  [(z, x), ...]: trampolines along the flight, z metres ahead of the start, x to the side
walking columns:
  walk_speed   the couple's walking speed, metres per second
  meet_gap     how far ahead (metres) the other woman's walker starts; they close at 2 x walk_speed, the look
               starts 0.7 m apart and the slap prompt 1.2 s later: keep (meet_gap - 0.7) / (2 x walk_speed)
               at most 1.3 s, so the first tap comes within 2.5 s of the level's start
  obstacles    [(z, kind), ...]: what they trip over if the slap comes too late; kind "hydrant", "castle", "cones"
"""

LEVELS = [
    dict(file="bench_park", name="BenchPark", scenario="bench", theme="park",
         throw=2100, upgrade=True, anim_speed=1.0, bonus=40, trampolines=[]),
    dict(file="walk_street", name="MainStreet", scenario="walk", theme="street",
         throw=2200, upgrade=True, anim_speed=1.0, bonus=50, trampolines=[],
         walk_speed=1.6, meet_gap=4.5, obstacles=[(7.5, "hydrant")]),
    dict(file="walk_beach", name="BeachBoardwalk", scenario="walk", theme="beach",
         throw=1900, upgrade=True, anim_speed=1.3, bonus=60, trampolines=[(z, 0) for z in range(40, 300, 30)],
         walk_speed=2.0, meet_gap=5.5, obstacles=[(9.5, "castle")]),
    dict(file="bench_plaza", name="AutumnPlaza", scenario="bench", theme="plaza",
         throw=1800, upgrade=True, anim_speed=1.4, bonus=70, trampolines=[(z, 0) for z in range(25, 300, 30)]),
    dict(file="walk_sunset", name="SunsetAvenue", scenario="walk", theme="sunset",
         throw=2100, upgrade=True, anim_speed=1.6, bonus=80, trampolines=[(z, 0.5 if z % 60 else -0.5) for z in range(40, 300, 30)],
         walk_speed=2.4, meet_gap=6.5, obstacles=[(9.5, "cones")]),
]

# Each theme's light: ambient colour, fog colour, sky (clear) colour.
SKY = {
    "park": ("#8f99ad", "#c8ecff", "#a8dcff"),
    "plaza": ("#a0917f", "#ffdcb0", "#ffd3a0"),
    "street": ("#8a93a8", "#bfe3ff", "#a9dcff"),
    "beach": ("#98a0a8", "#d6f4ff", "#9fe8ff"),
    "sunset": ("#a07f9a", "#ffb8a0", "#ff9f8a"),
}

COMMON = ("file", "name", "scenario", "theme", "throw", "upgrade", "anim_speed", "bonus", "trampolines")
WALKING = ("walk_speed", "meet_gap", "obstacles")
THEMES = {"bench": ("park", "plaza"), "walk": ("street", "beach", "sunset")}
OBSTACLES = ("hydrant", "castle", "cones")


def check(rows):
    """A row with a missing, unknown or ill-typed column stops the generator with the row and the column named."""
    seen = set()
    for i, row in enumerate(rows):
        where = f"tools/content/levels.py: level {i} ({row.get('file', '?')})"
        scenario = row.get("scenario")
        if scenario not in THEMES:
            raise SystemExit(f"{where}: scenario must be one of {sorted(THEMES)}, not {scenario!r}")
        wanted = COMMON + (WALKING if scenario == "walk" else ())
        for key in wanted:
            if key not in row:
                raise SystemExit(f"{where}: missing column {key!r}")
        for key in row:
            if key not in wanted:
                raise SystemExit(f"{where}: unknown column {key!r} for a {scenario} level")
        if row["theme"] not in THEMES[scenario]:
            raise SystemExit(f"{where}: theme {row['theme']!r} is not one of {THEMES[scenario]}")
        for key in ("throw", "anim_speed", "bonus") + (("walk_speed", "meet_gap") if scenario == "walk" else ()):
            if not isinstance(row[key], (int, float)) or isinstance(row[key], bool) or row[key] < 0:
                raise SystemExit(f"{where}: {key} must be a number of 0 or more, not {row[key]!r}")
        if not isinstance(row["bonus"], int):
            raise SystemExit(f"{where}: bonus must be a whole amount of money, not {row['bonus']!r}")
        if not isinstance(row["upgrade"], bool):
            raise SystemExit(f"{where}: upgrade must be True or False, not {row['upgrade']!r}")
        for kind in (o[1] for o in row.get("obstacles", ())):
            if kind not in OBSTACLES:
                raise SystemExit(f"{where}: obstacle kind {kind!r} is not one of {OBSTACLES}")
        if row["file"] in seen:
            raise SystemExit(f"{where}: file {row['file']!r} is used by two levels")
        seen.add(row["file"])
    return rows
