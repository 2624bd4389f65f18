// The loader's second pass: references and bound calls, once every object of the file exists.
#include "data/loader.h"

namespace sf {

using json = nlohmann::json;
using Step = JsonReader::Step;

// For "door/Hinge/Pin" the id is "door" and "Hinge/Pin" is searched below that object. Without a
// slash, substr takes the whole text as the id, and the result may be a component as well as an
// object.
Object* Loader::lookupRef(const std::string& target) {
    size_t slash = target.find('/');
    std::string id = target.substr(0, slash);
    auto it = ids_.find(id);
    if (it == ids_.end())
        fail("reference \"#" + target + "\": no object or component with id \"" + id + "\" in this file");
    Object* o = it->second;
    if (slash != std::string::npos) {
        // A component has no children to search, so a path after a component's id is refused.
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

// The pending entries point into the built components and into the parsed JSON, so both must still
// be alive here. Calls are appended and the pending lists are not cleared, so a second run would
// bind every call twice.
void Loader::resolve() {
    for (auto& f : refs_) {
        JsonReader::Visit at(r_, f.loc);
        // The target need not be of the wanted type itself: the conversion may find a match the
        // target carries, and null means there is none.
        Object* conv = f.traits->convert(lookupRef(f.target));
        if (!conv)
            fail("reference \"#" + f.target + "\" is not a " + demangle(*f.traits->type) +
                 " and carries none");
        f.ref->set(conv);
    }
    for (auto& c : calls_) {
        JsonReader::Visit at(r_, c.loc);
        for (size_t i = 0; i < c.source->size(); ++i) {
            Step s(r_, i);
            resolveCall(*c.list, (*c.source)[i]);
        }
    }
}

void Loader::resolveCall(CallbackList& list, const json& s) {
    if (!s.is_object() || !s.contains("method") || !s["method"].is_string())
        fail("expected a bound call {\"target\": \"#id\" or \"type\": \"Name\", \"method\": \"Name\"}");
    r_.onlyKeys(s, {"target", "type", "method", "arg"});
    const std::string& method = s["method"].get_ref<const std::string&>();
    // Equal answers mean both keys are present or neither is, and both cases are refused.
    if (s.contains("type") == s.contains("target")) fail("a bound call names either \"target\" or \"type\"");
    CallbackList::Call call;
    // The target comes first because it decides which argument is expected. The call joins the
    // list after both parts succeed, so a failure adds no half-filled entry.
    readCallTarget(s, method, call);
    readCallArg(s, method, call);
    list.calls.push_back(std::move(call));
}

// The receiver: the single published instance of a type, or a component (or SetActive of an object)
// of this file.
void Loader::readCallTarget(const json& s, const std::string& method, CallbackList::Call& call) {
    const MethodDesc* m = nullptr;
    if (s.contains("type")) {
        if (!s["type"].is_string()) fail("expected a component type name");
        const TypeDesc* d = World::findType(s["type"].get<std::string>());
        if (!d) fail("unknown component type \"" + s["type"].get<std::string>() + "\"");
        if (!d->published) fail(d->name + " has no single published instance to call");
        m = d->method(method);
        if (!m) fail(d->name + " has no operation \"" + method + "\"");
        call.targetType = d;
        call.published = true;
        call.method = m;
        // No target object is stored on this path; the type and the `published` flag stand in for
        // it.
        return;
    }
    // rfind with position 0 tests for a leading '#'. "#door/Hinge" then goes to lookupRef as
    // "door/Hinge".
    if (!s["target"].is_string() || s["target"].get<std::string>().rfind('#', 0) != 0)
        fail("expected a target reference \"#id\"");
    std::string tgt = s["target"].get<std::string>().substr(1);
    Object* o = nullptr;
    {
        Step at(r_, "target");
        o = lookupRef(tgt);
    }
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        // SetActive is handled before the components are searched, so a component method of that
        // name is not reached through an object's id. `call.method` stays null in this case.
        if (method == "SetActive") {
            call.setActive = true;
            call.target.set(go);
        } else {
            // The first component in the object's order that has the method wins. To reach a later
            // one, the reference must use that component's own id.
            for (auto& comp : go->components())
                if (comp->type() && (m = comp->type()->method(method))) {
                    call.targetType = comp->type();
                    call.target.set(comp.get());
                    break;
                }
            if (!m) fail("no component of \"" + tgt + "\" has an operation \"" + method + "\"");
        }
    } else {
        // Valid because the id map holds objects and components alone, and objects were handled
        // above.
        auto* comp = static_cast<Component*>(o);
        if (!comp->type() || !(m = comp->type()->method(method)))
            fail(comp->typeName() + " has no operation \"" + method + "\"");
        call.targetType = comp->type();
        call.target.set(comp);
    }
    call.method = m;
}

void Loader::readCallArg(const json& s, const std::string& method, CallbackList::Call& call) {
    // `setActive` must be tested first, since there is no method to read the kind from in that
    // case.
    Arg::Kind want = call.setActive ? Arg::Kind::Bool : call.method->arg;
    const json* a = JsonReader::optional(s, "arg");
    // Entered even when the key is missing, so an error about a missing argument still points at
    // "arg".
    Step at(r_, "arg");
    switch (want) {
        case Arg::Kind::None:
            if (a) fail("operation \"" + method + "\" takes no argument");
            break;
        case Arg::Kind::Bool:
            if (!a || !a->is_boolean()) fail("operation \"" + method + "\" takes true or false");
            call.arg = Arg(a->get<bool>());
            break;
        case Arg::Kind::Int:
            // Only absence is checked here; a value of the wrong kind is left to the reader's own
            // number checks.
            if (!a) fail("operation \"" + method + "\" takes a whole number");
            call.arg = Arg(r_.integer(*a));
            break;
        case Arg::Kind::Float:
            if (!a) fail("operation \"" + method + "\" takes a number");
            call.arg = Arg(r_.number(*a));
            break;
        case Arg::Kind::String:
            if (!a || !a->is_string()) fail("operation \"" + method + "\" takes a string");
            call.arg = Arg(a->get<std::string>());
            break;
    }
}

}  // namespace sf
