"""python3 -m tools.content           writes the generated files into content/
python3 -m tools.content --check   writes nothing; fails when content/ is not what the generator makes"""
import argparse
import difflib
import sys

from . import output
from .animation import make_controllers
from .cast import make_partner_ragdoll
from .effects import make_effects, make_gift
from .level_template import build
from .levels import LEVELS, check
from .main_scene import make_main_scene
from .materials import make_materials
from .sprites import make_sprites


def generate():
    make_sprites()
    make_materials()
    make_controllers()
    make_partner_ragdoll()
    make_effects()
    make_gift()
    paths = []
    for row in check(LEVELS):
        path = f"templates/levels/{row['file']}.json"
        output.write(path, build(row))
        paths.append(path)
    make_main_scene(paths)
    output.write_manifest()


def show_diff(rel):
    made = output.files[rel]
    path = output.CONTENT / rel
    if not path.is_file():
        print(f"  {rel}: not in content/", file=sys.stderr)
        return
    if rel.endswith(".png"):
        print(f"  {rel}: the image differs", file=sys.stderr)
        return
    lines = list(difflib.unified_diff(path.read_text().splitlines(), made.decode().splitlines(),
                                      f"content/{rel}", f"generated {rel}", n=1, lineterm=""))
    print("\n".join(lines[:40]) + ("\n  ..." if len(lines) > 40 else ""), file=sys.stderr)


def main():
    ap = argparse.ArgumentParser(prog="python3 -m tools.content", description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="compare with content/ instead of writing it")
    args = ap.parse_args()
    generate()
    if args.check:
        changed, extra = output.differences(output.CONTENT)
        if not changed and not extra:
            print(f"content: the {len(output.files)} generated files match content/")
            return 0
        print(f"content/ is not what tools/content makes ({len(changed)} files differ, {len(extra)} left over):",
              file=sys.stderr)
        for rel in changed[:10]:
            show_diff(rel)
        for rel in changed[10:]:
            print(f"  {rel}", file=sys.stderr)
        for rel in extra:
            print(f"  {rel}: in a generated folder but no longer generated (delete it)", file=sys.stderr)
        print("Edit the generator (tools/content/, level table in levels.py), not its output; then run "
              "`python3 -m tools.content` and commit content/.", file=sys.stderr)
        return 1
    extra = output.save(output.CONTENT)
    print(f"content: wrote {len(output.files)} files into content/")
    for rel in extra:
        print(f"content: {rel} is no longer generated; delete it", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
