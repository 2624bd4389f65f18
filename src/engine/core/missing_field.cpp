// Naming the data field behind a missing reference: the reference that threw is looked up by address
// among the registered fields of the component whose callback failed, then of the published
// single instances that other components reach without checks.
#include "core/missing_field.h"

namespace sf {

namespace {

// Walks a record's fields, nested records and lists, keeping the dotted path of the field visited.
class RefFinder final : public FieldSkipper {
public:
    explicit RefFinder(const RefBase* target) : target_(target) {}
    bool found() const { return found_; }
    const std::string& path() const { return path_; }

    void walk(const RecordDesc& d, void* owner) {
        for (const FieldDesc& f : d.fields) {
            if (found_) return;
            const size_t n = path_.size();
            if (n) path_ += '.';
            path_ += f.name;
            f.visit(owner, *this, f);
            if (!found_) path_.resize(n);
        }
    }

    void visitRef(RefBase& r, const RefTraits&) override { found_ = found_ || &r == target_; }
    void visitRecord(const RecordDesc& d, void* record) override { walk(d, record); }
    void visitList(ListAccess& l) override {
        for (size_t i = 0; i < l.size() && !found_; ++i) {
            const size_t n = path_.size();
            path_ += '[';
            path_ += std::to_string(i);
            path_ += ']';
            l.visitElement(i, *this);
            if (!found_) path_.resize(n);
        }
    }

private:
    const RefBase* target_;
    bool found_ = false;
    std::string path_;
};

bool findIn(Component& c, const RefBase* ref, MissingField& out) {
    const TypeDesc* t = c.type();
    if (!t || !t->self) return false;
    RefFinder finder(ref);
    finder.walk(*t, t->self(&c));
    if (!finder.found()) return false;
    out.owner = &c;
    out.name = c.typeName() + "." + finder.path();
    return true;
}

}  // namespace

bool nameMissingField(Component* failing, const RefBase* ref, MissingField& out) {
    if (!ref) return false;
    if (failing && findIn(*failing, ref, out)) return true;
    for (const TypeDesc* t : World::types()) {
        if (!t->published) continue;
        Component* inst = dynamic_cast<Component*>(t->published->object());
        if (inst && inst != failing && findIn(*inst, ref, out)) return true;
    }
    return false;
}

}  // namespace sf
