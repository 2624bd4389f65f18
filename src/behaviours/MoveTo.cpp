/*
 * Moves the object in two phases within Update, blending from its current position by Speed * dt.
 * Until Timer reaches Delay it heads for a random point picked once per activation; afterwards it
 * follows To, or stays put while To is empty. Enabling and disabling both reset Timer and
 * MoveAlittle, so a reused object drifts again.
 */
#include "behaviours/MoveTo.h"

namespace sf {

void MoveTo::describe(TypeInfo<MoveTo>& t) {
    t.field("Tag", &MoveTo::Tag)
        .field("To", &MoveTo::To)
        .field("Speed", &MoveTo::Speed)
        .field("Delay", &MoveTo::Delay)
        .field("StartDistance", &MoveTo::StartDistance)
        .field("MinStartDistance", &MoveTo::MinStartDistance)
        .field("UseLocal", &MoveTo::UseLocal);
    t.method("Start", &MoveTo::Start);
}
SF_COMPONENT(MoveTo);

void MoveTo::Start() {
    if (Tag.size() > 1 && !To) {
        if (GameObject* g = world().findWithTag(Tag)) To = &g->transform();
    }
}

void MoveTo::OnEnable() {
    Timer = 0;
    MoveAlittle = false;
}

void MoveTo::OnDisable() {
    Timer = 0;
    MoveAlittle = false;
}

Vec3 MoveTo::position() const {
    return UseLocal ? transform().localPosition() : transform().position();
}

void MoveTo::setPosition(Vec3 p) {
    if (UseLocal)
        transform().setLocalPosition(p);
    else
        transform().setPosition(p);
}

void MoveTo::Update() {
    Start();
    const float dt = time().deltaTime();
    if (Timer < Delay) {
        Timer += dt;
        if (!MoveAlittle) {
            const float ox = random().range(MinStartDistance, StartDistance);
            const float sx = random().range(0, 2) == 1 ? -1.0f : 1.0f;
            const float oy = random().range(MinStartDistance, StartDistance);
            const float sy = random().range(0, 2) == 1 ? -1.0f : 1.0f;
            const Vec3 p = position();
            // With p at (2, 5), offsets 1 and 0.5 and signs -1 and 1, the point is (1, 5.5, 0),
            // whatever p.z is. This frame only picks the point; the drift begins on the next.
            RandClosestPos = Vec3{p.x + ox * sx, p.y + oy * sy, 0};
            MoveAlittle = true;
        } else {
            setPosition(Vec3::lerp(position(), RandClosestPos, Speed * dt));
        }
    } else if (To) {
        const Vec3 target = UseLocal ? To->localPosition() : To->position();
        // The blend covers a share of the remaining distance: Speed 3 at dt 0.02 gives 6% per
        // frame, so steps shrink near the target.
        setPosition(Vec3::lerp(position(), target, Speed * dt));
    }
}

}  // namespace sf
