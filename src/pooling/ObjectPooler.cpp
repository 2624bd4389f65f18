/*
 * Builds sets of inactive scene objects per tag and lends them out in rotation. Creation pools are
 * filled in Awake; Start launches InstantiatAfter, which fills the others one object at a time.
 * Both make objects through CreatePooled and store the finished queue in poolDictionary. The
 * Instantiat overloads and InstantiatUI get the next object from TakeFront and differ in which
 * parts of its transform they set. They return null for a tag that is unknown, not yet filled or
 * empty.
 */
#include "pooling/ObjectPooler.h"

#include <algorithm>
#include <charconv>

namespace sf {

void Pool::describe(Fields<Pool>& f) {
    f.field("tag", &Pool::tag)
        .field("templateObject", &Pool::templateObject)
        .field("size", &Pool::size)
        .field("Parent", &Pool::Parent)
        .field("StartT", &Pool::StartT)
        .field("parentType", &Pool::parentType);
}

void ObjectPooler::describe(TypeInfo<ObjectPooler>& t) {
    t.field("Pools", &ObjectPooler::Pools);
    t.published(Instance);
}
SF_COMPONENT(ObjectPooler);

void ObjectPooler::Awake() {
    Instance = this;
    poolDictionary.clear();
    for (Pool& pool : Pools) {
        if (pool.StartT != StartingTime::Creation) continue;
        Queue q;
        for (int32_t i = 0; i < pool.size; ++i) {
            GameObject& o = CreatePooled(pool, i);
            o.setActive(false);
            q.objects.emplace_back(o);
        }
        poolDictionary[pool.tag] = std::move(q);
    }
}

void ObjectPooler::Start() {
    startRoutine(InstantiatAfter());
}

Routine ObjectPooler::InstantiatAfter() {
    // Pools appended by other components during their creation are part of the walk.
    for (size_t p = 0; p < Pools.size(); ++p) {
        // Pools is indexed afresh at each use, because a push_back during the waits below can move
        // its elements and leave a reference dangling.
        if (Pools[p].StartT == StartingTime::Creation) continue;
        // The dictionary entry is made now and put in when the pool is full, so the last step of the
        // fill (a frame of the first level) allocates nothing.
        decltype(poolDictionary) staging;
        auto entry = staging.extract(staging.try_emplace(Pools[p].tag).first);
        Queue& q = entry.mapped();
        // max keeps a negative size from turning into a huge size_t; the fill loop then runs zero
        // times and the queue stays empty.
        q.objects.reserve(static_cast<size_t>(std::max(0, Pools[p].size)));
        // The holder must exist before the first object is made, since CreatePooled reads Parent.
        // Tag "coin" with size 5 gives "coin Holder [5]".
        if (Pools[p].parentType == ParentType::Auto) {
            std::string name = Pools[p].tag + " Holder [" + std::to_string(Pools[p].size) + "]";
            GameObject& holder = world().createObject(std::move(name));
            holder.transform().setPosition({0, 0, 0});
            Pools[p].Parent = &holder.transform();
        }
        for (int32_t i = 0; i < Pools[p].size; ++i) {
            GameObject& o = CreatePooled(Pools[p], i);
            o.setActive(false);
            q.objects.emplace_back(o);
            // One object per wait spreads the cost of creation over time. Until the last one is
            // made, the tag is absent from poolDictionary or keeps its earlier queue.
            co_await wait::seconds(0.001f);
        }
        if (auto it = poolDictionary.find(entry.key()); it != poolDictionary.end())
            it->second = std::move(q);
        else
            poolDictionary.insert(std::move(entry));
    }
}

GameObject& ObjectPooler::CreatePooled(Pool& pool, int32_t i) {
    char digits[16];
    // An int32_t needs at most 11 characters with its sign, so the buffer is large enough for
    // every index.
    auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    if (!pool.Parent) {
        GameObject& o = world().instantiate(pool.templateObject);
        o.name.append(digits, end);
        o.transform().setParent(&transform(), true);
        return o;
    }
    GameObject& o = world().instantiate(pool.templateObject, pool.Parent.get());
    o.name.append(digits, end);
    return o;
}

GameObject* ObjectPooler::TakeFront(std::string_view tag) {
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end()) return nullptr;
    Queue& q = it->second;
    if (q.objects.empty()) return nullptr;  // a pool of size 0 has nothing to hand out
    GameObject* o = q.objects[q.head].get();
    // The head moves on before the null check, so a destroyed object throws on its turn and the
    // next call tries the following slot. With three objects the order is 0, 1, 2, 0: the fourth
    // request takes the first object again, even if it is still in use.
    q.head = (q.head + 1) % q.objects.size();
    if (!o) throw MissingReference("pool \"" + std::string(tag) + "\": a pooled object was destroyed");
    o->setActive(true);
    return o;
}

GameObject* ObjectPooler::Instantiat(std::string_view tag, Vec3 Position, Quat Rotation, Transform* Parent) {
    GameObject* o = TakeFront(tag);
    if (!o) return nullptr;
    o->transform().setPosition(Position);
    o->transform().setRotation(Rotation);
    o->transform().setParent(Parent, true);
    return o;
}

GameObject* ObjectPooler::Instantiat(std::string_view tag, Vec3 Position, Quat Rotation) {
    GameObject* o = TakeFront(tag);
    if (!o) return nullptr;
    o->transform().setPosition(Position);
    o->transform().setRotation(Rotation);
    o->transform().setParent(&transform(), true);
    return o;
}

GameObject* ObjectPooler::Instantiat(std::string_view tag, Vec3 Position, Transform* Parent) {
    GameObject* o = TakeFront(tag);
    if (!o) return nullptr;
    o->transform().setPosition(Position);
    o->transform().setParent(Parent, true);
    return o;
}

// Rotation and parent stay as the object's previous use left them.
GameObject* ObjectPooler::Instantiat(std::string_view tag, Vec3 Position) {
    GameObject* o = TakeFront(tag);
    if (!o) return nullptr;
    o->transform().setPosition(Position);
    return o;
}

GameObject* ObjectPooler::Instantiat(std::string_view tag, Transform* Parent) {
    GameObject* o = TakeFront(tag);
    if (!o) return nullptr;
    o->transform().setParent(&transform(), true);
    o->transform().setParent(Parent, true);
    return o;
}

GameObject* ObjectPooler::InstantiatUI(std::string_view tag, Vec3 Position) {
    GameObject* o = TakeFront(tag);
    if (!o) return nullptr;
    Camera* cam = world().mainCamera();
    if (!cam) throw MissingReference("InstantiatUI: no main camera");
    Vec3 s = cam->worldToScreenPoint(Position);
    // z is forced to 0, so only the screen x and y of the point are used.
    o->transform().setPosition({s.x, s.y, 0});
    return o;
}

}  // namespace sf
