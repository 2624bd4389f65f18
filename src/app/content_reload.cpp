#include "content_reload.h"

#include <algorithm>
#include <exception>

#include "engine/data/assets.h"

namespace sf {

ContentReload::ContentReload(World& w, std::string scene)
    : watch_(w.options().contentDir.empty() ? w.contentPath("") : w.options().contentDir),
      scene_(std::move(scene)) {
    // As the watch names it, so "./scenes/main.json" is still the scene.
    try {
        scene_ = checkContentPath(w, scene_, "scene");
    } catch (const std::exception&) {
    }
    if (!watch_.ok()) w.log().alert("hot reload: off (" + watch_.why() + ")");
}

void ContentReload::poll(World& w, double realSeconds) {
    fresh_.clear();
    watch_.poll(fresh_);
    if (!fresh_.empty()) {
        pending_.insert(pending_.end(), fresh_.begin(), fresh_.end());
        quiet_ = 0;
        return;
    }
    if (pending_.empty()) return;
    quiet_ += realSeconds;
    if (quiet_ >= kSettleSeconds) apply(w);
}

void ContentReload::apply(World& w) {
    std::sort(pending_.begin(), pending_.end());
    pending_.erase(std::unique(pending_.begin(), pending_.end()), pending_.end());
    bool level = false, scene = false;
    for (const std::string& rel : pending_) {
        if (rel == scene_) {
            scene = true;
            continue;
        }
        // Only files the running game has loaded matter; anything else (a backup, a new file) waits until
        // something names it.
        try {
            if (w.reloadTemplate(rel) || reloadAsset(w, rel)) level = true;
        } catch (const std::exception& e) {
            message_ = e.what();
            w.log().alert("hot reload: " + message_ + " (the running level is kept)");
            pending_.clear();
            return;
        }
    }
    pending_.clear();
    if (scene) {
        // The scene's own start builds the level, with whatever templates were read above.
        try {
            w.reloadScene(scene_);
        } catch (const std::exception& e) {
            message_ = e.what();
            w.log().alert("hot reload: " + message_ + " (the running scene is kept)");
            return;
        }
        message_.clear();
        ++reloads_;
        w.log().write("hot reload: scene reloaded");
        return;
    }
    if (!level) return;
    message_.clear();
    ++reloads_;
    if (Component* gm = publishedInstance("GameManager")) {
        const TypeDesc* t = gm->type();
        if (const MethodDesc* m = t->method("RebuildLevel"))
            w.guarded(gm, "RebuildLevel", [&] { invokeMethod(*m, t->self(gm), Arg{}); });
    }
    w.log().write("hot reload: level rebuilt");
}

}  // namespace sf
