// Desktop debug keys: gift, toolkit moves and a delayed comment.
#include "flow/GameManager.h"
#include "rewards/GiftScript.h"
#include "toolkit/HCG.h"

namespace sf {

// Polls three keys on each call: P shows the prize gift, which pays nothing unless the flow has a
// gift on offer, G moves the Go objects, and C posts a delayed comment.
void GameManager::HCG_Tests() {
    const Input& in = input();
    if (in.keyDown('p'))
        GiftScript::init->ShowGift(prizeSystem.PrizeGo, "ShowedPrizeOpened", "your gift", 1.0f);
    if (in.keyDown('g')) {
        for (auto& o : Go) {
            hcg->SmoothMoveTo(&o->transform(), {10, 10, 10}, 5, 0.5f, false);
            hcg->UnctiveAfterTime(o.get(), 7);
            hcg->ActiveAfterTime(o.get(), 9);
        }
    }
    if (in.keyDown('c')) {
        // The callback runs later, so it tests its own Ref before use.
        Ref<GameManager> self(this);
        hcg->CallFunctionAfterTime(
            std::function<void(const std::string&, int32_t)>([self](const std::string& Com, int32_t C) {
                if (self) self->Comment(Com, C);
            }),
            std::string("Now "), 1, 2);
    }
}

}  // namespace sf
