#pragma once
// The engine as the game sees it: objects, transforms, components, timed routines, time,
// references, data-callable operations, random numbers and the main camera.
#include <coroutine>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/math.h"

namespace sf {

class World;
class GameObject;
class Component;
class Transform;
class Settings;
class Collider;
struct Collision;

// ---------------------------------------------------------------------------------------------
// Objects and references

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

// Thrown when code uses a reference that was never set or whose target is gone.
struct MissingReference : std::runtime_error {
    using std::runtime_error::runtime_error;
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
        if (!valid()) throw MissingReference("missing reference to " + demangle(typeid(T)));
        return *static_cast<T*>(ptr_);
    }
};

// ---------------------------------------------------------------------------------------------
// Data assets and templates

namespace detail {
struct TemplateData;
}

// A template file (path relative to content/), instantiated into a fresh object tree.
struct Prefab {
    std::string path;
    std::shared_ptr<const detail::TemplateData> data;
    explicit operator bool() const { return data != nullptr; }
    // The name of the template's root object (what an instance is called before any rename).
    const std::string& name() const;
};

// An asset loaded by path (sound clip, mesh, material, sprite...). Loaders live in the engine.
class AssetBase {
public:
    std::string path;
    std::shared_ptr<void> ptr;
    explicit operator bool() const { return ptr != nullptr; }
};
template <class T>
class Asset : public AssetBase {
public:
    Asset() = default;
    Asset(std::shared_ptr<T> p, std::string path_ = {}) {
        ptr = std::move(p);
        path = std::move(path_);
    }
    T* get() const { return static_cast<T*>(ptr.get()); }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    std::shared_ptr<T> shared() const { return std::static_pointer_cast<T>(ptr); }

private:
    T& deref() const {
        if (!ptr) throw MissingReference("missing " + demangle(typeid(T)) + " asset");
        return *get();
    }
};

// ---------------------------------------------------------------------------------------------
// Operations callable by name (buttons, bound callback lists, broadcasts)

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

class FieldVisitor;
struct RecordDesc;

struct FieldDesc {
    std::string name;
    void (*visit)(void* owner, FieldVisitor&, const FieldDesc&) = nullptr;
    size_t offset = 0;  // byte offset of the member inside its owner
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
        d_.fields.push_back(std::move(f));
        return *this;
    }

protected:
    RecordDesc& d_;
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

// Calls `m` (a descriptor of `type`) on `self` with `a`, converting the argument as needed.
void invokeMethod(const MethodDesc& m, void* self, const Arg& a);

// The single published instance of a registered type, or null (the desktop loop, the built-in player).
Component* publishedInstance(std::string_view type);
// A bool, int, float or enumeration field of a registered component, read by its data name.
struct FieldValue {
    bool found = false, b = false;
    int32_t i = 0;
    float f = 0;
};
FieldValue readField(Component& c, std::string_view field);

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

// ---------------------------------------------------------------------------------------------
// Field traits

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

// ---------------------------------------------------------------------------------------------
// Timed routines (C++20 coroutines owned by a component)

class Routine;

namespace detail {
struct RoutinePromise;
void* routineAlloc(size_t n);
void routineFree(void* p, size_t n) noexcept;
}  // namespace detail

// The return type of a timed routine: `Routine Foo() { co_await wait::seconds(1); }`.
class [[nodiscard]] Routine {
public:
    using promise_type = detail::RoutinePromise;
    using Handle = std::coroutine_handle<promise_type>;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&&) = delete;
    ~Routine();
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

// Identifies a started routine; stopping one that has ended is harmless.
struct RoutineHandle {
    uint32_t slot = 0, gen = 0;
    explicit operator bool() const { return gen != 0; }
};

namespace detail {
enum class WaitKind : uint8_t { Seconds, NextFrame, FrameEnd, PhysicsStep };
struct RoutinePromise {
    World* world = nullptr;
    uint32_t slot = 0;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    static void* operator new(size_t n) { return routineAlloc(n); }
    static void operator delete(void* p, size_t n) noexcept { routineFree(p, n); }
};
void scheduleWait(RoutinePromise& p, WaitKind kind, float seconds);

struct WaitAwaiter {
    WaitKind kind;
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<RoutinePromise> h) { scheduleWait(h.promise(), kind, seconds); }
    void await_resume() const noexcept {}
};
}  // namespace detail

namespace wait {
// Seconds of scaled time: resumes on the first frame whose clock reached the due time, never
// inside the call that started waiting (0 or less resumes on the next frame).
inline detail::WaitAwaiter seconds(float s) {
    return {detail::WaitKind::Seconds, s};
}
inline detail::WaitAwaiter nextFrame() {
    return {detail::WaitKind::NextFrame, 0};
}
inline detail::WaitAwaiter frameEnd() {
    return {detail::WaitKind::FrameEnd, 0};
}
inline detail::WaitAwaiter physicsStep() {
    return {detail::WaitKind::PhysicsStep, 0};
}
}  // namespace wait

