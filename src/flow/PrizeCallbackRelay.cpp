/*
 * Makes ShowedPrizeOpened callable by name, as sendMessage does, and hands the flag on to the
 * shared GameManager instance.
 */
#include "flow/PrizeCallbackRelay.h"

#include "flow/GameManager.h"

namespace sf {

void PrizeCallbackRelay::describe(TypeInfo<PrizeCallbackRelay>& t) {
    t.method("ShowedPrizeOpened", &PrizeCallbackRelay::ShowedPrizeOpened);
}
SF_COMPONENT(PrizeCallbackRelay);

void PrizeCallbackRelay::ShowedPrizeOpened(bool Opened) {
    GameManager::inst->ShowedPrizeOpened(Opened);
}

}  // namespace sf
