// Scene and template files: JSON in, live object trees out, and back again.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/world_impl.h"
#include "data/assets.h"
#include "data/json_text.h"

namespace sf {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace detail {
// The parsed document behind a Prefab. It is kept whole because each instantiate builds its
// objects afresh from `doc`, and handles share it through a shared_ptr. `path` also names the file
// in errors raised while building.
struct TemplateData {
    std::string path;  // relative to content/
    json doc;
    std::string rootName = "GameObject";
};
}  // namespace detail

const std::string& Prefab::name() const {
    static const std::string none;
    return data ? data->rootName : none;
}

namespace {

struct AssetRegistry {
    std::vector<std::pair<const std::type_info*, AssetLoaderFn>> loaders;
};
AssetRegistry& assetRegistry() {
    static AssetRegistry r;
    return r;
}

}  // namespace

void registerAssetLoader(const std::type_info& t, AssetLoaderFn fn) {
    auto& r = assetRegistry().loaders;
    // One entry per type: registering a type again replaces its function. The type_info objects
    // are compared by value, not by address, as one type may have several of them in a program
    // with shared libraries.
    for (auto& e : r)
        if (*e.first == t) {
            e.second = fn;
            return;
        }
    r.push_back({&t, fn});
}

// Confines a data path to content/; returns the normalised relative path or throws.
std::string checkContentPath(World& w, std::string_view rel, const std::string& where) {
    // Keyed by the text as the caller wrote it, so "a/../b.json" and "b.json" are two entries with
    // the same value. Accepted paths alone are stored; a refused one is checked again the next
    // time.
    auto& known = w.impl().contentPaths;
    if (auto it = known.find(rel); it != known.end()) return it->second;
    fs::path p(std::string{rel});
    if (rel.empty()) throw LoadError(where + ": expected a path inside content/, got an empty string");
    if (p.is_absolute())
        throw LoadError(where + ": path \"" + std::string(rel) + "\" must be relative to content/");
    // Normalising folds inner "..", so one that survives stands first and testing the first
    // component is enough: "a/../b.json" becomes "b.json" and passes, "a/../../b.json" becomes
    // "../b.json" and is refused.
    fs::path n = p.lexically_normal();
    if (n.empty() || *n.begin() == "..")
        throw LoadError(where + ": path \"" + std::string(rel) + "\" leaves content/ and is refused");
    // Links inside content/ must not lead out of it either.
    std::error_code ec1, ec2;
    // weakly_canonical follows links in the part of the path that exists and accepts a missing
    // tail, so a file that is not there can pass this check and fails when it is read.
    fs::path root = fs::weakly_canonical(w.options().contentDir, ec1);
    fs::path full = fs::weakly_canonical(root / n, ec2);
    // Whole components: "content-old/x" is not inside "content"; a path that cannot be resolved is refused.
    auto rel2 = full.lexically_relative(root);
    if (ec1 || ec2 || rel2.empty() || *rel2.begin() == "..")
        throw LoadError(where + ": path \"" + std::string(rel) + "\" leaves content/ and is refused");
    return known.emplace(std::string(rel), n.generic_string()).first->second;
}

std::shared_ptr<void> loadAsset(World& w, const std::type_info& t, const std::string& rel) {
    auto& im = w.impl();
    (void)im;
    for (auto& e : assetRegistry().loaders)
        if (*e.first == t) return e.second(w, rel);
    throw LoadError("no loader for assets of type " + demangle(t));
}

// Marks a template as being built, so a template that contains itself is refused instead of recursing.
struct OpenTemplate {
    // The world's own list, used as a stack: the destructor pops the last entry whatever it is, so
    // guards must end in reverse order of creation. Being a scope guard, it also pops when a build
    // throws.
    std::vector<std::string>& open;
    OpenTemplate(std::vector<std::string>& o, std::string path) : open(o) { open.push_back(std::move(path)); }
    ~OpenTemplate() { open.pop_back(); }
};

// Builds the objects of one file or one template instance. Use it once: buildObject for the roots,
// then resolve, with the JSON document alive until resolve is done because cur_ and calls_ point
// into it. Each nested template gets a Loader of its own, which keeps its ids apart from this
// file's. After a failure the caller hands `created` to discard.
class Loader final : public FieldVisitor {
public:
    Loader(World& w, std::string file) : w_(w), file_(std::move(file)) {}

