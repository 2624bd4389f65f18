// Object trees back to scene JSON, with ids that a load of the dump resolves.
#include "data/dumper.h"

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

json dumpObject(const GameObject& o, const DumpIds& ids) {
    Dumper d([&ids](const GameObject& t) { return ids.of(t); });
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
