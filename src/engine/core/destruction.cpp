// Destroying objects and components: queued during the frame, freed at its end.
#include <algorithm>

#include "core/world_impl.h"

namespace sf {

// Only queues: the object stays alive and keeps getting callbacks until flushDestroyed. A second
// call is ignored, so the hook reports each object once.
void World::destroy(GameObject& o) {
    if (o.pendingDestroy_) return;
    if (impl_->hooks) impl_->hooks->destroy(impl_->hooks->ctx, o, nullptr);
    o.pendingDestroy_ = true;
    pendingDestroy_.push_back(&o);
}

void World::destroy(Component& c) {
    // An object cannot exist without its transform, so destroying the transform destroys the whole
    // object.
    if (c.isTransform_) {
        destroy(c.gameObject());
        return;
    }
    auto& v = impl_->pendingComponents;
    if (std::find(v.begin(), v.end(), &c) != v.end()) return;
    if (impl_->hooks) impl_->hooks->destroy(impl_->hooks->ctx, c.gameObject(), &c);
    v.push_back(&c);
}

namespace {
// Parents come before their children, which also sets the order of the callbacks in destroyNow.
void collectSubtree(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.transform().children()) collectSubtree(c->gameObject(), out);
}
}  // namespace

void World::destroyNow(GameObject& root) {
    auto& im = *impl_;
    // A callback may lead to another destroyNow while this one is running, so each depth has its
    // own list. The level, counted from 1, is also stamped on the objects to tell this subtree
    // from the others.
    if (im.teardown.size() <= im.teardownDepth) im.teardown.emplace_back();
    const size_t level = ++im.teardownDepth;
    std::vector<GameObject*>& all = im.teardown[level - 1];
    // Gives the level back and empties its list on every way out, including an exception.
    struct Release {
        Impl& im;
        ~Release() { im.teardown[--im.teardownDepth].clear(); }
    } release{im};
    collectSubtree(root, all);
    // Marked first so that callbacks below cannot queue a part of this subtree a second time.
    for (GameObject* o : all) {
        o->pendingDestroy_ = true;
        o->teardownLevel_ = level;
    }
    for (GameObject* o : all) {
        if (o->activeInHierarchy_) {
            // Cleared before OnDisable runs, so callbacks already see the object as inactive.
            o->activeInHierarchy_ = false;
            onDeactivated(*o);
        }
        for (auto& c : o->components_) stopRoutinesOf(*c);
    }
    // Starts after the whole subtree has been disabled, and skips components that never awoke.
    // Nothing has been freed yet, so these callbacks and the services below can still reach every
    // object in the subtree.
    for (GameObject* o : all)
        for (auto& c : o->components_)
            if (c->awoken_) guarded(c.get(), "OnDestroy", [&c] { c->OnDestroy(); });
    for (GameObject* o : all)
        for (size_t i = 0; i < im.services.size(); ++i) im.services[i].second->objectDestroyed(*o);
    // Detach the root, then drop everything.
    if (Transform* p = root.transform_->parent_) {
        auto& ch = p->children_;
        ch.erase(std::remove(ch.begin(), ch.end(), root.transform_), ch.end());
        root.transform_->parent_ = nullptr;
    }
    // Only this subtree: other objects waiting for the end of the frame keep their place in the walk.
    behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(),
                                     [level](Component* c) { return c->go_->teardownLevel_ == level; }),
                      behaviours_.end());
    for (GameObject* o : all) {
        // Stopped a second time, because OnDestroy may have started new routines.
        for (auto& c : o->components_) stopRoutinesOf(*c);
        // Children go first so no transform points at a freed parent.
        o->transform_->children_.clear();
    }
    // Has to come before objects_ is erased, as the test reads each camera's object. The same goes
    // for behaviours_ above.
    std::erase_if(im.cameras, [level](const Camera* c) { return c->go_->teardownLevel_ == level; });
    objects_.erase(
        std::remove_if(objects_.begin(), objects_.end(),
                       [level](const std::unique_ptr<GameObject>& p) { return p->teardownLevel_ == level; }),
        objects_.end());
}

// Single components go first, then whole objects. Both loops run until their queue is empty, so
// what a callback queues for the running loop is still destroyed in this call.
void World::flushDestroyed() {
    auto& im = *impl_;
    while (!im.pendingComponents.empty()) {
        std::vector<Component*>& comps = im.flushComponents;
        comps.clear();
        // Takes the batch out of the queue, so callbacks can add to pendingComponents without
        // disturbing the walk over comps.
        comps.swap(im.pendingComponents);
        for (Component* c : comps) {
            GameObject& o = *c->go_;
            // Its object is going as well, and destroyNow will run the component's callbacks.
            // Handling it here too would be needless.
            if (o.pendingDestroy_) continue;
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                guarded(c, "OnDisable", [c] { c->OnDisable(); });
            }
            stopRoutinesOf(*c);
            if (c->awoken_) guarded(c, "OnDestroy", [c] { c->OnDestroy(); });
            behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), c), behaviours_.end());
            std::erase_if(im.cameras, [c](const Camera* k) { return k == c; });
            auto& v = o.components_;
            // Frees the component, so this comes last, after the raw pointers in behaviours_ and
            // cameras are gone.
            v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
        }
    }
    while (!pendingDestroy_.empty()) {
        std::vector<GameObject*>& roots = im.flushRoots;
        roots.clear();
        roots.swap(pendingDestroy_);
        // Keep only the top-most of each destroyed subtree, chosen before any is freed; OnDestroy may queue
        // more.
        std::vector<GameObject*>& tops = im.flushTops;
        tops.clear();
        // If A, its child B and an unrelated C are queued, only A and C are kept, and B goes with
        // A. Destroying B separately would touch freed memory once A was gone.
        for (GameObject* o : roots) {
            bool underAnother = false;
            for (Transform* t = o->transform_->parent_; t; t = t->parent_)
                if (std::find(roots.begin(), roots.end(), &t->gameObject()) != roots.end())
                    underAnother = true;
            if (!underAnother) tops.push_back(o);
        }
        for (GameObject* o : tops) destroyNow(*o);
    }
}

}  // namespace sf