    GameObject& buildObject(const json& j, Transform* parent, const std::string& loc);
    void resolve();
    // In order of creation, a parent before its children, with the objects of nested templates
    // included. awakeTree wakes in this order, and discard needs the list complete to find what a
    // failed build left.
    std::vector<GameObject*> created;
    // Removes a half-built tree: every created object whose parent was not created with it, picked before any
    // is freed.
    static void discard(World& w, const std::vector<GameObject*>& made) {
        std::vector<GameObject*> tops;
        for (GameObject* o : made) {
            Transform* p = o->transform().parent();
            // With A, its child B and a C placed under an object that was there before, `tops` is
            // A and C. B goes with A and must not be discarded a second time.
            if (!p || std::find(made.begin(), made.end(), &p->gameObject()) == made.end()) tops.push_back(o);
        }
        for (GameObject* o : tops) w.discardTree(*o);
    }

    // Reports loc_ as it stands, so readers move loc_ to the value before they test it. They need
    // not put it back when they fail, as the Loader is given up after a throw.
    [[noreturn]] void fail(const std::string& what) const {
        throw LoadError("content/" + file_ + ": " + (loc_.empty() ? std::string("/") : loc_) + ": " + what);
    }

    // FieldVisitor: reads the current JSON value into the field.
    void visit(bool& v) override {
        if (!cur_->is_boolean()) fail("expected true or false, got " + jsonKindOf(*cur_));
        v = cur_->get<bool>();
    }
    void visit(int32_t& v) override { v = readInt(*cur_); }
    void visit(float& v) override { v = readFloat(*cur_); }
    void visit(std::string& v) override {
        if (!cur_->is_string()) fail("expected a string, got " + jsonKindOf(*cur_));
        v = cur_->get<std::string>();
    }
    void visit(Vec2& v) override {
        auto a = readFloats(*cur_, 2, 2);
        v = {a[0], a[1]};
    }
    void visit(Vec3& v) override {
        auto a = readFloats(*cur_, 3, 3);
        v = {a[0], a[1], a[2]};
    }
    void visit(Quat& v) override {
        auto a = readFloats(*cur_, 3, 4);
        v = a.size() == 3 ? Quat::euler(a[0], a[1], a[2]) : Quat{a[0], a[1], a[2], a[3]}.normalized();
    }
    void visit(Color& v) override { v = readColor(*cur_); }
    void visit(Gradient& g) override;
    void visitEnum(int32_t& v) override {
        // Stricter than readInt, which would take 1.0: an enumeration must be written as an
        // integer. Whether the number is one of the enumeration's values is not tested here.
        if (!cur_->is_number_integer()) fail("expected an enumeration number, got " + jsonKindOf(*cur_));
        v = readInt(*cur_);
    }
    void visitRef(RefBase& r, const RefTraits& t) override {
        r.reset();
        if (cur_->is_null()) return;
        if (!cur_->is_string() || cur_->get<std::string>().rfind('#', 0) != 0)
            fail("expected a reference \"#id\" or null, got " + jsonKindOf(*cur_));
        // Left for resolve(), since the id may belong to an object built later. The '#' is cut off
        // here, and the location is copied because loc_ will have moved on by then. The address of
        // `r` is kept, so the field must stay where it is.
        refs_.push_back({&r, &t, cur_->get<std::string>().substr(1), loc_});
    }
    void visitPrefab(Prefab& p) override {
        p = {};
        if (cur_->is_null()) return;
        if (!cur_->is_string()) fail("expected a template path, got " + jsonKindOf(*cur_));
        std::string where = "content/" + file_ + ": " + loc_;
        std::string rel = checkContentPath(w_, cur_->get<std::string>(), where);
        try {
            p = w_.loadTemplate(rel);
        } catch (const LoadError& e) {
            fail(std::string("template ") + rel + " is not usable: " + e.what());
        }
    }
    void visitAsset(AssetBase& a, const std::type_info& t) override {
        a.ptr.reset();
        a.path.clear();
        if (cur_->is_null()) return;
        if (!cur_->is_string()) fail("expected an asset path, got " + jsonKindOf(*cur_));
        std::string rel = checkContentPath(w_, cur_->get<std::string>(), "content/" + file_ + ": " + loc_);
        try {
            a.ptr = loadAsset(w_, t, rel);
            a.path = rel;
        } catch (const std::exception& e) {
            fail(e.what());
        }
    }
    void visitCallbacks(CallbackList& c) override {
        c.calls.clear();
        if (cur_->is_null()) return;
        if (!cur_->is_array()) fail("expected a list of bound calls, got " + jsonKindOf(*cur_));
        calls_.push_back({&c, cur_, loc_});
    }
    void visitList(ListAccess& l) override {
        if (!cur_->is_array()) fail("expected a list, got " + jsonKindOf(*cur_));
        const json* arr = cur_;
        std::string base = loc_;
        // The full size is set before the first element is read, because references inside
        // elements are recorded by address and must not move afterwards.
        l.resize(arr->size());
        for (size_t i = 0; i < arr->size(); ++i) {
            cur_ = &(*arr)[i];
            loc_ = base + "/" + std::to_string(i);
            l.visitElement(i, *this);
        }
        cur_ = arr;
        loc_ = base;
    }
    void visitRecord(const RecordDesc& d, void* rec) override {
        if (!cur_->is_object())
            fail("expected an object with the fields of " + d.name + ", got " + jsonKindOf(*cur_));
        readFields(d, rec, *cur_, nullptr);
    }

