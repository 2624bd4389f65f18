/*
 * Turns registered fields into JSON through the visitor interface: a visit leaves its result in
 * `out`, and the caller must take it before the next visit overwrites it. `fields` walks a
 * record's field descriptions and gathers the results under their names, while lists and nested
 * records call back into the same visitor. Object references go through the callback given to the
 * constructor, so a scene dump and an edit save can apply different id rules to the same code.
 */
#pragma once
// Field values back to scene JSON, as the loader reads them.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine.h"

namespace sf {

class Dumper final : public FieldVisitor {
public:
    using json = nlohmann::json;
    // `idOf` names a referenced object as the file that holds it would ("#" + the result).
    explicit Dumper(std::function<std::string(const GameObject&)> idOf) : idOf_(std::move(idOf)) {}
    json out;
    // Set by a visit and not reset here, so it describes one field only if the Dumper is new for
    // that field, as in saveEdits.
    bool sawQuat = false;  // a rotation was written as Euler angles
    std::string idOf(const GameObject& o) const { return idOf_(o); }
    void visit(bool& v) override { out = v; }
    void visit(int32_t& v) override { out = v; }
    void visit(float& v) override { out = v; }
    void visit(std::string& v) override { out = v; }
    void visit(Vec2& v) override { out = {v.x, v.y}; }
    void visit(Vec3& v) override { out = {v.x, v.y, v.z}; }
    void visit(Quat& v) override {
        sawQuat = true;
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
    // A component is written as the id of its GameObject, so the text alone does not tell which
    // component was meant. The cast relies on a non-GameObject target being a Component.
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
    // Each element visit overwrites `out`, so the array is built in a local and assigned last;
    // nested lists work for the same reason.
    void visitList(ListAccess& l) override {
        json arr = json::array();
        for (size_t i = 0; i < l.size(); ++i) {
            l.visitElement(i, *this);
            arr.push_back(out);
        }
        out = arr;
    }
    void visitRecord(const RecordDesc& d, void* rec) override { out = fields(d, rec); }
    // `owner` must be the pointer the field descriptions expect, which for a component is
    // `t->self(...)`. The object is returned, not left in `out`; a record without fields gives {}.
    json fields(const RecordDesc& d, void* owner) {
        json j = json::object();
        for (auto& f : d.fields) {
            f.visit(owner, *this, f);
            j[f.name] = out;
        }
        return j;
    }

private:
    std::function<std::string(const GameObject&)> idOf_;
};

}  // namespace sf
