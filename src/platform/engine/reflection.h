#pragma once
// Field and type registration. A component type lists its data fields and callable operations in
// `static void describe(TypeInfo<T>&)`; a plain record in `static void describe(Fields<R>&)`. The
// loader, the dumper and tools then walk any registered object through a FieldVisitor.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/message.h"
#include "platform/engine/object.h"
#include "platform/enum_names.h"
#include "platform/math.h"

namespace sf {

class Component;

class FieldVisitor;
struct RecordDesc;

struct FieldDesc {
    std::string name;
    void (*visit)(void* owner, FieldVisitor&, const FieldDesc&) = nullptr;
    size_t offset = 0;                    // byte offset of the member inside its owner
    std::span<const EnumName> enumNames;  // an enumeration's value names, when declared (enum_names.h)
};

struct RecordDesc {
    std::string name;
    std::vector<FieldDesc> fields;
    const FieldDesc* field(std::string_view n) const;
};

struct TypeDesc : RecordDesc {
    const std::type_info* type = nullptr;
    Component* (*create)() = nullptr;
    void* (*self)(Component*) = nullptr;  // Component* -> the concrete type's this, as void*
    std::vector<MethodDesc> methods;
    RefBase* published = nullptr;  // the type's single-instance field, if it has one
    const MethodDesc* method(std::string_view n) const;
};

// What a reference field accepts: converts an object or a component found in data to the target.
struct RefTraits {
    const std::type_info* type;
    Object* (*convert)(Object*);
};

class ListAccess {
public:
    virtual ~ListAccess() = default;
    virtual size_t size() const = 0;
    virtual void resize(size_t n) = 0;
    virtual void visitElement(size_t i, FieldVisitor& v) = 0;
};

class CallbackList;

// The loader, the dumper and tools walk fields through this.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void visit(bool&) = 0;
    virtual void visit(int32_t&) = 0;
    virtual void visit(float&) = 0;
    virtual void visit(std::string&) = 0;
    virtual void visit(Vec2&) = 0;
    virtual void visit(Vec3&) = 0;
    virtual void visit(Quat&) = 0;
    virtual void visit(Color&) = 0;
    virtual void visit(Gradient&) = 0;
    virtual void visitEnum(int32_t&) = 0;
    virtual void visitRef(RefBase&, const RefTraits&) = 0;
    virtual void visitPrefab(Prefab&) = 0;
    virtual void visitAsset(AssetBase&, const std::type_info&) = 0;
    virtual void visitCallbacks(CallbackList&) = 0;
    virtual void visitList(ListAccess&) = 0;
    virtual void visitRecord(const RecordDesc&, void* record) = 0;
};

// Visits every kind of field by doing nothing: a base for visitors that look at a few kinds only.
class FieldSkipper : public FieldVisitor {
public:
    void visit(bool&) override {}
    void visit(int32_t&) override {}
    void visit(float&) override {}
    void visit(std::string&) override {}
    void visit(Vec2&) override {}
    void visit(Vec3&) override {}
    void visit(Quat&) override {}
    void visit(Color&) override {}
    void visit(Gradient&) override {}
    void visitEnum(int32_t&) override {}
    void visitRef(RefBase&, const RefTraits&) override {}
    void visitPrefab(Prefab&) override {}
    void visitAsset(AssetBase&, const std::type_info&) override {}
    void visitCallbacks(CallbackList&) override {}
    void visitList(ListAccess&) override {}
    void visitRecord(const RecordDesc&, void*) override {}
};

template <class T>
struct FieldTraits;
template <class R>
const RecordDesc& recordDesc();

// Field registration for a component type or a plain record.
template <class T>
class Fields {
public:
    explicit Fields(RecordDesc& d) : d_(d) {}
    template <class M, class C>
    Fields& field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
        FieldDesc f;
        f.name = std::move(name);
        f.offset = reinterpret_cast<size_t>(&(static_cast<T*>(nullptr)->*member));
        f.visit = [](void* owner, FieldVisitor& v, const FieldDesc& fd) {
            FieldTraits<M>::visit(*reinterpret_cast<M*>(static_cast<char*>(owner) + fd.offset), v);
        };
        if constexpr (requires(M e) { sfEnumNames(e); }) f.enumNames = sfEnumNames(M{});
        d_.fields.push_back(std::move(f));
        return *this;
    }