    // Goes through the keys in the JSON rather than the registered fields, so a field not
    // mentioned keeps its default. `skip` is a null-ended list of keys the caller has handled, or
    // null. Both cur_ and loc_ are put back, since records and lists nest through this method and
    // the caller goes on reading with them.
    void readFields(const RecordDesc& d, void* owner, const json& j, const char* const* skip) {
        const json* saved = cur_;
        std::string base = loc_;
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool skipped = false;
            for (const char* const* s = skip; s && *s; ++s) skipped |= it.key() == *s;
            if (skipped) continue;
            loc_ = base + "/" + it.key();
            const FieldDesc* f = d.field(it.key());
            if (!f) fail("unknown field \"" + it.key() + "\" of " + d.name);
            cur_ = &it.value();
            f->visit(owner, *this, *f);
        }
        cur_ = saved;
        loc_ = base;
    }

private:
    struct RefFix {
        RefBase* ref;
        const RefTraits* traits;
        std::string target;
        std::string loc;
    };
    struct CallFix {
        CallbackList* list;
        const json* source;
        std::string loc;
    };

    int32_t readInt(const json& j) {
        // Checked before the signed read, which would wrap values past 2^63 into range.
        if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX))
            fail("number " + j.dump() + " does not fit a 32-bit integer");
        if (j.is_number_integer()) {
            auto v = j.get<int64_t>();
            if (v < INT32_MIN || v > INT32_MAX) fail("number " + j.dump() + " does not fit a 32-bit integer");
            return static_cast<int32_t>(v);
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            // 2.0 gives 2, 2.5 fails as not whole, and 4000000000.0 is whole but fails on the
            // range. The range test stands before the cast because casting a double that does not
            // fit is undefined.
            if (d == std::floor(d) && d >= INT32_MIN && d <= INT32_MAX) return static_cast<int32_t>(d);
            if (d == std::floor(d)) fail("number " + j.dump() + " does not fit a 32-bit integer");
            fail("expected a whole number, got " + j.dump());
        }
        fail("expected a whole number, got " + jsonKindOf(j));
    }
    float readFloat(const json& j) {
        if (!j.is_number()) fail("expected a number, got " + jsonKindOf(j));
        double d = j.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
            fail("number " + j.dump() + " is not a finite 32-bit float");
        return static_cast<float>(d);
    }
    // The result has as many entries as the array, between `lo` and `hi`, so a caller with lo < hi
    // must look at size() before using the last ones. loc_ moves to each index for the error and
    // is put back at the end.
    std::vector<float> readFloats(const json& j, size_t lo, size_t hi) {
        if (!j.is_array() || j.size() < lo || j.size() > hi)
            fail("expected an array of " + std::to_string(lo) +
                 (hi != lo ? " to " + std::to_string(hi) : "") + " numbers, got " + jsonKindOf(j));
        std::vector<float> out;
        std::string base = loc_;
        for (size_t i = 0; i < j.size(); ++i) {
            loc_ = base + "/" + std::to_string(i);
            out.push_back(readFloat(j[i]));
        }
        loc_ = base;
        return out;
    }
    Color readColor(const json& j) {
        if (j.is_string()) {
            Color c;
            if (parseHexColor(j.get<std::string>(), c)) return c;
            fail("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a], got " + jsonKindOf(j));
        }
        auto a = readFloats(j, 3, 4);
        return {a[0], a[1], a[2], a.size() == 4 ? a[3] : 1.0f};
    }

    void applyTransform(GameObject& o, const json& j);
    void addComponents(GameObject& o, const json& arr, const std::string& loc);
    Object* lookupRef(const std::string& target, const std::string& loc);

    World& w_;
    std::string file_;
    // The value the next visit will read. readFields and visitList set it before each visit and
    // restore it after. It is null until readFields first runs, so the visit methods cannot be
    // called on their own.
    const json* cur_ = nullptr;
    std::string loc_;
    std::map<std::string, Object*> ids_;
    std::vector<RefFix> refs_;
    std::vector<CallFix> calls_;
    friend class World;
};

