/*
 * Describes the registered component types as JSON by making one default instance of each and
 * running a field visitor over it. Each visit leaves its result in the visitor's out, and fields()
 * merges that into the field's entry before the next visit replaces it. Lists and records visit
 * their parts through the same object, so they copy what they need from out first and write their
 * own result last.
 */
#include "describe.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine.h"
#include "platform/float_text.h"

namespace sf {

namespace {

using nlohmann::json;

// The shortest text that reads back as the same float, so 0.1f shows as 0.1.
json number(float v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf";  // JSON has no such numbers
    char buf[32];
    char* end = floatToChars(buf, buf + sizeof buf, v);
    // Parsing the short text gives the double nearest to 0.1; storing the float directly would
    // widen it and print 0.10000000149011612.
    return json::parse(std::string(buf, end));
}

// Prefers the registered name; otherwise the demangled one without a leading "sf::", which is the
// 4 characters cut off.
std::string typeName(const std::type_info& t) {
    if (const TypeDesc* d = World::findType(t)) return d->name;
    std::string n = demangle(t);
    return n.rfind("sf::", 0) == 0 ? n.substr(4) : n;
}

const char* argKind(Arg::Kind k) {
    switch (k) {
        case Arg::Kind::None:
            return "none";
        case Arg::Kind::Int:
            return "int";
        case Arg::Kind::Float:
            return "float";
        case Arg::Kind::Bool:
            return "bool";
        case Arg::Kind::String:
            return "string";
    }
    return "none";
}

// Visits one field of a default-made instance: its kind and default value (plus what it refers to,
// the element of a list, the fields of a record).
class Describer final : public FieldVisitor {
public:
    json out;  // {"kind": ..., "default": ...}

    void visit(bool& v) override { set("bool", v); }
    void visit(int32_t& v) override { set("int", v); }
    void visit(float& v) override { set("float", number(v)); }
    void visit(std::string& v) override { set("string", v); }
    void visit(Vec2& v) override { set("vec2", {number(v.x), number(v.y)}); }
    void visit(Vec3& v) override { set("vec3", {number(v.x), number(v.y), number(v.z)}); }
    void visit(Quat& v) override {
        const Vec3 e = v.eulerAngles();
        set("rotation", {number(e.x), number(e.y), number(e.z)});
    }
    void visit(Color& c) override { set("color", {number(c.r), number(c.g), number(c.b), number(c.a)}); }
    void visit(Gradient& g) override {
        json cs = json::array(), as = json::array();
        for (auto& k : g.colorKeys)
            cs.push_back({{"time", number(k.time)},
                          {"color", {number(k.color.r), number(k.color.g), number(k.color.b)}}});
        for (auto& k : g.alphaKeys) as.push_back({{"time", number(k.time)}, {"alpha", number(k.alpha)}});
        set("gradient", {{"mode", static_cast<int>(g.mode)}, {"colors", cs}, {"alphas", as}});
    }
    void visitEnum(int32_t& v) override { set("enum", v); }
    void visitRef(RefBase&, const RefTraits& t) override {
        set("reference", nullptr);
        // Has to follow set, which replaces the whole of out.
        out["type"] = typeName(*t.type);
    }
    void visitPrefab(Prefab& p) override { set("template", p ? json(p.path) : json(nullptr)); }
    void visitAsset(AssetBase& a, const std::type_info& t) override {
        set("asset", a ? json(a.path) : json(nullptr));
        out["type"] = typeName(t);
    }
    void visitCallbacks(CallbackList&) override { set("calls", json::array()); }
    // A list starting as 3, 5 gives the element kind int and the default [3, 5]. The element's own
    // default is dropped, since the values already stand in the list's default.
    void visitList(ListAccess& l) override {
        json values = json::array();
        for (size_t i = 0; i < l.size(); ++i) {
            l.visitElement(i, *this);
            values.push_back(out["default"]);
        }
        // What one element is: from a fresh one when the list starts empty.
        const size_t n = l.size();
        // An empty list has no element to look at, so it is grown by one for the visit and emptied
        // again afterwards. n keeps the original size for that second test.
        if (n == 0) l.resize(1);
        l.visitElement(0, *this);
        json element = out;
        element.erase("default");
        if (n == 0) l.resize(0);
        out = {{"kind", "list"}, {"element", element}, {"default", values}};
    }
    // Builds the record's default as an object from field name to value while fields() describes
    // each field. out is assigned only after that call, because visiting the fields overwrites it.
    void visitRecord(const RecordDesc& d, void* rec) override {
        json values = json::object();
        json fs = fields(d, rec, &values);
        out = {{"kind", "record"}, {"type", d.name}, {"fields", fs}, {"default", values}};
    }

    // The fields of a record or component, in registration order; their defaults also into `values`.
    json fields(const RecordDesc& d, void* owner, json* values = nullptr) {
        json arr = json::array();
        for (const FieldDesc& f : d.fields) {
            f.visit(owner, *this, f);
            json j = {{"name", f.name}};
            j.update(out);
            if (!f.enumNames.empty()) {
                json names = json::object();
                for (const EnumName& e : f.enumNames) names[std::to_string(e.value)] = e.name;
                j["names"] = names;
            }
            // Reads from out and not from j, so a nested record's values still reach the enclosing
            // default although its entry in j loses them on the next line.
            if (values) (*values)[f.name] = out["default"];
            if (j["kind"] == "record") j.erase("default");  // the record's own fields say it
            arr.push_back(j);
        }
        return arr;
    }

private:
    void set(const char* kind, json v) { out = {{"kind", kind}, {"default", std::move(v)}}; }
};

}  // namespace

std::string describeComponents() {
    // A copy, so sorting by name leaves the registry's order alone and the output does not depend
    // on registration order.
    std::vector<const TypeDesc*> types = World::types();
    std::sort(types.begin(), types.end(),
              [](const TypeDesc* a, const TypeDesc* b) { return a->name < b->name; });
    json comps = json::array();
    for (const TypeDesc* t : types) {
        json c = {{"name", t->name}};
        if (t->create) {
            std::unique_ptr<Component> inst(t->create());
            Describer d;
            // A component passes through the same loop as a record, but without values: each
            // field's default stays in its own entry.
            c["fields"] = d.fields(*t, t->self(inst.get()));
        } else {
            // A type with no create function cannot be instantiated, so it is listed with no
            // fields but keeps its operations.
            c["fields"] = json::array();
        }
        json ops = json::array();
        for (const MethodDesc& m : t->methods)
            ops.push_back({{"name", m.name}, {"argument", argKind(m.arg)}});
        c["operations"] = ops;
        c["published"] = t->published != nullptr;  // bound calls may name the type instead of an object
        comps.push_back(c);
    }
    // This json type keeps object keys sorted, so "default" prints before "kind" whatever the
    // insertion order; arrays keep theirs. dump throws if a string is not valid UTF-8.
    return json{{"components", comps}}.dump(2) + "\n";
}

}  // namespace sf
