// The publisher's SDK stand-in: counts the start-up call and does nothing else (no network).
#include "platform/publisher_sdk.h"

namespace sf {

PublisherSdk& PublisherSdk::of(World& w) {
    return w.service<PublisherSdk>();
}

void PublisherSdk::init() {
    ++calls_;
}

}  // namespace sf
