#!/usr/bin/env python3
"""Collects the Google Benchmark reports of scripts/bench into one JSON file: every program's report under
"benchmarks", the named figures derived from them under "figures", the soak under "soak".
Usage: tools/bench_report.py RAW_DIR OUT_FILE"""
import glob, json, math, os, sys

raw, out = sys.argv[1], sys.argv[2]
programs = {}
for f in sorted(glob.glob(os.path.join(raw, "bench_*.json"))):
    with open(f) as fh:
        programs[os.path.basename(f)[len("bench_"):-len(".json")]] = json.load(fh)

def clean(v):
    if isinstance(v, float) and not math.isfinite(v):
        return None
    if isinstance(v, dict):
        return {k: clean(x) for k, x in v.items()}
    if isinstance(v, list):
        return [clean(x) for x in v]
    return v

def run(program, name):
    for b in programs.get(program, {}).get("benchmarks", []):
        if b["name"] == name or b.get("run_name") == name:
            return b
    return None

figures = {}
def put(key, program, name, field, scale=1.0):
    b = run(program, name)
    if b is not None and field in b and not b.get("error_occurred"):
        figures[key] = b[field] * scale

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
def ns(b, field="cpu_time"):  # a run's time in nanoseconds, whatever unit it was printed in
    return b[field] * UNIT_NS[b.get("time_unit", "ns")]
def ms(b):
    return ns(b, "real_time") * 1e-6

# A real level, headless at 60 fps, first frame to rest.
for scenario in ("Bench", "Walking"):
    name, key = f"BM_Level_{scenario}/iterations:3", f"level.{scenario.lower()}"
    b = run("level_bench", name)
    if not b:
        continue
    for field, value in b.items():
        if isinstance(value, (int, float)) and field != "cpu_time" and (field.startswith(("cpu_", "us_per_frame", "allocs_", "bullet_", "sqlite_",
                                                                   "frames", "flight_", "physics_steps"))):
            figures[f"{key}.{field}"] = value
for i, level in enumerate(("bench_park", "bench_plaza", "walk_beach", "walk_street", "walk_sunset")):
    for kind, suffix in (("Parse", ""), ("Instantiate", ""), ("Destroy", "/iterations:200")):
        b = run("level_bench", f"BM_LevelTemplate_{kind}/{i}{suffix}")
        if b:
            figures[f"level_load.{level}.{kind.lower()}_ms"] = ms(b)
            if "objects" in b:
                figures[f"level_load.{level}.objects"] = b["objects"]
# A level start against reading the same level, both on this machine at this moment.
for level in ("bench_park", "bench_plaza", "walk_beach", "walk_street", "walk_sunset"):
    inst, parse = figures.get(f"level_load.{level}.instantiate_ms"), figures.get(f"level_load.{level}.parse_ms")
    if inst and parse:
        figures[f"level_load.{level}.instantiate_over_parse"] = inst / parse
# The ragdoll flight of the shared workload, through the engine and as bare Bullet.
for side in ("Engine", "RawBullet"):
    for field in ("us_per_step_median", "us_per_step_best", "steps_to_rest", "startup_us", "cpu_ms_per_sim_s",
                  "allocs_per_step", "peak_rss_mb"):
        put(f"ragdoll_flight.{side.lower()}.{field}", "physics_bench", f"BM_RagdollFlight_{side}/iterations:20", field)
for field in ("bullet_allocs_per_step", "bullet_system_allocs_per_step"):
    put(f"ragdoll_flight.engine.{field}", "physics_bench", "BM_RagdollFlight_Engine/iterations:20", field)
# Alternating flights, so load on a shared machine hits both sides alike.
for field in ("engine_over_bullet", "engine_over_bullet_cpu_per_sim_s"):
    put(f"ragdoll_flight.{field}", "physics_bench", "BM_RagdollFlight_EngineOverBullet/iterations:20", field)
