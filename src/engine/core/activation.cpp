// Objects and components joining a world: creation, registration, activation callbacks.
#include "core/world_impl.h"

namespace sf {

// An object made under an inactive parent starts inactive, and a parentless one keeps its default
// activity. The world owns the object through objects_, so the returned reference is only good
// until the object is destroyed.
GameObject& World::createObject(std::string name, Transform* parent) {
    auto o = std::unique_ptr<GameObject>(new GameObject());
    GameObject& go = *o;
    go.world_ = this;
    go.serial_ = ++impl_->objectSerial;
    go.name = std::move(name);
    auto t = std::make_unique<Transform>();
    // Set before attach, because registerComponent and awakeAndEnable test this flag to keep
    // transforms out of behaviours_ and away from callbacks.
    t->isTransform_ = true;
    go.transform_ = t.get();
    go.attach(std::move(t), nullptr);
    objects_.push_back(std::move(o));
    if (parent) {
        // While building is nonzero, onActivated and componentEnabled return at once, so parenting
        // wakes nothing. The activity is then worked out directly below.
        ++impl_->building;
        go.transform_->setParent(parent, false);
        --impl_->building;
        go.activeInHierarchy_ = parent->gameObject().activeInHierarchy_ && go.activeSelf_;
    }
    return go;
}

void World::registerComponent(Component& c) {
    if (!c.isTransform_) behaviours_.push_back(&c);
    if (auto* cam = dynamic_cast<Camera*>(&c)) {
        auto& v = impl_->cameras;
        const uint64_t s = c.go_->serial_;
        // Keeps cameras sorted by their object's serial, which is creation order, with equal
        // serials in order of registration. With serials 2, 5, 9 in the list, a camera of object 5
        // goes in just before the 9.
        v.insert(std::upper_bound(v.begin(), v.end(), s,
                                  [](uint64_t x, Camera* k) { return x < k->go_->serial_; }),
                 cam);
    }
    if (impl_->building == 0 && c.go_->activeInHierarchy_) awakeAndEnable(c);
}

void World::prepare(Component& c) {
    if (c.prepared_ || c.isTransform_) return;
    // Set before the callback, so a nested call cannot run Prepare twice.
    c.prepared_ = true;
    guarded(&c, "Prepare", [&c] { c.Prepare(); });
}

// Awake runs once even on a disabled component, while OnEnable also needs enabled_. That test
// comes after Awake, so a component that disables itself there gets no OnEnable.
void World::awakeAndEnable(Component& c) {
    if (c.isTransform_) return;
    prepare(c);  // a component added by code
    if (!c.awoken_) {
        c.awoken_ = true;
        guarded(&c, "Awake", [&c] { c.Awake(); });
    }
    if (c.enabled_ && c.go_->activeInHierarchy_ && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        guarded(&c, "OnEnable", [&c] { c.OnEnable(); });
    }
}

void World::onActivated(GameObject& o) {
    if (impl_->building) return;  // a tree under construction wakes once it is complete
    // Callbacks may add components or deactivate the object, so both the size and the activity are
    // read again on each turn.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        if (!o.activeInHierarchy_) return;
        awakeAndEnable(*o.components_[i]);
    }
}

void World::onDeactivated(GameObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.enabledCalled_) {
            c.enabledCalled_ = false;
            guarded(&c, "OnDisable", [&c] { c.OnDisable(); });
        }
        // Runs for disabled components too. Turning off a single component in componentEnabled
        // leaves its routines running.
        stopRoutinesOf(c);
    }
}

void World::componentEnabled(Component& c, bool on) {
    if (!c.go_->activeInHierarchy_ || c.isTransform_ || impl_->building) return;
    if (on)
        awakeAndEnable(c);
    else if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        guarded(&c, "OnDisable", [&c] { c.OnDisable(); });
    }
}

}  // namespace sf
