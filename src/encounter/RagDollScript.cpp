#include "encounter/RagDollScript.h"

namespace sf {

void RagDollScript::describe(TypeInfo<RagDollScript>& t) {
    t.field("rb", &RagDollScript::rb);
}
SF_COMPONENT(RagDollScript);

void RagDollScript::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("Trampoline")) return;
    debugLog("add");
    ++Bounces;
    const float s = rb->velocity().magnitude();
    rb->addForce(Vec3{0, 1, 0.3f} * s * 10, ForceMode::Impulse);
}

}  // namespace sf
