#include "encounter/RagDollScript.h"

#include "flow/GameManager.h"
#include "pooling/ObjectPooler.h"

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
    ObjectPooler::Instance->Instantiat("Boing", rb->position());
    GameManager::inst->PlaySound("Boing");
}

// The thud itself is the scene's (a contact relay on the same body plays it).
void RagDollScript::OnCollisionEnter(const Collision& c) {
    if (!c.gameObject || !c.gameObject->compareTag("Ground")) return;
    ObjectPooler::Instance->Instantiat("Dust", rb->position());
}

}  // namespace sf