// ---------------------------------------------------------------------------------------------
// Time

class Time {
public:
    // Frame time in scaled seconds; inside the physics phase it reads the fixed step.
    float deltaTime() const { return inFixedStep_ ? stepDelta_ : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float time() const { return static_cast<float>(time_); }
    double timeExact() const { return time_; }
    float unscaledTime() const { return static_cast<float>(unscaledTime_); }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void setFixedDeltaTime(float v);
    float timeScale() const { return timeScale_; }
    void setTimeScale(float v);
    float maximumDeltaTime() const { return maximumDeltaTime_; }
    void setMaximumDeltaTime(float v) { maximumDeltaTime_ = v; }
    int64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }
    int physicsStepsThisFrame() const { return stepsThisFrame_; }
    // Called on every change of the time scale or fixed step (the trace listens).
    void (*onChange)(void* ctx, const char* what, float value) = nullptr;
    void* onChangeCtx = nullptr;

private:
    friend class World;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0;
    float stepDelta_ = 0.02f;  // the running step's length; a change mid-step applies to the next
    double time_ = 0, unscaledTime_ = 0, accumulator_ = 0;
    float fixedDeltaTime_ = 0.02f, timeScale_ = 1.0f, maximumDeltaTime_ = 1.0f / 3.0f;
    int64_t frameCount_ = 0;
    bool inFixedStep_ = false;
    int stepsThisFrame_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Random numbers: one seeded source per world.

class Random {
public:
    explicit Random(uint64_t seed = 0x5eed) { setSeed(seed); }
    void setSeed(uint64_t seed);
    uint32_t next();
    // Uniform integer in [a, b); b <= a gives a.
    int32_t range(int32_t a, int32_t b);
    // Uniform float in [a, b].
    float range(float a, float b);
    float value() { return range(0.0f, 1.0f); }
    Vec3 insideUnitSphere();

private:
    uint64_t s_[2];
};

// ---------------------------------------------------------------------------------------------
// Components

class Component : public Object {
public:
    Component() = default;
    ~Component() override;
    GameObject& gameObject() const { return *go_; }
    Transform& transform() const;
    World& world() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    // The registered type, or null for unregistered helper components.
    const TypeDesc* type() const { return type_; }
    std::string typeName() const;

    // Runs the body at once up to its first wait; the routine then belongs to this component.
    RoutineHandle startRoutine(Routine r);
    void stopRoutine(RoutineHandle h);
    void stopAllRoutines();

    // Shortcuts to the world's services.
    Time& time() const;
    Input& input() const;
    Settings& settings() const;
    Log& log() const;
    Random& random() const;
    void debugLog(std::string_view line) const;

    template <class T>
    T* getComponent() const;

protected:
    // Engine callbacks, in the order the world calls them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}

private:
    friend class World;
    friend class GameObject;
    friend class PhysicsDispatch;
    GameObject* go_ = nullptr;
    const TypeDesc* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
    bool isTransform_ = false;
    uint32_t routines_ = 0;  // live routines owned, so deactivation skips the scan when none
};

// ---------------------------------------------------------------------------------------------
// Transform

enum class Space : int32_t { World = 0, Self = 1 };

class Transform : public Component {
public:
    Vec3 localPosition() const { return lpos_; }
    void setLocalPosition(Vec3 p);
    Quat localRotation() const { return lrot_; }
    void setLocalRotation(Quat q);
    // Angles set through this read back exactly as set while the rotation is not changed otherwise.
    Vec3 localEulerAngles() const;
    void setLocalEulerAngles(Vec3 e);
    Vec3 localScale() const { return lscale_; }
    void setLocalScale(Vec3 s);

    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
    Vec3 lossyScale() const;
    void setPositionAndRotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    void translate(Vec3 d, Space s = Space::Self);
    void rotate(Vec3 eulerDeg, Space s = Space::Self);
    void lookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::up());
    void lookAt(const Transform& t, Vec3 worldUp = Vec3::up()) { lookAt(t.position(), worldUp); }

