#pragma once
// Emoji pop-ups by name, each from a small pool registered with the object pooler.
#include <string>
#include <vector>

#include "platform/engine.h"

namespace sf {

class Emoji final : public Component {
public:
    inline static Ref<Emoji> inst;
    std::vector<Prefab> EmojiesTemplates;
    std::vector<std::string> Names;

    void SetEmojie(std::string_view Name, Vec3 Pos);
    void SetEmojie(std::string_view Name, Vec3 Pos, Quat Rot);
    void SetEmojie(std::string_view Name, Vec3 Pos, bool FromPosToCamera);

    static void describe(TypeInfo<Emoji>& t);

private:
    void Awake() override;
    // The pool tag for a name, or null (after the log line) when no emoji has it.
    const std::string* TagFor(std::string_view Name);
    std::string lower_, tag_;  // reused so a hand-out does not allocate
};

}  // namespace sf