void Loader::visit(Gradient& g) {
    const json& j = *cur_;
    if (!j.is_object())
        fail("expected a gradient {\"colors\": [...], \"alphas\": [...]}, got " + jsonKindOf(j));
    g = {};
    std::string base = loc_;
    for (auto it = j.begin(); it != j.end(); ++it) {
        loc_ = base + "/" + it.key();
        if (it.key() == "mode") {
            int m = readInt(it.value());
            if (m != 0 && m != 1) fail("gradient mode is 0 (blend) or 1 (fixed), got " + it.value().dump());
            g.mode = static_cast<Gradient::Mode>(m);
        } else if (it.key() == "colors" || it.key() == "alphas") {
            bool colors = it.key() == "colors";
            if (!it.value().is_array()) fail("expected a list of keys, got " + jsonKindOf(it.value()));
            std::string lb = loc_;
            // Lower than any allowed time, so the first key passes the order test. Equal times are
            // let through: 0, 0.5, 0.5 is fine, while 0, 0.5, 0.4 fails at index 2.
            float last = -1;
            for (size_t i = 0; i < it.value().size(); ++i) {
                const json& k = it.value()[i];
                loc_ = lb + "/" + std::to_string(i);
                if (!k.is_object() || !k.contains("time") || !k.contains(colors ? "color" : "alpha") ||
                    k.size() != 2)
                    fail(std::string("expected {\"time\": t, \"") + (colors ? "color" : "alpha") +
                         "\": ...}");
                float t = readFloat(k["time"]);
                if (t < 0 || t > 1) fail("key time must be in 0..1, got " + k["time"].dump());
                if (t < last) fail("keys must be in time order");
                last = t;
                if (colors)
                    g.colorKeys.push_back({readColor(k["color"]), t});
                else
                    g.alphaKeys.push_back({readFloat(k["alpha"]), t});
            }
        } else {
            fail("unknown gradient field \"" + it.key() + "\"");
        }
    }
    loc_ = base;
}

// A missing key leaves that part of the transform alone, which is how a template instance keeps
// the template's own position, rotation or scale unless this file overrides it. loc_ must be at
// the object on entry, as the paths in errors are built from it.
void Loader::applyTransform(GameObject& o, const json& j) {
    std::string base = loc_;
    Transform& t = o.transform();
    if (j.contains("position")) {
        loc_ = base + "/position";
        auto a = readFloats(j["position"], 3, 3);
        t.setLocalPosition({a[0], a[1], a[2]});
    }
    if (j.contains("rotation")) {
        loc_ = base + "/rotation";
        auto a = readFloats(j["rotation"], 3, 4);
        if (a.size() == 3)
            t.setLocalEulerAngles({a[0], a[1], a[2]});
        else
            t.setLocalRotation(Quat{a[0], a[1], a[2], a[3]});
    }
    if (j.contains("scale")) {
        loc_ = base + "/scale";
        auto a = readFloats(j["scale"], 3, 3);
        t.setLocalScale({a[0], a[1], a[2]});
    }
    loc_ = base;
}

