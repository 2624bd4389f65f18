"""Builders for scene objects, bound calls and UI elements, shared by every part of the content."""
from .materials import M

def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, id=None, tag=None, active=None):
    o = {"name": name}
    if id:
        o["id"] = id
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = [round(v, 4) for v in pos]
    if rot is not None:
        o["rotation"] = [round(v, 4) for v in rot]
    if scale is not None:
        o["scale"] = [round(v, 4) for v in scale] if isinstance(scale, (list, tuple)) else [scale] * 3
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def mesh(name, shape, mat, pos=(0, 0, 0), scale=1, rot=None, shadow=False, children=None, id=None, comps=None, tag=None,
         receive=True):
    c = [{"type": "MeshFilter", "mesh": shape}, {"type": "MeshRenderer", "materials": [M(mat)], "castShadows": shadow}]
    if not receive:
        c[1]["receiveShadows"] = False
    return obj(name, pos, rot, scale, c + (comps or []), children, id=id, tag=tag)


def call(method, arg=None, target=None, type_=None):
    c = {"method": method}
    if target:
        c["target"] = target
    if type_:
        c["type"] = type_
    if arg is not None:
        c["arg"] = arg
    return c


def gm(method, arg=None):
    return call(method, arg, type_="GameManager")


def set_active(target, on):
    return {"target": target, "method": "SetActive", "arg": on}


CLICK = gm("PlaySound", "Click")


# UI ------------------------------------------------------------------------------------------

def rt(amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax or amin), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


FILL = dict(amin=(0, 0), amax=(1, 1), size=(0, 0))


def ui(name, rect, comps=None, children=None, id=None, active=None):
    return obj(name, comps=[rect] + (comps or []), children=children, id=id, active=active)


def img(color, sprite="sprites/rounded.png", raycast=True, **kw):
    d = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite:
        d["sprite"] = sprite
    d.update(kw)
    return d


def txt(s, size=32, color="#ffffff", align=4, bold=True):
    return {"type": "Text", "text": s, "fontSize": size, "color": color, "alignment": align, "bold": bold}


def label(name, s, rect, size=32, color="#ffffff", align=4, bold=True, id=None, active=None):
    return ui(name, rect, [txt(s, size, color, align, bold)], id=id, active=active)


def shadowed_label(name, s, rect, size=32, color="#ffffff", shadow=(0.16, 0.08, 0.3, 0.85), offset=(3, -4), bold=True):
    """Static text with a dark copy under it, so white or pale text reads over a pale sky."""
    return ui(name, rect, children=[label("Shadow", s, rt(amin=(0, 0), amax=(1, 1), pos=offset, size=(0, 0)), size, list(shadow), bold=bold),
                                    label("Text", s, rt(**FILL), size, color, bold=bold)])


def button(name, rect, color, caption, on_click, id=None, caption_size=40, children=None, active=None, img_id=None,
           shadow=True):
    kids = []
    if shadow:
        kids.append(ui("Shade", rt(amin=(0, 0), amax=(1, 1), pos=(0, -6), size=(0, 0)),
                       [img([0, 0, 0, 0.25], raycast=False)]))
    kids.append(ui("Face", rt(**FILL), [img(color, raycast=False)], id=img_id))
    if caption:
        kids.append(label("Label", caption, rt(**FILL), caption_size))
    kids += children or []
    return ui(name, rect, [img([1, 1, 1, 0], sprite=None), {"type": "Button", "onClick": [CLICK] + on_click}],
              kids, id=id, active=active)


def pop_tween(**kw):
    d = {"type": "Tween", "animateScale": True, "fromScale": [0.6, 0.6, 0.6], "toScale": [1, 1, 1], "animateAlpha": True,
         "fromAlpha": 0, "toAlpha": 1, "duration": 0.35, "ease": 4, "playOnEnable": True, "useUnscaledTime": True,
         "deactivateAtStart": False}
    d.update(kw)
    return d



def find(o, name):
    if o.get("name") == name:
        return o
    for c in o.get("children", []):
        r = find(c, name)
        if r:
            return r
    return None



def hud_pill(name, rect, children, id=None):
    return ui(name, rect, [img([0, 0, 0, 0.35], raycast=False)], children=children, id=id)