protected:
    RecordDesc& d_;
};

// Component type registration: fields, operations callable by name, the published instance.
template <class T>
class TypeInfo : public Fields<T> {
public:
    explicit TypeInfo(TypeDesc& d) : Fields<T>(d), t_(d) {}
    // Registers an operation with no argument or one int, float, bool or string argument.
    template <class F>
    TypeInfo& method(std::string name, F fn) {
        static_assert(sizeof(F) <= 16);
        MethodDesc m;
        m.name = std::move(name);
        m.arg = detail::MethodArg<F>::kind;
        std::memcpy(m.storage, &fn, sizeof(F));
        m.call = [](const MethodDesc& md, void* self, const Arg& a) {
            F f;
            std::memcpy(&f, md.storage, sizeof(F));
            detail::MethodArg<F>::call(static_cast<T*>(self), f, a);
        };
        t_.methods.push_back(std::move(m));
        return *this;
    }
    // Bound calls that name this type reach the instance stored in `inst` when they are raised.
    TypeInfo& published(Ref<T>& inst) {
        t_.published = &inst;
        return *this;
    }

private:
    TypeDesc& t_;
};

// A bool, int, float or enumeration field of a registered component, read by its data name.
struct FieldValue {
    bool found = false, b = false;
    int32_t i = 0;
    float f = 0;
};
FieldValue readField(Component& c, std::string_view field);

// How each kind of field is handed to a visitor.
template <class T>
struct FieldTraits {
    static void visit(T& v, FieldVisitor& fv) {
        if constexpr (std::is_enum_v<T>) {
            int32_t tmp = static_cast<int32_t>(v);
            fv.visitEnum(tmp);
            v = static_cast<T>(tmp);
        } else {
            fv.visitRecord(recordDesc<T>(), &v);
        }
    }
};
#define SF_PLAIN_FIELD(T)                           \
    template <>                                     \
    struct FieldTraits<T> {                         \
        static void visit(T& v, FieldVisitor& fv) { \
            fv.visit(v);                            \
        }                                           \
    };
SF_PLAIN_FIELD(bool)
SF_PLAIN_FIELD(int32_t)
SF_PLAIN_FIELD(float)
SF_PLAIN_FIELD(std::string)
SF_PLAIN_FIELD(Vec2)
SF_PLAIN_FIELD(Vec3)
SF_PLAIN_FIELD(Quat)
SF_PLAIN_FIELD(Color)
SF_PLAIN_FIELD(Gradient)
#undef SF_PLAIN_FIELD

template <class T>
Object* refConvert(Object* o);

template <class T>
struct FieldTraits<Ref<T>> {
    static void visit(Ref<T>& v, FieldVisitor& fv) {
        static const RefTraits traits{&typeid(T), &refConvert<T>};
        fv.visitRef(v, traits);
    }
};
template <>
struct FieldTraits<Prefab> {
    static void visit(Prefab& v, FieldVisitor& fv) { fv.visitPrefab(v); }
};
template <class T>
struct FieldTraits<Asset<T>> {
    static void visit(Asset<T>& v, FieldVisitor& fv) { fv.visitAsset(v, typeid(T)); }
};
template <>
struct FieldTraits<CallbackList> {
    static void visit(CallbackList& v, FieldVisitor& fv) { fv.visitCallbacks(v); }
};
template <class E>
struct FieldTraits<std::vector<E>> {
    struct Access final : ListAccess {
        std::vector<E>& v;
        explicit Access(std::vector<E>& x) : v(x) {}
        size_t size() const override { return v.size(); }
        void resize(size_t n) override { v.resize(n); }
        void visitElement(size_t i, FieldVisitor& fv) override { FieldTraits<E>::visit(v[i], fv); }
    };
    static void visit(std::vector<E>& v, FieldVisitor& fv) {
        Access a(v);
        fv.visitList(a);
    }
};

// A plain record: `static void describe(Fields<R>&)` lists its fields.
template <class R>
const RecordDesc& recordDesc() {
    static const RecordDesc d = [] {
        RecordDesc r;
        r.name = demangle(typeid(R));
        Fields<R> f(r);
        R::describe(f);
        return r;
    }();
    return d;
}

}  // namespace sf
