#pragma once
// The publisher's advertising and analytics SDK. The desktop build only records the call.
#include "platform/engine.h"

namespace sf {

class PublisherSdk : public Service {
public:
    static PublisherSdk& of(World& w);
    void init();  // no arguments, nothing read back; no network
    int initCalls() const { return calls_; }
    explicit PublisherSdk(World& w) : world_(w) {}

private:
    World& world_;
    int calls_ = 0;
};

}  // namespace sf
