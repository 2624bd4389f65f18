#pragma once
// Operations data may call by name: a component type registers them (see TypeInfo::method), buttons
// and bound callback lists raise them, GameObject::sendMessage broadcasts one to an object.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/object.h"

namespace sf {

class Component;
struct TypeDesc;

struct Arg {
    enum class Kind : uint8_t { None, Int, Float, Bool, String } kind = Kind::None;
    int32_t i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    Arg() = default;
    Arg(int32_t v) : kind(Kind::Int), i(v) {}
    Arg(float v) : kind(Kind::Float), f(v) {}
    Arg(bool v) : kind(Kind::Bool), b(v) {}
    Arg(std::string v) : kind(Kind::String), s(std::move(v)) {}
    Arg(const char* v) : kind(Kind::String), s(v) {}
};

struct MethodDesc {
    std::string name;
    Arg::Kind arg = Arg::Kind::None;
    void (*call)(const MethodDesc& self, void* target, const Arg&) = nullptr;
    alignas(16) unsigned char storage[16] = {};  // the member pointer, stored type-erased
};

namespace detail {
template <class D>
D argAs(const Arg& a) {
    if constexpr (std::is_same_v<D, std::string>)
        return a.s;
    else if constexpr (std::is_same_v<D, bool>)
        return a.kind == Arg::Kind::Bool ? a.b : (a.kind == Arg::Kind::Int ? a.i != 0 : a.f != 0);
    else if constexpr (std::is_floating_point_v<D>)
        return a.kind == Arg::Kind::Float
                   ? a.f
                   : (a.kind == Arg::Kind::Int ? static_cast<float>(a.i) : (a.b ? 1.0f : 0.0f));
    else if constexpr (std::is_enum_v<D>)
        return static_cast<D>(a.kind == Arg::Kind::Int ? a.i : static_cast<int32_t>(a.f));
    else
        return static_cast<D>(
            a.kind == Arg::Kind::Int ? a.i : (a.kind == Arg::Kind::Float ? static_cast<int32_t>(a.f) : a.b));
}
template <class F>
struct MethodArg;
template <class R, class C>
struct MethodArg<R (C::*)()> {
    static constexpr Arg::Kind kind = Arg::Kind::None;
    template <class T>
    static void call(T* t, R (C::*fn)(), const Arg&) {
        (t->*fn)();
    }
};
template <class R, class C>
struct MethodArg<R (C::*)() const> {
    static constexpr Arg::Kind kind = Arg::Kind::None;
    template <class T>
    static void call(T* t, R (C::*fn)() const, const Arg&) {
        (t->*fn)();
    }
};
template <class R, class C, class A>
struct MethodArg<R (C::*)(A)> {
    using D = std::decay_t<A>;
    static constexpr Arg::Kind kind = std::is_same_v<D, std::string> ? Arg::Kind::String
                                      : std::is_same_v<D, bool>      ? Arg::Kind::Bool
                                      : std::is_floating_point_v<D>  ? Arg::Kind::Float
                                                                     : Arg::Kind::Int;
    template <class T>
    static void call(T* t, R (C::*fn)(A), const Arg& a) {
        (t->*fn)(argAs<D>(a));
    }
};
}  // namespace detail

// Calls `m` (a descriptor of `type`) on `self` with `a`, converting the argument as needed.
void invokeMethod(const MethodDesc& m, void* self, const Arg& a);

// The single published instance of a registered type, or null (the desktop loop, the built-in player).
Component* publishedInstance(std::string_view type);

// A list of bound calls set in data (a button's click, a contact relay's event).
class CallbackList {
public:
    struct Call {
        RefBase target;                        // a component or object of the same file
        const TypeDesc* targetType = nullptr;  // component type of target, or the published type
        bool published = false;                // look the target up as the type's single instance
        bool setActive = false;                // GameObject.SetActive(bool)
        const MethodDesc* method = nullptr;
        Arg arg;
        std::string describe() const;
    };
    std::vector<Call> calls;
    // Raises every call in order. A call whose target is gone throws MissingReference.
    void invoke() const;
    bool empty() const { return calls.empty(); }
};

}  // namespace sf