# The program as started.
for kind in ("Headless", "OffscreenWindow"):
    b = run("process_bench", f"BM_StartToFirstFrame_{kind}/iterations:10/manual_time")
    if b and not b.get("error_occurred"):
        figures["startup." + {"Headless": "headless", "OffscreenWindow": "offscreen_window"}[kind] + "_ms"] = ms(b)
b = run("process_bench", "BM_BareProcessStart/iterations:10/manual_time")
if b and not b.get("error_occurred"):
    figures["startup.bare_process_ms"] = ms(b)
# Spawn to the window's first swap (the exit's teardown left out).
put("startup.offscreen_window_first_picture_ms", "process_bench",
    "BM_StartToFirstFrame_OffscreenWindow/iterations:10/manual_time", "first_picture_ms")
for field in ("headless_over_bare", "offscreen_window_over_bare"):
    put(f"startup.{field}", "process_bench", "BM_StartOverBareProcess/iterations:10/manual_time", field)
put("autoplay_10_levels.peak_rss_mb", "process_bench", "BM_Autoplay10Levels/iterations:3/manual_time", "peak_rss_mb")
put("autoplay_10_levels.wall_s_per_level", "process_bench", "BM_Autoplay10Levels/iterations:3/manual_time",
    "wall_s_per_level")
# The settings store: one committed set, 10,000 of them.
for bench, key in (("BM_SetInt", "set_int"), ("BM_SetIntPaced", "set_int_paced"), ("BM_SetString", "set_string")):
    for field in ("median_us", "p99_us", "max_us", "allocs_per_set"):
        put(f"settings.{key}.{field}", "settings_bench", f"{bench}/iterations:10000/manual_time", field)
# Pool hand-out and routines.
if run("pooling_bench", "BM_PoolHandOut"):
    figures["pool.handout_ns"] = ns(run("pooling_bench", "BM_PoolHandOut"))
put("pool.allocs_per_handout", "pooling_bench", "BM_PoolHandOut", "allocs_per_handout")
base = run("routine_bench", "BM_FrameBaseline_NoRoutines")
for kind in ("NextFrame", "Seconds", "FrameEnd", "PhysicsStep"):
    b = run("routine_bench", f"BM_Resume1000_{kind}")
    if b and base:
        figures[f"routine.resume_ns.{kind}"] = (ns(b) - ns(base)) / 1000  # 1,000 routines per frame
        figures[f"routine.allocs_per_frame.{kind}"] = b["allocs_per_frame"]
if run("routine_bench", "BM_StartAndStop"):
    figures["routine.start_and_stop_ns"] = ns(run("routine_bench", "BM_StartAndStop"))
# Drawing at 540x960 under the offscreen driver, against clearing only.
# vs_clear: scene fps over the fps of a clear-only frame timed after each scene frame (load cancels).
for field in ("fps", "vs_clear", "triangles", "draw_calls"):
    put(f"render.main_scene_{field}", "render_bench", "BM_Render_MainScene/manual_time", field)
put("render.clear_only_fps", "render_bench", "BM_Render_ClearOnly/real_time", "fps")
# The engine frame of 1,000 objects and 1,000 routines.
if run("frame_bench", "BM_Frame"):
    figures["frame_1000_objects.us"] = ns(run("frame_bench", "BM_Frame")) * 1e-3

# The web build's budgets (web/bench/budget.mjs), when scripts/bench found a web build.
web = os.path.join(raw, "web-budget.json")
if os.path.exists(web):
    with open(web) as fh:
        for k, v in json.load(fh).items():
            figures["web." + k] = v

result = {"figures": figures, "benchmarks": programs}
soak = os.path.join(raw, "soak.json")
if os.path.exists(soak):
    with open(soak) as fh:
        result["soak"] = json.load(fh)
with open(out, "w") as fh:
    json.dump(clean(result), fh, indent=1, sort_keys=True)
    fh.write("\n")
print(f"{len(figures)} figures from {len(programs)} programs written to {out}")
for k in sorted(figures):
    print(f"  {k} = {figures[k]:.6g}")
