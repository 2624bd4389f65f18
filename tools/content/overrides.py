"""Designers' saved edits to generated files: content/overrides/<path> holds, for the generated file
<path>, changed values by object, merged into the generated data last so a re-run keeps them.

An override file is {address: {key: value, ..., "components": {type: {field: value}}}}. An address is
"#id" for an entry with an id, else the names from the nearest entry with one ("#level/Road/Lamp"), a
repeated name as "Lamp[1]" (the second); a second component of one type is "Type[1]". The inspector
finds entries the same way (src/engine/data/edit_set.cpp)."""
import copy
import json


def _step(entries, i, parent):
    e = entries[i]
    if isinstance(e.get("id"), str):
        return "#" + e["id"]
    name_of = lambda x: x.get("name") if isinstance(x.get("name"), str) else ""
    name = name_of(e)
    n = sum(1 for x in entries[:i] if name_of(x) == name)
    seg = f"{name}[{n}]" if n else name
    return f"{parent}/{seg}" if parent else seg


def addresses(data):
    """Every object entry of a scene or template, by address."""
    out = {}

    def walk(entries, parent):
        for i, e in enumerate(entries):
            addr = _step(entries, i, parent)
            out[addr] = e
            walk(e.get("children", []), addr)

    walk(data["objects"] if "objects" in data else [data], "")
    return out


def _components(entry):
    out, seen = {}, {}
    for c in entry.get("components", []):
        t = c.get("type", "")
        n = seen.get(t, 0)
        seen[t] = n + 1
        out[f"{t}[{n}]" if n else t] = c
    return out


def merge(root, rel, data):
    """data with the override for rel (under root/overrides/) applied; data itself is left alone."""
    path = root / "overrides" / rel
    if not path.is_file():
        return data
    try:
        edits = json.loads(path.read_text())
    except (OSError, ValueError) as e:
        raise SystemExit(f"content generator: cannot read {path}: {e}")

    def stale(what):
        raise SystemExit(f"content generator: {path}: {what} in the generated {rel}; it was renamed or "
                         f"removed: fix the override or delete it")

    if not isinstance(edits, dict):
        raise SystemExit(f"content generator: {path}: expected {{address: {{key: value}}}}")
    data = copy.deepcopy(data)  # the generator may share one dict between several places
    entries = addresses(data)
    for addr, change in edits.items():
        entry = entries.get(addr)
        if entry is None or not isinstance(change, dict):
            stale(f"no object \"{addr}\"")
        for key, value in change.items():
            if key != "components":
                entry[key] = value
                continue
            comps = _components(entry)
            for ckey, fields in value.items():
                if ckey not in comps or not isinstance(fields, dict):
                    stale(f"no component \"{ckey}\" on \"{addr}\"")
                comps[ckey].update(fields)
    return data
