#pragma once
// Engine-side form of an animator controller file: parameters, clips, states and transitions.
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation.h"

namespace sf {

inline const char* parameterTypeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Int:
            return "int";
        case AnimatorParameterType::Bool:
            return "bool";
        default:
            return "trigger";
    }
}

enum class AnimProperty : uint8_t { Position, Rotation, Scale };

// One animated property of one bone; clips refer to bindings by index.
struct AnimBinding {
    std::string path;  // relative to the animator's object; "" is the object itself
    AnimProperty property = AnimProperty::Rotation;
};

struct AnimKey {
    float time = 0;
    Vec3 value;  // rotations are Euler degrees
};

struct AnimTrack {
    uint32_t binding = 0;
    bool constant = false;  // hold each key until the next instead of blending
    std::vector<AnimKey> keys;
    // Value at `t` seconds: keys are returned exactly, between keys a + (b - a) * f.
    Vec3 sample(float t) const;
};

struct AnimEvent {
    float time = 0;  // seconds into the clip
    std::string function;
    Arg arg;
};

struct AnimClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events;
};

struct AnimMotion {
    int clip = -1;
    float threshold = 0;
};

struct AnimState {
    std::string name;
    std::vector<AnimMotion> motions;  // none: holds the defaults; two or more: a 1D blend
    int blendParameter = -1;          // float parameter choosing between motions
    float speed = 1;
    int speedParameter = -1;  // float parameter multiplying speed
};

enum class AnimCondMode : uint8_t { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimCondition {
    int parameter = -1;
    AnimCondMode mode = AnimCondMode::If;
    float threshold = 0;
};

struct AnimTransition {
    int from = -1;  // -1: from any state
    int to = 0;
    std::vector<AnimCondition> conditions;
    float duration = 0.25f;  // seconds of animator time
    bool hasExitTime = false;
    float exitTime = 1;  // normalized time of the source state
    float offset = 0;    // normalized start time in the destination
    bool canTransitionToSelf = false;
};

struct AnimParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float f = 0;
    int32_t i = 0;
    bool b = false;
};

class AnimatorController {
public:
    std::string path;  // relative to content/
    std::vector<AnimParameter> parameters;
    std::vector<AnimBinding> bindings;
    std::vector<AnimClip> clips;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;  // any-state ones first, then in file order
    int entry = 0;
    size_t anyCount = 0;   // number of any-state transitions at the front
    size_t maxEvents = 0;  // most events one frame can raise

    int findParameter(std::string_view name) const;
    int findState(std::string_view name) const;
};

// Parses controller JSON; `file` (relative to content/) names the source in errors (LoadError).
std::shared_ptr<AnimatorController> parseAnimatorController(const std::string& text, const std::string& file);

}  // namespace sf