// Creates one object with its components and then its children, depth first. References and bound
// calls are just recorded on the way, so resolve() has to follow. `loc` is the JSON pointer of
// `j`, "" for the root of a template. On a throw the objects made so far stay in `created` for the
// caller to discard.
GameObject& Loader::buildObject(const json& j, Transform* parent, const std::string& loc) {
    loc_ = loc;
    if (!j.is_object()) fail("expected an object, got " + jsonKindOf(j));
    static const char* known[] = {"id",       "name",  "tag",        "layer",    "active",   "position",
                                  "rotation", "scale", "components", "children", "template", nullptr};
    // All keys are checked before anything is created, so a misspelt one fails before its object
    // exists.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char** k = known; *k; ++k) ok |= it.key() == *k;
        if (!ok) {
            loc_ = loc + "/" + it.key();
            fail("unknown object field \"" + it.key() + "\"");
        }
    }
    GameObject* op = nullptr;
    if (j.contains("template")) {
        // A nested template instance: its own ids, then this file's overrides.
        loc_ = loc + "/template";
        if (!j["template"].is_string()) fail("expected a template path, got " + jsonKindOf(j["template"]));
        std::string rel =
            checkContentPath(w_, j["template"].get<std::string>(), "content/" + file_ + ": " + loc_);
        // Asked before loadTemplate, which caches a template before building it and would hand
        // back the unfinished entry. If a.json has a child with template a.json, the trial build
        // in loadTemplate has "a.json" in this list when it reaches the child, and the child fails
        // instead of building itself without end.
        auto& open = w_.impl().openTemplates;
        if (std::find(open.begin(), open.end(), rel) != open.end())
            fail("template " + rel + " includes itself");
        Prefab p;
        try {
            p = w_.loadTemplate(rel);
        } catch (const LoadError& e) {
            fail(std::string("template is not usable: ") + e.what());
        }
        // A separate Loader, so two instances of one template in this file can use the same ids.
        // It resolves its own references before this file's name, tag, transform and other
        // overrides are applied below.
        Loader inner(w_, p.data->path);
        OpenTemplate guard(open, rel);
        try {
            op = &inner.buildObject(p.data->doc, parent, "");
            inner.resolve();
        } catch (...) {
            // Handed over on failure too: the inner Loader goes away with this block, and its
            // half-built objects would otherwise be missing from the list that is discarded.
            created.insert(created.end(), inner.created.begin(), inner.created.end());
            throw;
        }
        created.insert(created.end(), inner.created.begin(), inner.created.end());
        // Names inside the instance stay reachable as "#id/Child/Path".
        loc_ = loc;
    } else {
        op = &w_.createObject("GameObject", parent);
        created.push_back(op);
    }
    GameObject& o = *op;
    loc_ = loc;
    if (j.contains("name")) {
        loc_ = loc + "/name";
        if (!j["name"].is_string()) fail("expected a string, got " + jsonKindOf(j["name"]));
        o.name = j["name"].get<std::string>();
    }
    if (j.contains("tag")) {
        loc_ = loc + "/tag";
        if (!j["tag"].is_string()) fail("expected a string, got " + jsonKindOf(j["tag"]));
        o.tag = j["tag"].get<std::string>();
    }
    if (j.contains("layer")) {
        loc_ = loc + "/layer";
        int l = readInt(j["layer"]);
        if (l < 0 || l > 31) fail("layer must be 0..31, got " + std::to_string(l));
        o.layer = l;
    }
    loc_ = loc;
    applyTransform(o, j);
    if (j.contains("id")) {
        loc_ = loc + "/id";
        if (!j["id"].is_string() || j["id"].get<std::string>().empty())
            fail("expected a non-empty id string");
        std::string id = j["id"].get<std::string>();
        // lookupRef splits a reference at its first '/', so an id with one in it could not be
        // found.
        if (id.find('/') != std::string::npos) fail("an id cannot contain '/'");
        if (ids_.count(id)) fail("id \"" + id + "\" is used twice in this file");
        // For a template instance this is the id in the outer file. The id the template gave its
        // root stays in the inner Loader's map, and setLocalId replaces it on the object.
        ids_[id] = &o;
        o.setLocalId(id);
    }
    if (j.contains("active")) {
        loc_ = loc + "/active";
        if (!j["active"].is_boolean()) fail("expected true or false, got " + jsonKindOf(j["active"]));
        o.setActive(j["active"].get<bool>());
    }
    // In a template instance these come on top of what the template built: addComponents adds a
    // component for each entry and does not look for one of the same type to change.
    if (j.contains("components")) addComponents(o, j["components"], loc + "/components");
    if (j.contains("children")) {
        loc_ = loc + "/children";
        if (!j["children"].is_array()) fail("expected a list of objects, got " + jsonKindOf(j["children"]));
        for (size_t i = 0; i < j["children"].size(); ++i)
            buildObject(j["children"][i], &o.transform(), loc + "/children/" + std::to_string(i));
    }
    loc_ = loc;
    return o;
}

void Loader::addComponents(GameObject& o, const json& arr, const std::string& loc) {
    loc_ = loc;
    if (!arr.is_array()) fail("expected a list of components, got " + jsonKindOf(arr));
    for (size_t i = 0; i < arr.size(); ++i) {
        const json& c = arr[i];
        loc_ = loc + "/" + std::to_string(i);
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            fail("expected a component {\"type\": \"Name\", ...}");
        std::string type = c["type"].get<std::string>();
        const TypeDesc* d = World::findType(type);
        if (!d) {
            loc_ += "/type";
            fail("unknown component type \"" + type + "\"");
        }
        Component& comp = o.addComponent(type);
        std::string base = loc_;
        if (c.contains("id")) {
            loc_ = base + "/id";
            if (!c["id"].is_string() || c["id"].get<std::string>().empty())
                fail("expected a non-empty id string");
            std::string id = c["id"].get<std::string>();
            if (ids_.count(id)) fail("id \"" + id + "\" is used twice in this file");
            ids_[id] = &comp;
        }
        if (c.contains("enabled")) {
            loc_ = base + "/enabled";
            if (!c["enabled"].is_boolean()) fail("expected true or false, got " + jsonKindOf(c["enabled"]));
            comp.setEnabled(c["enabled"].get<bool>());
        }
        loc_ = base;
        static const char* skip[] = {"type", "id", "enabled", nullptr};
        readFields(*d, d->self(&comp), c, skip);
    }
}

