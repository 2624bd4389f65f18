#pragma once
// Beside GiftScript on the gift template's root: the gift answers its own object only, and the flow
// controller that asked sits elsewhere (the gift hangs under the camera), so this passes the answer on.
#include "platform/engine.h"

namespace sf {

class PrizeCallbackRelay final : public Component {
public:
    void ShowedPrizeOpened(bool Opened);
    static void describe(TypeInfo<PrizeCallbackRelay>& t);
};

}  // namespace sf
