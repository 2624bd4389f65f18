#pragma once
// Tagged pools of scene objects, filled in advance and handed out in cyclic order.
#include <map>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace sf {

enum class StartingTime : int32_t { Creation = 0, FirstFrame = 1 };
SF_ENUM_NAMES(StartingTime, Creation, FirstFrame)
enum class ParentType : int32_t { Auto = 0, Manual = 1 };
SF_ENUM_NAMES(ParentType, Auto, Manual)

struct Pool {
    std::string tag;
    Prefab templateObject;
    int32_t size = 0;
    Ref<Transform> Parent;
    StartingTime StartT = StartingTime::FirstFrame;
    ParentType parentType = ParentType::Manual;
    static void describe(Fields<Pool>& f);
};

class ObjectPooler final : public Component {
public:
    inline static Ref<ObjectPooler> Instance;
    std::vector<Pool> Pools;

    // A pool's objects in queue order; the front is `head`. Membership never changes after filling,
    // so taking the front and putting it at the back is a step of the head.
    struct Queue {
        std::vector<Ref<GameObject>> objects;
        size_t head = 0;
    };
    std::map<std::string, Queue, std::less<>> poolDictionary;

    GameObject* Instantiat(std::string_view tag, Vec3 Position, Quat Rotation, Transform* Parent);
    GameObject* Instantiat(std::string_view tag, Vec3 Position, Quat Rotation);
    GameObject* Instantiat(std::string_view tag, Vec3 Position, Transform* Parent);
    GameObject* Instantiat(std::string_view tag, Vec3 Position);
    GameObject* Instantiat(std::string_view tag, Transform* Parent);
    GameObject* InstantiatUI(std::string_view tag, Vec3 Position);

    static void describe(TypeInfo<ObjectPooler>& t);

private:
    void Awake() override;
    void Start() override;
    Routine InstantiatAfter();
    GameObject& CreatePooled(Pool& pool, int32_t i);
    GameObject* TakeFront(std::string_view tag);
};

}  // namespace sf