// Leaves loc_ at `loc`, so resolve() saves and restores its own. For "door/Hinge/Pin" the slash is
// at 4, the id is "door" and "Hinge/Pin" is looked up below that object. Without a slash, substr
// with npos takes the whole text as the id.
Object* Loader::lookupRef(const std::string& target, const std::string& loc) {
    loc_ = loc;
    size_t slash = target.find('/');
    std::string id = target.substr(0, slash);
    auto it = ids_.find(id);
    if (it == ids_.end())
        fail("reference \"#" + target + "\": no object or component with id \"" + id + "\" in this file");
    Object* o = it->second;
    if (slash != std::string::npos) {
        // Components share the id map, so the id may name one, and a component has no children for
        // a path to follow.
        auto* go = dynamic_cast<GameObject*>(o);
        if (!go) fail("reference \"#" + target + "\": a path can only follow an object id");
        Transform* t = go->transform().find(std::string_view(target).substr(slash + 1));
        if (!t)
            fail("reference \"#" + target + "\": no child \"" + target.substr(slash + 1) + "\" under \"" +
                 id + "\"");
        o = &t->gameObject();
    }
    return o;
}

// Runs after the whole tree is built, when ids_ is complete, so a reference may point forward in
// the file. It reads the JSON of the bound calls again and writes into the fields recorded by
// visitRef and visitCallbacks. It must run once, as the calls are appended.
void Loader::resolve() {
    for (auto& f : refs_) {
        Object* o = lookupRef(f.target, f.loc);
        Object* conv = f.traits->convert(o);
        if (!conv)
            fail("reference \"#" + f.target + "\" is not a " + demangle(*f.traits->type) +
                 " and carries none");
        f.ref->set(conv);
    }
    for (auto& c : calls_) {
        const json& arr = *c.source;
        for (size_t i = 0; i < arr.size(); ++i) {
            const json& s = arr[i];
            loc_ = c.loc + "/" + std::to_string(i);
            if (!s.is_object() || !s.contains("method") || !s["method"].is_string())
                fail(
                    "expected a bound call {\"target\": \"#id\" or \"type\": \"Name\", \"method\": "
                    "\"Name\"}");
            for (auto it = s.begin(); it != s.end(); ++it)
                if (it.key() != "target" && it.key() != "type" && it.key() != "method" && it.key() != "arg")
                    fail("unknown bound-call field \"" + it.key() + "\"");
            std::string method = s["method"].get<std::string>();
            CallbackList::Call call;
            const MethodDesc* m = nullptr;
            // The two are equal when both keys are there or neither is, so one test refuses both
            // mistakes.
            if (s.contains("type") == s.contains("target"))
                fail("a bound call names either \"target\" or \"type\"");
            if (s.contains("type")) {
                if (!s["type"].is_string()) fail("expected a component type name");
                const TypeDesc* d = World::findType(s["type"].get<std::string>());
                if (!d) fail("unknown component type \"" + s["type"].get<std::string>() + "\"");
                // A call by type stores no target object, so it needs a type that is marked as
                // having a published instance.
                if (!d->published) fail(d->name + " has no single published instance to call");
                m = d->method(method);
                if (!m) fail(d->name + " has no operation \"" + method + "\"");
                call.targetType = d;
                call.published = true;
            } else {
                if (!s["target"].is_string() || s["target"].get<std::string>().rfind('#', 0) != 0)
                    fail("expected a target reference \"#id\"");
                std::string tgt = s["target"].get<std::string>().substr(1);
                std::string here = loc_;
                Object* o = lookupRef(tgt, here + "/target");
                loc_ = here;
                if (auto* go = dynamic_cast<GameObject*>(o)) {
                    // SetActive belongs to the object itself, not to a component type, so it has
                    // no MethodDesc: m stays null and the setActive flag is what marks the call.
                    if (method == "SetActive") {
                        call.setActive = true;
                        call.target.set(go);
                    } else {
                        // The first component in order whose type has the operation is taken, so
                        // with two candidates the file must name the second one's own id to reach
                        // it. m is assigned inside the test and is still null after the loop if
                        // none fits.
                        for (auto& comp : go->components())
                            if (comp->type() && (m = comp->type()->method(method))) {
                                call.targetType = comp->type();
                                call.target.set(comp.get());
                                break;
                            }
                        if (!m) fail("no component of \"" + tgt + "\" has an operation \"" + method + "\"");
                    }
                } else {
                    // ids_ holds game objects and components and nothing else, so what is not a
                    // GameObject can be cast without a check.
                    auto* comp = static_cast<Component*>(o);
                    if (!comp->type() || !(m = comp->type()->method(method)))
                        fail(comp->typeName() + " has no operation \"" + method + "\"");
                    call.targetType = comp->type();
                    call.target.set(comp);
                }
            }
            call.method = m;
            Arg::Kind want = call.setActive ? Arg::Kind::Bool : m->arg;
            // A key with null as its value counts as present, so "arg": null is refused for an
            // operation that takes no argument.
            bool has = s.contains("arg");
            const json* a = has ? &s["arg"] : nullptr;
            std::string here = loc_;
            loc_ = here + "/arg";
            switch (want) {
                case Arg::Kind::None:
                    if (has) fail("operation \"" + method + "\" takes no argument");
                    break;
                case Arg::Kind::Bool:
                    if (!has || !a->is_boolean()) fail("operation \"" + method + "\" takes true or false");
                    call.arg = Arg(a->get<bool>());
                    break;
                case Arg::Kind::Int:
                    if (!has) fail("operation \"" + method + "\" takes a whole number");
                    call.arg = Arg(readInt(*a));
                    break;
                case Arg::Kind::Float:
                    if (!has) fail("operation \"" + method + "\" takes a number");
                    call.arg = Arg(readFloat(*a));
                    break;
                case Arg::Kind::String:
                    if (!has || !a->is_string()) fail("operation \"" + method + "\" takes a string");
                    call.arg = Arg(a->get<std::string>());
                    break;
            }
            loc_ = here;
            c.list->calls.push_back(std::move(call));
        }
    }
}

