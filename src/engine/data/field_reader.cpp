// The loader's field reads: one JSON value into one registered field of a component or record.
#include "core/world_impl.h"
#include "data/assets.h"
#include "data/loader.h"

namespace sf {

using json = nlohmann::json;
using Step = JsonReader::Step;

// Three numbers are taken as Euler angles and four as the quaternion's own components, which are
// then normalised. With three, a[3] stays unset, so that branch must not read it.
void Loader::visit(Quat& v) {
    float a[4];
    size_t n = r_.numbers(*cur_, 3, 4, a);
    v = n == 3 ? Quat::euler(a[0], a[1], a[2]) : Quat{a[0], a[1], a[2], a[3]}.normalized();
}

void Loader::visitEnum(int32_t& v) {
    // integer() also takes a whole float such as 1.0. This stricter test refuses it for an
    // enumeration before integer() checks the 32-bit range. The number is not compared with the
    // enumeration's own values here.
    if (!cur_->is_number_integer()) fail("expected an enumeration number, got " + jsonKindOf(*cur_));
    v = r_.integer(*cur_);
}

void Loader::visitRef(RefBase& r, const RefTraits& t) {
    r.reset();
    if (cur_->is_null()) return;
    if (!cur_->is_string() || cur_->get<std::string>().rfind('#', 0) != 0)
        fail("expected a reference \"#id\" or null, got " + jsonKindOf(*cur_));
    // The target may stand later in the file, so the reference is stored with its location and
    // without its '#': "#door/Hinge" is kept as "door/Hinge". The entry holds the field's address,
    // so the field must not move until refs_ has been worked through.
    refs_.push_back({&r, &t, cur_->get<std::string>().substr(1), r_.location()});
}

// The second lookup is dereferenced untested: it relies on checkContentPath either throwing or
// leaving the text known. The result refers to the stored path and is not a copy of its own.
const std::string& Loader::dataPath(const std::string& text) {
    if (const std::string* known = knownContentPath(w_, text)) return *known;
    checkContentPath(w_, text, r_.where());
    return *knownContentPath(w_, text);
}

void Loader::visitPrefab(Prefab& p) {
    p = {};
    if (cur_->is_null()) return;
    if (!cur_->is_string()) fail("expected a template path, got " + jsonKindOf(*cur_));
    const std::string& rel = dataPath(cur_->get_ref<const std::string&>());
    // A template whose first build is under way is in the chain that led here: pooling or spawning it
    // from its own data would build copies of copies without end.
    auto& cache = WorldAccess::impl(w_).templates;
    if (auto it = cache.find(rel); it != cache.end() && it->second->checking)
        fail("template " + rel + " includes itself: " + cycleTo(rel));
    try {
        p = scene_ ? deferTemplate(w_, rel, r_.where()) : w_.loadTemplate(rel);
    } catch (const LoadError& e) {
        fail(std::string("template ") + rel + " is not usable: " + e.what());
    }
}

void Loader::visitAsset(AssetBase& a, const std::type_info& t) {
    a.ptr.reset();
    a.path.clear();
    if (cur_->is_null()) return;
    if (!cur_->is_string()) fail("expected an asset path, got " + jsonKindOf(*cur_));
    const std::string& rel = dataPath(cur_->get_ref<const std::string&>());
    try {
        a.ptr = loadAsset(w_, t, rel);
        a.path = rel;
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

void Loader::visitCallbacks(CallbackList& c) {
    c.calls.clear();
    if (cur_->is_null()) return;
    r_.array(*cur_, "a list of bound calls");
    // Keeps a pointer into the parsed document, not a copy, so the document must outlive calls_.
    calls_.push_back({&c, cur_, r_.location()});
}

void Loader::visitList(ListAccess& l) {
    const json& arr = r_.array(*cur_);
    // Sized once before the loop, because visitRef and visitCallbacks store addresses of fields
    // inside the elements, and a list growing between elements could move them.
    l.resize(arr.size());
    for (size_t i = 0; i < arr.size(); ++i) {
        Step s(r_, i);
        cur_ = &arr[i];
        l.visitElement(i, *this);
    }
    cur_ = &arr;
}

void Loader::visitRecord(const RecordDesc& d, void* rec) {
    if (!cur_->is_object())
        fail("expected an object with the fields of " + d.name + ", got " + jsonKindOf(*cur_));
    readFields(d, rec, *cur_, nullptr);
}

// Walks the keys present in the JSON, so a field the file leaves out keeps the value it had.
// `skip` is a null-ended list of keys the caller handles itself, or null for none. The step is
// taken before the field lookup so that an unknown key is reported at its own location.
void Loader::readFields(const RecordDesc& d, void* owner, const json& j, const char* const* skip) {
    const json* saved = cur_;
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool skipped = false;
        for (const char* const* s = skip; s && *s; ++s) skipped |= it.key() == *s;
        if (skipped) continue;
        Step s(r_, it.key());
        const FieldDesc* f = d.field(it.key());
        if (!f) fail("unknown field \"" + it.key() + "\" of " + d.name);
        cur_ = &it.value();
        f->visit(owner, *this, *f);
    }
    cur_ = saved;
}

void Loader::visit(Gradient& g) {
    const json& j = r_.object(*cur_, "a gradient {\"colors\": [...], \"alphas\": [...]}");
    r_.onlyKeys(j, {"mode", "colors", "alphas"});
    g = {};
    if (const json* m = JsonReader::optional(j, "mode")) {
        Step s(r_, "mode");
        int mode = r_.integer(*m);
        if (mode != 0 && mode != 1) fail("gradient mode is 0 (blend) or 1 (fixed), got " + m->dump());
        g.mode = static_cast<Gradient::Mode>(mode);
    }
    for (const char* list : {"colors", "alphas"}) {
        const json* keys = JsonReader::optional(j, list);
        if (!keys) continue;
        const bool colors = list[0] == 'c';
        const char* value = colors ? "color" : "alpha";
        Step s(r_, list);
        r_.array(*keys, "a list of keys");
        // Below the lowest allowed time, so the first key passes the order test. Equal times pass
        // as well: 0, 0.5, 0.5, 1 is accepted, and 0, 0.5, 0.4 fails at index 2.
        float last = -1;
        for (size_t i = 0; i < keys->size(); ++i) {
            const json& k = (*keys)[i];
            Step at(r_, i);
            if (!k.is_object() || !k.contains("time") || !k.contains(value) || k.size() != 2)
                fail(std::string("expected {\"time\": t, \"") + value + "\": ...}");
            float t = r_.number(k["time"]);
            if (t < 0 || t > 1) fail("key time must be in 0..1, got " + k["time"].dump());
            if (t < last) fail("keys must be in time order");
            last = t;
            if (colors)
                g.colorKeys.push_back({r_.colour(k["color"]), t});
            else
                g.alphaKeys.push_back({r_.number(k["alpha"]), t});
        }
    }
}

}  // namespace sf
