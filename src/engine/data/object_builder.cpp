// The loader's object pass: objects, their transforms, components and children, nested template
// instances included.
#include <algorithm>

#include "core/world_impl.h"
#include "data/assets.h"
#include "data/loader.h"

namespace sf {

using json = nlohmann::json;
using Step = JsonReader::Step;

// Takes every object made, nested ones included, and frees whole trees by their tops. With `made`
// = {A, B under A, C under an older object}, the tops are A and C, and B goes with A; listing B
// too would hand discardTree an object already gone.
void Loader::discard(World& w, const std::vector<GameObject*>& made) {
    // Tops picked before any is freed.
    std::vector<GameObject*> tops;
    for (GameObject* o : made) {
        Transform* p = o->transform().parent();
        if (!p || std::find(made.begin(), made.end(), &p->gameObject()) == made.end()) tops.push_back(o);
    }
    for (GameObject* o : tops) w.discardTree(*o);
}

// An empty result means no cycle. The chain starts at the open match, not at the outermost
// template: with x, a and b open and `rel` a, it gives "a -> b -> a".
std::string Loader::cycleTo(const std::string& rel) const {
    auto& open = WorldAccess::impl(w_).openTemplates;
    auto it = std::find(open.begin(), open.end(), rel);
    if (it == open.end()) return {};
    std::string chain;
    for (; it != open.end(); ++it) chain += *it + " -> ";
    return chain + rel;
}

std::vector<GameObject*> Loader::buildScene(const json& doc) {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        fail("a scene is {\"objects\": [...]}");
    r_.onlyKeys(doc, {"objects"});
    // Set before the first object is built, because component fields are read during the build.
    // The inner loader of a nested template starts with it false.
    scene_ = true;
    std::vector<GameObject*> roots;
    Step s(r_, "objects");
    for (size_t i = 0; i < doc["objects"].size(); ++i) {
        Step at(r_, i);
        roots.push_back(&buildObject(doc["objects"][i], nullptr, r_.location()));
    }
    return roots;
}

// A missing key leaves that part of the transform alone, so a template instance keeps its
// template's value for it.
void Loader::applyTransform(GameObject& o, const json& j) {
    Transform& t = o.transform();
    if (const json* p = JsonReader::optional(j, "position")) {
        Step s(r_, "position");
        t.setLocalPosition(r_.vec3(*p));
    }
    if (const json* p = JsonReader::optional(j, "rotation")) {
        Step s(r_, "rotation");
        float a[4];
        // The count picks the meaning: three numbers such as [0, 90, 0] are Euler angles, four go
        // into the quaternion as they stand.
        if (r_.numbers(*p, 3, 4, a) == 3)
            t.setLocalEulerAngles({a[0], a[1], a[2]});
        else
            t.setLocalRotation(Quat{a[0], a[1], a[2], a[3]});
    }
    if (const json* p = JsonReader::optional(j, "scale")) {
        Step s(r_, "scale");
        t.setLocalScale(r_.vec3(*p));
    }
}

// A nested template instance: built from the template's own file with its own ids; this file's
// fields then override the instance's root.
GameObject& Loader::instanceOf(const json& path, Transform* parent) {
    Step s(r_, "template");
    if (!path.is_string()) fail("expected a template path, got " + jsonKindOf(path));
    std::string rel = checkContentPath(w_, path.get<std::string>(), r_.where());
    // Must come before loadTemplate: loading or building a template that is already open would
    // start the same build again, without end.
    if (std::string chain = cycleTo(rel); !chain.empty())
        fail("template " + rel + " includes itself: " + chain);
    Prefab p;
    try {
        p = w_.loadTemplate(rel);
    } catch (const LoadError& e) {
        fail(std::string("template is not usable: ") + e.what());
    }
    // The inner loader has its own id map, so two files may use the same id without clashing.
    // Passing `depth_` on makes the nesting limit count across files: an instance placed at depth
    // 5 builds its root at depth 5.
    Loader inner(w_, p.data->path, depth_);
    if (sources_) inner.recordSource(p.data->sources);
    OpenTemplate guard(WorldAccess::impl(w_).openTemplates, rel);
    try {
        GameObject& o = inner.buildObject(p.data->doc, parent, "");
        // Done here because the inner loader's ids and pending references end with this call. It
        // also runs before the outer entry renames or changes the root.
        inner.resolve();
        created.insert(created.end(), inner.created.begin(), inner.created.end());
        return o;
    } catch (...) {
        // Even a failed instance hands over what it made, so the outermost caller's discard can
        // find those objects and remove them.
        created.insert(created.end(), inner.created.begin(), inner.created.end());
        throw;
    }
}

// Creates or instantiates the object first, then applies the entry's own keys, components and
// children in that order. References to other objects wait for resolve(), since their targets may
// come later in the file.
GameObject& Loader::buildObject(const json& j, Transform* parent, const std::string& loc) {
    JsonReader::Visit at(r_, loc);
    // Depth counts from 0, so levels 0 to 255 are built and level 256 is refused before anything
    // is created for it.
    if (depth_ >= kMaxObjectDepth)
        fail("objects nested more than " + std::to_string(kMaxObjectDepth) + " deep (children of children)");
    r_.onlyKeys(j, {"id", "name", "tag", "layer", "active", "position", "rotation", "scale", "components",
                    "children", "template"});
    GameObject* op = nullptr;
    if (const json* t = JsonReader::optional(j, "template")) {
        // Names inside the instance stay reachable as "#id/Child/Path".
        op = &instanceOf(*t, parent);
    } else {
        op = &w_.createObject("GameObject", parent);
        // Listed at once, so a failure in any later key still leaves the object where discard can
        // reach it. Instances are listed by instanceOf instead.
        created.push_back(op);
    }
    GameObject& o = *op;
    if (const json* v = JsonReader::optional(j, "name")) {
        Step s(r_, "name");
        o.name = r_.string(*v);
    }
    if (const json* v = JsonReader::optional(j, "tag")) {
        Step s(r_, "tag");
        o.tag = r_.string(*v);
    }
    if (const json* v = JsonReader::optional(j, "layer")) {
        Step s(r_, "layer");
        int l = r_.integer(*v);
        if (l < 0 || l > 31) fail("layer must be 0..31, got " + std::to_string(l));
        o.layer = l;
    }
    applyTransform(o, j);
    if (const json* v = JsonReader::optional(j, "id")) {
        Step s(r_, "id");
        if (!v->is_string() || v->get<std::string>().empty()) fail("expected a non-empty id string");
        const std::string& id = v->get_ref<const std::string&>();
        // lookupRef splits a reference at its first '/', so an id holding one could never be
        // matched.
        if (id.find('/') != std::string::npos) fail("an id cannot contain '/'");
        if (ids_.count(id)) fail("id \"" + id + "\" is used twice in this file");
        // For an instance this names its root. Ids inside the template stay in the inner loader's
        // map and are not visible to this file.
        ids_[id] = &o;
        o.setLocalId(id);
    }
    if (const json* v = JsonReader::optional(j, "active")) {
        Step s(r_, "active");
        o.setActive(r_.boolean(*v));
    }
    if (const json* v = JsonReader::optional(j, "components")) {
        Step s(r_, "components");
        addComponents(o, *v);
    }
    if (const json* v = JsonReader::optional(j, "children")) {
        Step s(r_, "children");
        r_.array(*v, "a list of objects");
        ++depth_;
        for (size_t i = 0; i < v->size(); ++i) {
            Step at(r_, i);
            buildObject((*v)[i], &o.transform(), r_.location());
        }
        --depth_;
    }
    // Runs after components and children, so an object's entry follows theirs in the table: with
    // two components and no children they take 0 and 1, the object 2.
    if (sources_) {
        // An instance's template root was recorded by the inner loader: it becomes the base.
        static const std::shared_ptr<SourceFile> none;
        // Needs the source still set by the inner loader, whose file is the template's; setSource
        // then replaces it with this file's entry, keeping the template as `base`.
        const bool instance = o.source() && JsonReader::optional(j, "template");
        o.setSource(sourceAt(loc, instance ? o.source()->file : none));
    }
    return o;
}

// Matches by position alone: once an entry exists, `at` and `base` are ignored. Builds of one read
// must therefore call this in the same order, or objects would get another entry's record.
std::shared_ptr<const SourceInfo> Loader::sourceAt(const std::string& at,
                                                   const std::shared_ptr<SourceFile>& base) {
    auto& entries = sources_->entries;
    if (nextSource_ < entries.size()) return entries[nextSource_++];
    auto s = std::make_shared<SourceInfo>();
    s->file = sources_->file;
    s->at = at;
    s->base = base;
    // A build that failed partway leaves a shorter table; the next loader starts at 0, reuses
    // those entries and appends the rest here.
    entries.push_back(s);
    ++nextSource_;
    return s;
}

void Loader::addComponents(GameObject& o, const json& arr) {
    r_.array(arr, "a list of components");
    for (size_t i = 0; i < arr.size(); ++i) {
        const json& c = arr[i];
        Step at(r_, i);
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            fail("expected a component {\"type\": \"Name\", ...}");
        const std::string& type = c["type"].get_ref<const std::string&>();
        const TypeDesc* d = World::findType(type);
        if (!d) {
            Step s(r_, "type");
            fail("unknown component type \"" + type + "\"");
        }
        Component& comp = o.addComponent(type);
        // Taken while the location is still the component's own entry, before a key's Step extends
        // it.
        if (sources_) comp.setSource(sourceAt(r_.location(), nullptr));
        if (const json* v = JsonReader::optional(c, "id")) {
            Step s(r_, "id");
            if (!v->is_string() || v->get<std::string>().empty()) fail("expected a non-empty id string");
            const std::string& id = v->get_ref<const std::string&>();
            // Objects and components share one id map, so an object and a component of the same
            // file cannot have the same id.
            if (ids_.count(id)) fail("id \"" + id + "\" is used twice in this file");
            ids_[id] = &comp;
        }
        if (const json* v = JsonReader::optional(c, "enabled")) {
            Step s(r_, "enabled");
            comp.setEnabled(r_.boolean(*v));
        }
        static const char* skip[] = {"type", "id", "enabled", nullptr};
        // The skipped keys were handled above and are not fields of the component. `self` turns
        // the base pointer into the address the descriptor's fields are read into.
        readFields(*d, d->self(&comp), c, skip);
    }
}

}  // namespace sf