// ---------------------------------------------------------------------------------------------

namespace {
json readJsonFile(const World& w, const std::string& rel) {
    std::string full = w.contentPath(rel);
    std::ifstream in(full, std::ios::binary);
    if (!in) throw LoadError("content/" + rel + ": cannot be read");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    // out_of_range is derived from json::exception and must be caught first to get its position
    // added.
    try {
        return json::parse(text);
    } catch (const json::out_of_range& e) {
        // A number too large for a double: the message quotes the literal but says not where it is.
        std::string what = e.what(), where;
        const size_t q = what.find('\''), q2 = what.rfind('\'');
        if (q != std::string::npos && q2 > q)
            if (size_t at = text.find(what.substr(q + 1, q2 - q - 1)); at != std::string::npos) {
                // With the last newline before the literal at offset 20 and the literal at 25, the
                // column is 5, counted from 1. With no newline before it the column is at + 1.
                const size_t nl = text.rfind('\n', at);
                where = "line " + std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n')) +
                        ", column " + std::to_string(nl == std::string::npos ? at + 1 : at - nl) + ": ";
            }
        throw LoadError("content/" + rel + ": not valid JSON: " + where + what);
    } catch (const json::exception& e) {
        throw LoadError("content/" + rel + ": not valid JSON: " + e.what());
    }
}
}  // namespace

// Both loops go by index and read the size again each time, because a callback may add components
// to an object. The active flag is read again before each component, and pendingDestroy_ on
// reaching each object, since an earlier callback may have deactivated or destroyed what comes
// next.
void World::awakeTree(const std::vector<GameObject*>& created) {
    for (size_t i = 0; i < created.size(); ++i) {
        GameObject* o = created[i];
        if (o->pendingDestroy_ || !o->activeInHierarchy_) continue;
        for (size_t k = 0; k < o->components_.size(); ++k) {
            if (!o->activeInHierarchy_) break;
            awakeAndEnable(*o->components_[k]);
        }
    }
}

void World::discardTree(GameObject& root) {
    destroyNow(root);
}

std::vector<GameObject*> World::loadScene(std::string_view path) {
    std::string rel = checkContentPath(*this, path, "scene");
    json doc = readJsonFile(*this, rel);
    Loader L(*this, rel);
    std::vector<GameObject*> roots;
    // A count and not a flag, because builds nest: a template loaded while a scene is being built
    // raises it again. Both the normal and the failing way out have to lower it once, before
    // anything is discarded or woken.
    ++impl_->building;
    try {
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
            L.fail("a scene is {\"objects\": [...]}");
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects") {
                L.fail("unknown scene field \"" + it.key() + "\"");
            }
        for (size_t i = 0; i < doc["objects"].size(); ++i)
            roots.push_back(&L.buildObject(doc["objects"][i], nullptr, "/objects/" + std::to_string(i)));
        // After all roots are built, so objects under different roots may refer to each other.
        L.resolve();
    } catch (...) {
        --impl_->building;
        Loader::discard(*this, L.created);
        throw;
    }
    --impl_->building;
    awakeTree(L.created);
    return roots;
}