    Vec3 transformPoint(Vec3 p) const;
    Vec3 inverseTransformPoint(Vec3 p) const;
    Vec3 transformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 inverseTransformDirection(Vec3 d) const { return rotation().inverse() * d; }
    Vec3 transformVector(Vec3 v) const;
    Mat4 localToWorldMatrix() const;

    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world placement is kept, else the local one.
    void setParent(Transform* p, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform& child(size_t i) const;
    const std::vector<Transform*>& children() const { return children_; }
    // Finds a descendant by a path of names ("Arm/Hand").
    Transform* find(std::string_view path) const;
    bool isChildOf(const Transform& t) const;
    int siblingIndex() const;

    // Set on every write to this transform or an ancestor; the physics sync clears it.
    bool movedByCode() const { return moved_; }
    void clearMoved() { moved_ = false; }
    // Writes a world pose without marking it moved (physics write-back).
    void setWorldPoseFromPhysics(Vec3 p, Quat q);

private:
    friend class World;
    friend class GameObject;
    void markMoved();
    Vec3 lpos_;
    Quat lrot_;
    Vec3 lscale_ = Vec3::one();
    Vec3 eulerHint_;
    bool hintValid_ = false;
    bool moved_ = true;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

// ---------------------------------------------------------------------------------------------
// Scene objects

class GameObject final : public Object {
public:
    std::string name;
    std::string tag = "Untagged";
    int32_t layer = 0;

    Transform& transform() const { return *transform_; }
    World& world() const { return *world_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);
    bool compareTag(std::string_view t) const { return tag == t; }
    bool destroyed() const { return pendingDestroy_; }

    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    template <class T, class... A>
    T& addComponent(A&&... a);
    // Adds a registered component type by name; throws BadData for an unknown name.
    Component& addComponent(std::string_view typeName);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the named operation on every component of this object that has it; silent when none has.
    void sendMessage(std::string_view method, const Arg& arg = {});
    // "Level/Cast/Guy": names from the scene root down.
    std::string path() const;
    // The id this object had in its file, kept for dumps and references.
    const std::string& localId() const { return localId_; }
    void setLocalId(std::string id) { localId_ = std::move(id); }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    GameObject() = default;
    void propagateActive(bool parentActive);
    Component& attach(std::unique_ptr<Component> c, const TypeDesc* t);
    World* world_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::string localId_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool pendingDestroy_ = false;
    size_t teardownLevel_ = 0;  // nesting level of the World::destroyNow freeing this object, 0 when none
};

// ---------------------------------------------------------------------------------------------
// Camera

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5;  // half height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    int32_t depth = 0;
    static void describe(TypeInfo<Camera>& t);

    Mat4 projectionMatrix() const;
    Mat4 worldToCameraMatrix() const;
    // Pixels with the origin at the lower left; z is the distance in front of the camera.
    Vec3 worldToScreenPoint(Vec3 p) const;
    Vec3 screenToWorldPoint(Vec3 screen) const;
    // Ray from the camera through a screen point: origin and unit direction.
    void screenPointToRay(Vec2 screen, Vec3& origin, Vec3& dir) const;
    float aspect() const;
};

// ---------------------------------------------------------------------------------------------
// World services (engine subsystems hooked into the frame)

class Service {
public:
    virtual ~Service() = default;
    virtual void physicsStep(float /*h*/) {}  // after per-physics-step callbacks
    virtual void afterInput() {}              // after input sampling, before first-frame callbacks
    virtual void animate() {}                 // after per-frame routines, before late callbacks
    virtual void afterLate() {}               // after late callbacks
    virtual void render() {}                  // drawing
    virtual void frameEnd() {}                // after end-of-frame routines, before destruction
    virtual void objectDestroyed(GameObject&) {}
    int order = 0;  // lower runs first within a hook
};

struct WorldOptions {
    std::string contentDir;  // default: the build's content/ folder
    std::string dataDir;     // settings store folder; empty: a fresh private folder that is removed
    uint64_t seed = 1;
    int screenWidth = 540, screenHeight = 960;
    bool headless = true;
    bool logToStderr = false;
};

struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Everything one game needs: scene, clock, physics and other services, input, settings, random, log.
class World {
public:
    explicit World(WorldOptions opt = {});
    ~World();
    World(const World&) = delete;

    // One frame given the real elapsed time (seconds).
    void frame(float realDelta);
    void runFrames(int n, float realDelta) {
        for (int i = 0; i < n; ++i) frame(realDelta);
    }

