#pragma once
// Animation controllers: named parameters driving a data-defined state machine of pose clips.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace sf {

// A parsed controller file (content/anim/*.json), shared read-only by every animator using it.
class AnimatorController;

enum class AnimatorParameterType : int32_t { Float = 0, Int = 1, Bool = 2, Trigger = 3 };
SF_ENUM_NAMES(AnimatorParameterType, Float, Int, Bool, Trigger)

// Normal follows scaled game time; UnscaledTime keeps playing at time scale 0 (pause menus).
enum class AnimatorUpdateMode : int32_t { Normal = 0, UnscaledTime = 2 };
SF_ENUM_NAMES(AnimatorUpdateMode, Normal, UnscaledTime)

class Animator;

// Sees every parameter write: value is the float, the int, 1/0 for a bool, 1 for a set trigger and
// 0 for a reset one. Called also for names the controller does not have.
using AnimatorParameterHook = void (*)(void* ctx, const Animator& animator, std::string_view name,
                                       AnimatorParameterType type, float value);

namespace detail {
struct AnimatorRuntime;
}

// Plays a controller on this object's bones (paths in the controller are relative to this object).
// Poses are written every frame after per-frame routines and before late callbacks. Disabling the
// component (or its object) freezes the pose; re-enabling restarts at the entry state with the
// default parameters unless keepAnimatorStateOnDisable is set.
class Animator final : public Component {
public:
    Animator();
    ~Animator() override;

    Asset<AnimatorController> controller;
    float speed = 1;  // playback rate; 0 freezes (transitions may still start, but never advance)
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    bool keepAnimatorStateOnDisable = false;

    // Parameters. A name the controller lacks (or of another type) is ignored and logged once.
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    void setInt(std::string_view name, int32_t value);
    int32_t getInt(std::string_view name) const;
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;  // also reads whether a trigger is set
    // A trigger stays set until a transition that tests it fires (and consumes it) or it is reset.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool hasParameter(std::string_view name) const;

    // The state playing (the source while a crossfade runs); "" without a controller.
    std::string_view currentStateName() const;
    // Time in the current state in loops of its clip: 0.5 halfway through the first, 1.5 the second.
    float normalizedTime() const;
    bool isInTransition() const;
    std::string_view nextStateName() const;  // "" when no crossfade runs
    float transitionProgress() const;        // 0..1 of the running crossfade

    // Jumps to a state at once; an unknown name is logged and ignored.
    void play(std::string_view state, float normalizedTime = 0);
    // Crossfades to a state over `seconds` of animator time.
    void crossFade(std::string_view state, float seconds, float normalizedTime = 0);
    // Re-resolves bone paths after the hierarchy under this object changed.
    void rebind();
    // Advances by `seconds` of animator time and writes the pose now (previews, tools).
    void update(float seconds);

    // Per-animator parameter hook; the world-wide one (setParameterHook) runs first.
    AnimatorParameterHook onParameter = nullptr;
    void* onParameterCtx = nullptr;
    static void setParameterHook(World& w, AnimatorParameterHook hook, void* ctx);

    static void describe(TypeInfo<Animator>& t);

protected:
    void Prepare() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimatorSystem;
    void step(float seconds);
    void SetTriggerByName(std::string name) { setTrigger(name); }
    void ResetTriggerByName(std::string name) { resetTrigger(name); }
    void PlayByName(std::string name) { play(name); }
    std::unique_ptr<detail::AnimatorRuntime> rt_;
};

// Loads (or takes from the world's cache) a controller file, path relative to content/.
// Throws LoadError naming the file and the JSON location of what is wrong.
Asset<AnimatorController> loadAnimatorController(World& w, std::string_view path);

}  // namespace sf
