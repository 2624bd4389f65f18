// Object trees back to scene JSON, with ids that a load of the dump resolves.
#include <map>
#include <nlohmann/json.hpp>

#include "data/loader.h"

namespace sf {

using json = nlohmann::json;

namespace {
// Ids for one dump: a file id where it is unique in the dump, else a fresh one (two copies of a template
// share ids).
class DumpIds {
public:
    explicit DumpIds(const std::vector<const GameObject*>& roots) {
        std::vector<const GameObject*> all;
        for (const GameObject* r : roots) collect(*r, all);
        std::map<std::string, int> uses;
        for (const GameObject* o : all) ++uses[o->localId()];
        for (const GameObject* o : all)
            if (!o->localId().empty() && uses[o->localId()] == 1) ids_[o] = o->localId();
        for (const GameObject* o : all) {
            if (ids_.count(o)) continue;
            std::string id = "o" + std::to_string(o->slot());
            for (int n = 2; uses.count(id); ++n)
                id = "o" + std::to_string(o->slot()) + "_" + std::to_string(n);
            uses[id] = 1;
            ids_[o] = id;
        }
    }
    // Objects outside the dump keep a name that says so; loading such a dump reports the missing id.
    std::string of(const GameObject& o) const {
        auto it = ids_.find(&o);
        return it != ids_.end() ? it->second : "outside:" + o.path();
    }

private:
    static void collect(const GameObject& o, std::vector<const GameObject*>& out) {
        out.push_back(&o);
        for (Transform* c : o.transform().children()) collect(c->gameObject(), out);
    }
    std::map<const GameObject*, std::string> ids_;
};

class Dumper final : public FieldVisitor {
public:
    explicit Dumper(const DumpIds& ids) : ids_(ids) {}
    json out;
    std::string idOf(const GameObject& o) const { return ids_.of(o); }
    void visit(bool& v) override { out = v; }
    void visit(int32_t& v) override { out = v; }
    void visit(float& v) override { out = v; }
    void visit(std::string& v) override { out = v; }
    void visit(Vec2& v) override { out = {v.x, v.y}; }
    void visit(Vec3& v) override { out = {v.x, v.y, v.z}; }
    void visit(Quat& v) override {
        Vec3 e = v.eulerAngles();
        out = {e.x, e.y, e.z};
    }
    void visit(Color& c) override { out = {c.r, c.g, c.b, c.a}; }
    void visit(Gradient& g) override {
        json cs = json::array(), as = json::array();
        for (auto& k : g.colorKeys)
            cs.push_back({{"time", k.time}, {"color", {k.color.r, k.color.g, k.color.b}}});
        for (auto& k : g.alphaKeys) as.push_back({{"time", k.time}, {"alpha", k.alpha}});
        out = {{"mode", static_cast<int>(g.mode)}, {"colors", cs}, {"alphas", as}};
    }
    void visitEnum(int32_t& v) override { out = v; }
    void visitRef(RefBase& r, const RefTraits&) override {
        Object* o = r.object();
        if (!o) {
            out = nullptr;
            return;
        }
        if (auto* go = dynamic_cast<GameObject*>(o))
            out = "#" + idOf(*go);
        else
            out = "#" + idOf(static_cast<Component*>(o)->gameObject());
    }
    void visitPrefab(Prefab& p) override { out = p ? json(p.path) : json(nullptr); }
    void visitAsset(AssetBase& a, const std::type_info&) override { out = a ? json(a.path) : json(nullptr); }
    void visitCallbacks(CallbackList& c) override {
        out = json::array();
        for (auto& call : c.calls) {
            json j;
            if (call.published)
                j["type"] = call.targetType->name;
            else if (Object* o = call.target.object()) {
                auto* go = dynamic_cast<GameObject*>(o);
                j["target"] = "#" + idOf(go ? *go : static_cast<Component*>(o)->gameObject());
            } else
                j["target"] = nullptr;
            j["method"] = call.setActive ? "SetActive" : call.method->name;
            switch (call.arg.kind) {
                case Arg::Kind::None:
                    break;
                case Arg::Kind::Int:
                    j["arg"] = call.arg.i;
                    break;
                case Arg::Kind::Float:
                    j["arg"] = call.arg.f;
                    break;
                case Arg::Kind::Bool:
                    j["arg"] = call.arg.b;
                    break;
                case Arg::Kind::String:
                    j["arg"] = call.arg.s;
                    break;
            }
            out.push_back(j);
        }
    }
    void visitList(ListAccess& l) override {
        json arr = json::array();
        for (size_t i = 0; i < l.size(); ++i) {
            l.visitElement(i, *this);
            arr.push_back(out);
        }
        out = arr;
    }
    void visitRecord(const RecordDesc& d, void* rec) override { out = fields(d, rec); }
    json fields(const RecordDesc& d, void* owner) {
        json j = json::object();
        for (auto& f : d.fields) {
            f.visit(owner, *this, f);
            j[f.name] = out;
        }
        return j;
    }

private:
    const DumpIds& ids_;
};

json dumpObject(const GameObject& o, const DumpIds& ids) {
    Dumper d(ids);
    json j;
    j["id"] = ids.of(o);
    j["name"] = o.name;
    j["tag"] = o.tag;
    j["layer"] = o.layer;
    j["active"] = o.activeSelf();
    Vec3 p = o.transform().localPosition(), r = o.transform().localEulerAngles(),
         s = o.transform().localScale();
    j["position"] = {p.x, p.y, p.z};
    j["rotation"] = {r.x, r.y, r.z};
    j["scale"] = {s.x, s.y, s.z};
    json comps = json::array();
    for (auto& c : o.components()) {
        const TypeDesc* t = c->type();
        if (!t) continue;
        json cj = d.fields(*t, t->self(c.get()));
        cj["type"] = t->name;
        cj["enabled"] = c->enabled();
        comps.push_back(cj);
    }
    if (!comps.empty()) j["components"] = comps;
    json ch = json::array();
    for (Transform* t : o.transform().children()) ch.push_back(dumpObject(t->gameObject(), ids));
    if (!ch.empty()) j["children"] = ch;
    return j;
}
}  // namespace

std::string World::dump(const GameObject& root) const {
    return dumpObject(root, DumpIds({&root})).dump(2);
}

std::string World::dumpScene() const {
    std::vector<const GameObject*> roots;
    for (auto& o : objects_)
        if (!o->transform().parent()) roots.push_back(o.get());
    DumpIds ids(roots);
    json arr = json::array();
    for (const GameObject* o : roots) arr.push_back(dumpObject(*o, ids));
    return json{{"objects", arr}}.dump(2);
}

}  // namespace sf