    Time& time() { return time_; }
    Input& input() { return input_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    Settings& settings();
    const WorldOptions& options() const { return opt_; }
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    void setScreenSize(int w, int h) {
        screenW_ = w;
        screenH_ = h;
    }

    GameObject& createObject(std::string name, Transform* parent = nullptr);
    void destroy(GameObject& o);  // at the end of the frame
    void destroy(Component& c);

    // Loads a scene file (path relative to content/) into the world; throws LoadError.
    std::vector<GameObject*> loadScene(std::string_view path);
    // Parses (once) and checks a template file; throws LoadError.
    Prefab loadTemplate(std::string_view path);
    // A fresh object tree from a template; creation and activation callbacks run inside the call.
    GameObject& instantiate(const Prefab& p, Transform* parent = nullptr);
    GameObject& instantiate(const Prefab& p, Vec3 position, Quat rotation, Transform* parent = nullptr);
    // The live tree written back out as scene JSON.
    std::string dump(const GameObject& root) const;
    std::string dumpScene() const;

    GameObject* find(std::string_view name) const;  // first active object with that name
    GameObject* findWithTag(std::string_view tag) const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    size_t objectCount() const { return objects_.size(); }
    Camera* mainCamera() const;

    // Engine subsystems. `service<T>()` creates T(World&) on first use.
    template <class T>
    T& service();
    template <class T>
    T* findService() const;

    // Routine and callback plumbing used by components.
    RoutineHandle startRoutine(Component& owner, Routine r);
    void stopRoutine(RoutineHandle h);
    void stopRoutinesOf(Component& c);
    void scheduleWait(detail::RoutinePromise& p, detail::WaitKind kind, float seconds);
    // Reports a fault caught in a callback as one log line.
    void reportFault(const Component* c, std::string_view where, std::string_view what);
    template <class F>
    void guarded(Component* c, const char* where, F&& f);

    // Types known to the data loader.
    static const TypeDesc* findType(std::string_view name);
    static const TypeDesc* findType(const std::type_info& t);
    static void registerType(TypeDesc* d);
    static std::vector<const TypeDesc*> types();

    // Called by GameObject and Component.
    void onActivated(GameObject& o);
    void onDeactivated(GameObject& o);
    void componentEnabled(Component& c, bool on);
    void registerComponent(Component& c);
    void awakeAndEnable(Component& c);

    std::string contentPath(std::string_view rel) const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    friend class Loader;
    void awakeTree(const std::vector<GameObject*>& created);
    GameObject& instantiateAt(const Prefab& p, Transform* parent, const Vec3* position, const Quat* rotation);
    void discardTree(GameObject& root);
    void flushDestroyed();
    void resumeTimeWaits();
    void resumeList(int which);
    void destroyNow(GameObject& o);
    Service* getService(const std::type_info& t) const;
    void putService(const std::type_info& t, std::unique_ptr<Service> s);

    WorldOptions opt_;
    Time time_;
    Input input_;
    Log log_;
    Random random_;
    int screenW_, screenH_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> behaviours_;  // every non-transform component, in creation order
    std::vector<GameObject*> pendingDestroy_;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------------------------
// Registration: `SF_COMPONENT(LevelScript)` in the .cpp, with `static void describe(TypeInfo<T>&)`.

namespace detail {
template <class T>
struct Registrar {
    explicit Registrar(const char* name) {
        static TypeDesc d;
        d.name = name;
        d.type = &typeid(T);
        d.create = []() -> Component* { return new T(); };
        d.self = [](Component* c) -> void* { return static_cast<T*>(c); };
        TypeInfo<T> info(d);
        T::describe(info);
        World::registerType(&d);
    }
};
}  // namespace detail
#define SF_COMPONENT(T) static ::sf::detail::Registrar<T> sf_registrar_##T(#T)

// ---------------------------------------------------------------------------------------------
// Template definitions

template <class T>
Object* refConvert(Object* o) {
    if (!o) return nullptr;
    if (auto* t = dynamic_cast<T*>(o)) return t;
    if constexpr (std::is_base_of_v<Component, T>) {
        if (auto* go = dynamic_cast<GameObject*>(o)) return go->getComponent<T>();
        if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject().getComponent<T>();
    } else if constexpr (std::is_same_v<T, GameObject>) {
        if (auto* c = dynamic_cast<Component*>(o)) return &c->gameObject();
    }
    return nullptr;
}

template <class T>
T* GameObject::getComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (Transform* c : transform_->children())
        if (auto* t = c->gameObject().getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* c : transform_->children())
        c->gameObject().getComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<T>()) return c;
    return nullptr;
}

template <class T, class... A>
T& GameObject::addComponent(A&&... a) {
    auto c = std::make_unique<T>(std::forward<A>(a)...);
    T& ref = *c;
    attach(std::move(c), World::findType(typeid(T)));
    return ref;
}

template <class T>
T* Component::getComponent() const {
    return go_->getComponent<T>();
}

template <class T>
T& World::service() {
    if (auto* s = getService(typeid(T))) return *static_cast<T*>(s);
    auto p = std::make_unique<T>(*this);
    T& r = *p;
    putService(typeid(T), std::move(p));
    return r;
}

template <class T>
T* World::findService() const {
    return static_cast<T*>(getService(typeid(T)));
}

template <class F>
void World::guarded(Component* c, const char* where, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        reportFault(c, where, e.what());
    } catch (...) {
        reportFault(c, where, "unknown error");
    }
}

}  // namespace sf
