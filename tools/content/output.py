"""Where generated files go: every file is built in memory first, then written to content/ or compared with it."""
import json
import os
import struct
import zlib
from pathlib import Path

from . import overrides

# SLAPFLY_CONTENT: another copy of content/ to write or check (tests run the generator on one).
CONTENT = Path(os.environ.get("SLAPFLY_CONTENT") or Path(__file__).resolve().parent.parent.parent / "content")

# Folders the generator owns whole: a file there that it did not write is left over from an older table.
OWNED = ("anim/characters", "templates/emoji", "templates/fx", "templates/levels")

files = {}  # path relative to content/ -> bytes, in the order they were made


def write_bytes(rel, data):
    if rel in files:
        raise ValueError(f"{rel} is generated twice")
    files[rel] = data


def write_text(rel, text):
    write_bytes(rel, text.encode())


def write(rel, data):
    """A JSON file, with the designers' saved edits to it (content/overrides/<rel>) merged last."""
    write_text(rel, json.dumps(overrides.merge(CONTENT, rel, data), indent=1) + "\n")


def write_manifest():
    """content/generated.txt: what this run made, so the inspector knows which saves need an override."""
    names = "".join(rel + "\n" for rel in files)
    write_text("generated.txt", "# written by python3 -m tools.content; edits to these files are kept in "
               "overrides/<path>\n" + names)


def write_png(rel, w, h, pixel):
    """An 8-bit RGBA PNG; pixel(x, y) is sampled at each pixel's centre and returns four 0..255 values."""
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x + 0.5, y + 0.5))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    write_bytes(rel, data)


def read_json(rel):
    """A hand-made input file from content/ (never one this generator writes)."""
    path = CONTENT / rel
    try:
        return json.loads(path.read_text())
    except (OSError, ValueError) as e:
        raise SystemExit(f"content generator: cannot read {path}: {e}")


def leftovers(root):
    """Files in the owned folders under root that this run did not make."""
    out = []
    for folder in OWNED:
        for p in sorted((root / folder).rglob("*")):
            rel = p.relative_to(root).as_posix()
            if p.is_file() and rel not in files:
                out.append(rel)
    return out


def save(root):
    for rel, data in files.items():
        p = root / rel
        p.parent.mkdir(parents=True, exist_ok=True)
        if not p.exists() or p.read_bytes() != data:
            p.write_bytes(data)
    return leftovers(root)


def differences(root):
    """Paths whose bytes on disk are not what this run made, then the left-over ones."""
    changed = [rel for rel, data in files.items() if not (root / rel).is_file() or (root / rel).read_bytes() != data]
    return changed, leftovers(root)