Prefab World::loadTemplate(std::string_view path) {
    std::string rel = checkContentPath(*this, path, "template");
    auto& cache = impl_->templates;
    if (auto it = cache.find(rel); it != cache.end()) return {rel, it->second};
    auto data = std::make_shared<detail::TemplateData>();
    data->path = rel;
    data->doc = readJsonFile(*this, rel);
    if (data->doc.is_object() && data->doc.contains("name") && data->doc["name"].is_string())
        data->rootName = data->doc["name"].get<std::string>();
    cache[rel] = data;
    // Build it once without callbacks so every error shows at load time, not at instantiation.
    Loader L(*this, rel);
    OpenTemplate guard(impl_->openTemplates, rel);
    ++impl_->building;
    GameObject* root = nullptr;
    try {
        root = &L.buildObject(data->doc, nullptr, "");
        L.resolve();
    } catch (...) {
        --impl_->building;
        // Taken out again, so the next request reads the file anew instead of getting a template
        // known to be bad.
        cache.erase(rel);
        Loader::discard(*this, L.created);
        throw;
    }
    --impl_->building;
    // The trial objects all hang below the root, so this removes them. The parsed document is what
    // is kept.
    discardTree(*root);
    return {rel, data};
}

GameObject& World::instantiate(const Prefab& p, Transform* parent) {
    return instantiateAt(p, parent, nullptr, nullptr);
}

GameObject& World::instantiate(const Prefab& p, Vec3 position, Quat rotation, Transform* parent) {
    return instantiateAt(p, parent, &position, &rotation);
}

// `position` and `rotation` are given both or neither, as the rotation is read whenever the
// position is not null. Null leaves the pose from the template, relative to `parent`. A new Loader
// for each call gives each instance its own ids.
GameObject& World::instantiateAt(const Prefab& p, Transform* parent, const Vec3* position,
                                 const Quat* rotation) {
    if (!p) throw MissingReference("instantiate: missing template");
    Loader L(*this, p.data->path);
    OpenTemplate guard(impl_->openTemplates, p.data->path);
    ++impl_->building;
    GameObject* root = nullptr;
    try {
        root = &L.buildObject(p.data->doc, parent, "");
        L.resolve();
        // Placed before any callback runs, so creation sees the final pose.
        if (position) root->transform().setPositionAndRotation(*position, *rotation);
    } catch (...) {
        --impl_->building;
        Loader::discard(*this, L.created);
        throw;
    }
    --impl_->building;
    // Told once the instance is whole but before awakeTree runs its callbacks, so the hook sees it
    // before they can change it.
    if (impl_->hooks) impl_->hooks->instantiate(impl_->hooks->ctx, p, *root);
    awakeTree(L.created);
    return *root;
}

// ---------------------------------------------------------------------------------------------
// Dump

namespace {
// Ids for one dump: a file id where it is unique in the dump, else a fresh one (two copies of a template
// share ids).
class DumpIds {
public:
    // Counts the file ids over all objects to be dumped, keeps those used once, then makes ids for
    // the rest. Two copies with id "door" give uses["door"] = 2, so neither keeps it; one in slot
    // 7 becomes "o7", or "o7_2" if "o7" is taken already.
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

// The writing side of the field visitors. A visit leaves its result in `out`, which the next visit
// overwrites, so visitList and fields() take the value away after each step and keep their own
// partial result in a local. The DumpIds is held by reference and must outlive the Dumper.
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
        // A dump gives ids to objects and not to components, so a reference to a component is
        // written as the id of the object that carries it.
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
            // A call by type has no target object to name. One whose target is unset or gone is
            // written with null. For the method name, setActive is tested before `method` is read,
            // because such a call has none.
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
        // Without a registered type there is no field table to write from and no name to load it
        // by.
        if (!t) continue;
        json cj = d.fields(*t, t->self(c.get()));
        // Set after the fields, so these two keep their meaning even if a field has the same name.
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
    // One DumpIds for all roots, so ids are unique over the whole scene and a reference from one
    // root to another gets the id that object is written with.
    DumpIds ids(roots);
    json arr = json::array();
    for (const GameObject* o : roots) arr.push_back(dumpObject(*o, ids));
    return json{{"objects", arr}}.dump(2);
}

}  // namespace sf
