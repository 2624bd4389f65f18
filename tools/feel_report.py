#!/usr/bin/env python3
"""How the levels feel, from the built game: a 30-level autoplay from an empty store (money, purchases, the
bonus, trampoline bounces) and a sweep of each level template's flight distance over the "Slap" levels.
Usage: tools/feel_report.py [--game build/slapfly] [--levels 30] [--sweep-max 10] [--only T] [--json FILE]"""
import argparse
import json
import sqlite3
import subprocess
import sys
import tempfile
from pathlib import Path


def run(game, data_dir, levels, extra=()):
    summary = Path(data_dir) / "summary.json"
    out = subprocess.run([game, "--headless", "--verbose", "--autoplay", "--levels", str(levels), "--data-dir", str(data_dir),
                          "--summary-json", str(summary), *extra], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
    if out.returncode != 0:
        sys.exit(f"{game} failed ({out.returncode}): {out.stdout[-2000:]}")
    return json.loads(summary.read_text()), out.stdout


def bounces_per_level(stdout):
    """The ragdoll's trampoline contacts log "add"; each finished level logs a "level N (...)" line."""
    counts, n = [], 0
    for line in stdout.splitlines():
        if line == "add":
            n += 1
        elif line.startswith("level ") and " m, payout " in line:
            counts.append(n)
            n = 0
    return counts


def prompt_times(trace):
    """Unscaled seconds from each walking level's instantiation to its slap prompt (the slow motion's 0.2),
    and every level's seconds from its instantiation to the next one's."""
    prompts, lengths, start, walking = [], [], None, False
    for line in Path(trace).read_text().splitlines():
        e = json.loads(line)
        if e["e"] == "instantiate" and e["template"].startswith("templates/levels/"):
            if start is not None:
                lengths.append(e["ut"] - start)
            start, walking = e["ut"], "/walk_" in e["template"]
        elif e["e"] == "timeScale" and abs(e["value"] - 0.2) < 1e-6 and walking:
            prompts.append(e["ut"] - start)
            walking = False
    return prompts, lengths


def preset_store(game, data_dir, values):
    subprocess.run([game, "--headless", "--frames", "1", "--data-dir", str(data_dir)], capture_output=True, check=True)
    db = sqlite3.connect(Path(data_dir) / "settings.sqlite3")
    with db:
        for k, v in values.items():
            db.execute("INSERT OR REPLACE INTO settings (key, type, value) VALUES (?, 'int', ?)", (k, v))
    db.close()


def autoplay_report(args, report):
    with tempfile.TemporaryDirectory() as d:
        s, stdout = run(args.game, d, args.levels, ("--trace", str(Path(d) / "trace.jsonl")))
        prompts, lengths = prompt_times(Path(d) / "trace.jsonl")
    levels, bounces = s["levels"], bounces_per_level(stdout)
    print(f"{args.levels}-level autoplay from an empty store:")
    print(" lvl  template         dist  payout  bonus  purse  Slap Earn  bounces")
    for i, l in enumerate(levels):
        b = bounces[i] if i < len(bounces) else 0
        l["bounces"] = b
        print(f" {l['index'] + 1:3}  {l['level']:15} {l['distance']:5} {l['payout']:7} {l['bonus']:6} {l['purse']:6}"
              f"  {l['upgrades']['Slap']:4} {l['upgrades']['Earning']:4}  {b:7}")
    print("flight framing (shares of flight frames; height: his screen height over the picture's):")
    print(" lvl  template        in view  h@100m  h mean  label in view  label over him  label px  px max  comment over  horizon")
    for l in levels:
        h = l.get("height_at_100m")
        print(f" {l['index'] + 1:3}  {l['level']:15} {l['flight_in_view']:7.3f}  {'   -  ' if h is None else f'{h:6.3f}'}  "
              f"{l['height_mean']:6.3f}  {l['label_in_view']:13.3f}  {l['label_overlap']:14.3f}  {l['label_px_min']:8.1f}"
              f"  {l['label_px_max']:6.1f}  {l['comment_overlap']:12.3f}  {l['horizon_in_view']:7.3f}")
    buys = [p["after_levels"] for p in s["purchases"]]
    gaps = [b - a for a, b in zip([0] + buys, buys)]
    last_gap = len(levels) - (buys[-1] if buys else 0)
    print(f"purchases: {len(buys)}, after levels {buys}; longest wait {max(gaps + [last_gap])} levels "
          f"(since the last one: {last_gap})")
    bonus = sum(l["bonus"] for l in levels)
    pay = sum(l["payout"] for l in levels)
    print(f"bonus: {bonus}$ of {bonus + pay}$ earned ({100 * bonus / max(1, bonus + pay):.1f} %)")
    tramp = {}
    for l in levels:
        tramp.setdefault(l["level"], []).append(l["bounces"])
    for name, b in tramp.items():
        if any(b):
            print(f"bounces {name}: {b}, {sum(1 for x in b if x)} of {len(b)} flights bounced")
    walking = [l["prompt_seconds"] for l in levels if l["scenario"] == "walking"]
    if walking:
        # The built-in player's clock starts when the main menu closes: the player's first tap.
        print(f"walking levels, PLAY to slap prompt: {min(walking):.2f}..{max(walking):.2f} s ({len(walking)} levels)")
    if prompts:
        print(f"walking levels, instantiation (under the menu) to slap prompt: {min(prompts):.2f}..{max(prompts):.2f} s "
              f"({len(prompts)} levels); level start to the next level: {min(lengths):.1f}..{max(lengths):.1f} s, "
              f"mean {sum(lengths) / len(lengths):.1f} s")
    report["prompt_seconds"], report["level_seconds"] = prompts, lengths
    report["autoplay"] = {"levels": levels, "purchases": s["purchases"], "bonus_share": bonus / max(1, bonus + pay)}


def sweep_report(args, report):
    print("distance (m) at power ~1 by Slap level, Earning 1, template by template:")
    sweep = {}
    for t in args.only or range(5):
        row, hops = [], []
        for slap in range(1, args.sweep_max + 1):
            with tempfile.TemporaryDirectory() as d:
                preset_store(args.game, d, {"Level": t, "Slap": slap, "Earning": 1})
                s, stdout = run(args.game, d, 1)
            row.append(s["levels"][0]["distance"])
            hops.append(sum(bounces_per_level(stdout)[:1]))
            name = s["levels"][0]["level"]
        sweep[name] = {"distance": row, "bounces": hops}
        steps = " ".join(f"{100 * (b - a) / max(1, a):+.0f}%" for a, b in zip(row, row[1:]))
        print(f" {name:15} {row}  steps {steps}" + (f"  bounces {hops}" if any(hops) else ""))
    report["sweep"] = sweep


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", default="build/slapfly")
    ap.add_argument("--levels", type=int, default=30, help="autoplay length (0: no autoplay)")
    ap.add_argument("--sweep-max", type=int, default=10, help="highest Slap level of the sweep (0: no sweep)")
    ap.add_argument("--json", help="also write the figures to this file")
    ap.add_argument("--only", type=int, action="append", help="sweep only this template index (0-4; repeatable)")
    args = ap.parse_args()
    report = {}
    if args.levels:
        autoplay_report(args, report)
    if args.sweep_max:
        sweep_report(args, report)
    if args.json:
        Path(args.json).write_text(json.dumps(report, indent=1) + "\n")


if __name__ == "__main__":
    main()
