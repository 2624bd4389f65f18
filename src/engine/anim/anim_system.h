#pragma once
// Engine-side state of animators and the service that advances them each frame.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "anim/controller.h"

namespace sf {

struct AnimCursor {
    int state = -1;
    float nt = 0;       // normalized time in the state
    bool fresh = true;  // entered this frame: events at the entry time still fire
};

// The pose an animator wrote last, per binding (the source of an interrupted crossfade).
struct AnimOut {
    Vec3 v;  // position, scale, or Euler degrees when eulerExact
    Quat q;
    bool eulerExact = false;
    bool valid = false;
};

// Weighted sum of the contributions to one binding in the frame being posed.
struct AnimAcc {
    float w = 0;
    uint8_t n = 0;
    bool pendingEuler = false;  // one contribution so far, held as Euler angles in v
    Vec3 v;
    Quat q{0, 0, 0, 0};
};

class AnimatorSystem;

namespace detail {
struct AnimatorRuntime {
    struct Value {
        float f = 0;
        int32_t i = 0;
        bool b = false;
    };
    const AnimatorController* ctl = nullptr;
    std::shared_ptr<AnimatorController> hold;  // keeps ctl alive while the asset field changes
    AnimatorSystem* system = nullptr;
    std::vector<Value> params;
    std::vector<Ref<Transform>> bones;  // per binding
    std::vector<Vec3> defV;             // per binding: default position, scale or Euler angles
    std::vector<Quat> defQ;
    std::vector<AnimOut> out, snap;
    std::vector<AnimAcc> acc;
    std::vector<const AnimEvent*> pending;
    AnimCursor cur, next;
    bool inTransition = false;
    bool fromSnapshot = false;  // the crossfade starts from a frozen pose (an interrupted one)
    float elapsed = 0, duration = 0;
    bool bound = false;
    bool resetOnEnable = false;
    bool dispatching = false;
    std::vector<std::string> warned;  // names already logged
};
}  // namespace detail

class AnimatorSystem final : public Service {
public:
    explicit AnimatorSystem(World& w) : w_(w) {
        list_.reserve(64);
        scratch_.reserve(64);
    }
    void animate() override;
    void add(Animator& a);
    void remove(Animator& a);
    World& world() const { return w_; }

    std::map<std::string, std::shared_ptr<AnimatorController>, std::less<>> controllers;  // by content path
    AnimatorParameterHook hook = nullptr;
    void* hookCtx = nullptr;

private:
    World& w_;
    std::vector<Ref<Animator>> list_, scratch_;
};

}  // namespace sf
