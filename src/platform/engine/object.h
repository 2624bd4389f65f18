#pragma once
// Objects and the references that point to them. Hold a `Ref<T>` across frames, never a raw pointer:
// it tests false once its target is destroyed, and `ref->` on a missing target throws MissingReference.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace sf {

// Base of everything a reference can point to. Each live object holds a slot in a table with a
// generation, so a reference to a destroyed object is detected, never dereferenced.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return gen_; }
    static bool alive(uint32_t slot, uint32_t gen);
    static Object* lookup(uint32_t slot, uint32_t gen);

private:
    uint32_t slot_, gen_;
};

class RefBase;

// Thrown when code uses a reference that was never set or whose target is gone.
struct MissingReference : std::runtime_error {
    using std::runtime_error::runtime_error;
    MissingReference(const std::string& what, const RefBase* from, bool wasSet)
        : std::runtime_error(what), ref(from), destroyed(wasSet) {}
    const RefBase* ref = nullptr;  // the reference used, so the fault line can name its field
    bool destroyed = false;        // it was set; its target is gone
};

// Data that would crash (an index out of range, a pick from an empty list) throws this.
struct BadData : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string demangle(const std::type_info& t);

class RefBase {
public:
    RefBase() = default;
    explicit RefBase(Object* o) { set(o); }
    void set(Object* o) {
        ptr_ = o;
        slot_ = o ? o->slot() : 0;
        gen_ = o ? o->generation() : 0;
    }
    void reset() { set(nullptr); }
    bool valid() const { return ptr_ && Object::alive(slot_, gen_); }
    Object* object() const { return valid() ? ptr_ : nullptr; }
    bool operator==(const RefBase& o) const { return object() == o.object(); }

protected:
    Object* ptr_ = nullptr;
    uint32_t slot_ = 0, gen_ = 0;
};

// Non-owning handle; tests false when never set or when its target was destroyed.
template <class T>
class Ref : public RefBase {
public:
    using element_type = T;
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : RefBase(p) {}
    Ref(T& p) : RefBase(&p) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : RefBase(o.get()) {}
    Ref& operator=(T* p) {
        set(p);
        return *this;
    }
    explicit operator bool() const { return valid(); }
    T* get() const { return valid() ? static_cast<T*>(ptr_) : nullptr; }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    T& deref() const {
        if (!valid())
            throw MissingReference("missing reference to " + demangle(typeid(T)), this, ptr_ != nullptr);
        return *static_cast<T*>(ptr_);
    }
};

}  // namespace sf
