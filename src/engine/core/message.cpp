// Operations called by name: single calls, published instances, bound callback lists.
#include "platform/engine.h"

namespace sf {

void invokeMethod(const MethodDesc& m, void* self, const Arg& a) {
    m.call(m, self, a);
}

// Null when the type is unknown, publishes no instance, or its instance is not a live component.
Component* publishedInstance(std::string_view type) {
    const TypeDesc* d = World::findType(type);
    if (!d || !d->published) return nullptr;
    return dynamic_cast<Component*>(d->published->object());
}

// Used in error texts, so absent parts become "?" instead of failing.
std::string CallbackList::Call::describe() const {
    std::string t = targetType ? targetType->name : (setActive ? "GameObject" : "?");
    return t + "." + (setActive ? std::string("SetActive") : (method ? method->name : std::string("?")));
}

// Calls run in list order. A missing target throws, so the calls before it have taken effect and
// those after it do not run.
void CallbackList::invoke() const {
    for (const Call& c : calls) {
        if (c.setActive) {
            auto* go = dynamic_cast<GameObject*>(c.target.object());
            if (!go) throw MissingReference("bound call " + c.describe() + ": its object is gone");
            go->setActive(c.arg.b);
            continue;
        }
        // A published call looks up its type's current instance at each invoke; other calls use
        // the reference stored with them.
        Object* o = c.published ? (c.targetType->published ? c.targetType->published->object() : nullptr)
                                : c.target.object();
        auto* comp = dynamic_cast<Component*>(o);
        if (!comp) throw MissingReference("bound call " + c.describe() + ": no target");
        invokeMethod(*c.method, c.targetType->self(comp), c.arg);
    }
}

}  // namespace sf
