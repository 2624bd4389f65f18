// Registered component types, and reading a field of one by its data name.
#include "platform/engine.h"

namespace sf {

namespace {
// A function-local static is built on first use, so a registration made during another file's
// static initialisation still finds a live list.
std::vector<TypeDesc*>& typeList() {
    static std::vector<TypeDesc*> t;
    return t;
}
}  // namespace

// The list keeps bare pointers, so a descriptor must outlive every lookup. Registering a name
// again swaps the pointer in place: the position stays, names remain unique, and pointers handed
// out earlier still refer to the old descriptor.
void World::registerType(TypeDesc* d) {
    auto& t = typeList();
    for (auto*& e : t)
        if (e->name == d->name) {
            e = d;
            return;
        }
    t.push_back(d);
}

const TypeDesc* World::findType(std::string_view name) {
    for (auto* d : typeList())
        if (d->name == name) return d;
    return nullptr;
}

// Matches the exact class only; a class derived from a registered one is not found through its
// base.
const TypeDesc* World::findType(const std::type_info& ti) {
    for (auto* d : typeList())
        if (*d->type == ti) return d;
    return nullptr;
}

std::vector<const TypeDesc*> World::types() {
    return {typeList().begin(), typeList().end()};
}

const FieldDesc* RecordDesc::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodDesc* TypeDesc::method(std::string_view n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

namespace {
// The using declaration keeps the inherited visit overloads visible, which the three overrides
// here would otherwise hide.
class ScalarReader final : public FieldSkipper {
public:
    using FieldSkipper::visit;
    FieldValue v;
    void visit(bool& x) override { v.found = true, v.b = x; }
    void visit(int32_t& x) override { v.found = true, v.i = x; }
    void visit(float& x) override { v.found = true, v.f = x; }
    void visitEnum(int32_t& x) override { v.found = true, v.i = x; }
};
}  // namespace

FieldValue readField(Component& c, std::string_view field) {
    const TypeDesc* d = c.type();
    const FieldDesc* f = d ? d->field(field) : nullptr;
    if (!f) return {};
    ScalarReader r;
    f->visit(d->self(&c), r, *f);
    return r.v;
}

}  // namespace sf
