// Loading scenes and templates into a world, and instantiating templates.
#include "core/world_impl.h"
#include "data/assets.h"
#include "data/loader.h"

namespace sf {

using json = nlohmann::json;

const std::string& Prefab::name() const {
    static const std::string none;
    if (data) collectParse(*data);
    return data ? data->rootName : none;
}

namespace {

void setDoc(detail::TemplateData& d, json doc) {
    d.doc = std::move(doc);
    d.rootName = "GameObject";
    if (d.doc.is_object() && d.doc.contains("name") && d.doc["name"].is_string())
        d.rootName = d.doc["name"].get<std::string>();
}

// What an error of a deferred template reads like: the same as when its scene was loaded at once.
std::string namedError(const detail::TemplateData& d, const std::string& what) {
    return d.namedAt + ": template " + d.path + " is not usable: " + what;
}

}  // namespace

void collectParse(const detail::TemplateData& cd) {
    if (!cd.parsing.valid()) return;
    auto& d = const_cast<detail::TemplateData&>(cd);  // the parse is filled in on first look
    try {
        setDoc(d, d.parsing.get());
    } catch (const std::exception& e) {
        d.error = namedError(d, e.what());
    }
}

Prefab deferTemplate(World& w, const std::string& rel, const std::string& where) {
    auto& im = WorldAccess::impl(w);
    if (auto it = im.templates.find(rel); it != im.templates.end()) return {rel, it->second};
    const std::string full = w.contentPath(rel);
    checkDataFile(full, rel);  // a wrong path still fails the scene, at its field
    auto data = std::make_shared<detail::TemplateData>();
    data->path = rel;
    data->namedAt = where;
    data->checked = false;
#ifdef __EMSCRIPTEN__
    constexpr auto how = std::launch::deferred;  // no threads in the page: parsed when first needed
#else
    constexpr auto how = std::launch::async;
#endif
    data->sources = std::make_shared<SourceTable>();
    data->sources->file = std::make_shared<SourceFile>();
    data->sources->file->path = rel;
    // Only file reading and JSON: the worker touches no world state. The hash it sets is read only
    // after the parse is taken, which orders the read after the worker's write.
    data->parsing = std::async(
        how, [full, rel, file = data->sources->file] { return readJsonAt(full, rel, &file->hash); });
    im.templates[rel] = data;
    im.unchecked.push_back(data);
    return {rel, data};
}

void World::awakeTree(const std::vector<GameObject*>& created) {
    // Inactive ones too: their first activation comes mid-level.
    for (GameObject* o : created)
        for (size_t k = 0; !o->pendingDestroy_ && k < o->components_.size(); ++k) prepare(*o->components_[k]);
    for (size_t i = 0; i < created.size(); ++i) {
        GameObject* o = created[i];
        if (o->pendingDestroy_ || !o->activeInHierarchy_) continue;
        for (size_t k = 0; k < o->components_.size(); ++k) {
            if (!o->activeInHierarchy_) break;
            awakeAndEnable(*o->components_[k]);
        }
    }
}

void World::discardTree(GameObject& root) {
    destroyNow(root);
}

std::vector<GameObject*> World::loadScene(std::string_view path) {
    std::string rel = checkContentPath(*this, path, "scene");
    auto sources = std::make_shared<SourceTable>();
    sources->file = std::make_shared<SourceFile>();
    sources->file->path = rel;
    json doc = readJsonFile(*this, rel, &sources->file->hash);
    Loader L(*this, rel);
    L.recordSource(std::move(sources));
    std::vector<GameObject*> roots;
    ++impl_->building;
    try {
        roots = L.buildScene(doc);
        L.resolve();
    } catch (...) {
        --impl_->building;
        Loader::discard(*this, L.created);
        throw;
    }
    --impl_->building;
    awakeTree(L.created);
    return roots;
}

std::vector<GameObject*> World::reloadScene(std::string_view path) {
    std::string rel = checkContentPath(*this, path, "scene");
    json doc = readJsonFile(*this, rel);
    {
        Loader L(*this, rel);
        ++impl_->building;
        try {
            L.buildScene(doc);
            L.resolve();
        } catch (...) {
            --impl_->building;
            Loader::discard(*this, L.created);
            throw;
        }
        --impl_->building;
        Loader::discard(*this, L.created);
    }
    // One root at a time: a teardown's callbacks may change which objects are left.
    for (;;) {
        GameObject* root = nullptr;
        for (const auto& o : objects_)
            if (!o->pendingDestroy_ && !o->transform().parent()) {
                root = o.get();
                break;
            }
        if (!root) break;
        destroyNow(*root);
    }
    return loadScene(rel);
}

// Builds the template once without callbacks, so every error in it shows before it is used.
void World::checkTemplate(detail::TemplateData& d) {
    Loader L(*this, d.path);
    OpenTemplate guard(impl_->openTemplates, d.path);
    ++impl_->building;
    GameObject* root = nullptr;
    d.checking = true;
    try {
        root = &L.buildObject(d.doc, nullptr, "");
        L.resolve();
        d.checking = false;
    } catch (...) {
        d.checking = false;
        --impl_->building;
        Loader::discard(*this, L.created);
        throw;
    }
    --impl_->building;
    discardTree(*root);
    d.checked = true;
}

// A deferred template made usable: its parse taken and its first build done; throws its LoadError.
void World::readyTemplate(const detail::TemplateData& cd) {
    collectParse(cd);
    auto& d = const_cast<detail::TemplateData&>(cd);
    if (d.error.empty() && !d.checked) {
        try {
            checkTemplate(d);
        } catch (const LoadError& e) {
            d.error = namedError(d, e.what());
        }
    }
    if (d.error.empty()) return;
    d.raised = true;
    throw LoadError(d.error);
}

Prefab World::loadTemplate(std::string_view path) {
    std::string rel = checkContentPath(*this, path, "template");
    auto& cache = impl_->templates;
    if (auto it = cache.find(rel); it != cache.end()) {
        std::shared_ptr<detail::TemplateData> d = it->second;
        collectParse(*d);
        // A deferred one that failed is read again here, so the error names the template itself.
        if (d->error.empty()) {
            if (!d->checked) readyTemplate(*d);
            return {rel, d};
        }
        cache.erase(it);
    }
    auto data = std::make_shared<detail::TemplateData>();
    data->path = rel;
    data->sources = std::make_shared<SourceTable>();
    data->sources->file = std::make_shared<SourceFile>();
    data->sources->file->path = rel;
    setDoc(*data, readJsonFile(*this, rel, &data->sources->file->hash));
    cache[rel] = data;
    try {
        checkTemplate(*data);
    } catch (...) {
        cache.erase(rel);
        throw;
    }
    return {rel, data};
}

bool World::checkNextTemplate() {
    auto& queue = impl_->unchecked;
    while (!queue.empty()) {
        std::shared_ptr<detail::TemplateData> d = std::move(queue.front());
        queue.pop_front();
        if (d->checked || d->raised) continue;
        try {
            readyTemplate(*d);
        } catch (const LoadError& e) {
            log().alert(e.what());
        }
        return true;
    }
    return false;
}

bool World::reloadTemplate(std::string_view path) {
    std::string rel = checkContentPath(*this, path, "template");
    auto& cache = impl_->templates;
    auto it = cache.find(rel);
    if (it == cache.end()) return false;
    std::shared_ptr<detail::TemplateData> old = it->second;
    cache.erase(it);
    Prefab fresh;
    try {
        fresh = loadTemplate(rel);
    } catch (...) {
        cache[rel] = old;
        throw;
    }
    // The new parse goes into the shared data, so the Prefabs already held (a level list) see it.
    if (old->parsing.valid()) old->parsing.wait();
    old->parsing = {};
    old->doc = std::move(fresh.data->doc);
    old->sources = fresh.data->sources;
    old->rootName = fresh.data->rootName;
    old->checked = true;
    old->error.clear();
    old->raised = false;
    cache[rel] = old;
    return true;
}

GameObject& World::instantiate(const Prefab& p, Transform* parent) {
    return instantiateAt(p, parent, nullptr, nullptr);
}

GameObject& World::instantiate(const Prefab& p, Vec3 position, Quat rotation, Transform* parent) {
    return instantiateAt(p, parent, &position, &rotation);
}

GameObject& World::instantiateAt(const Prefab& p, Transform* parent, const Vec3* position,
                                 const Quat* rotation) {
    if (!p) throw MissingReference("instantiate: missing template");
    collectParse(*p.data);
    // A deferred template's first instance is its check as well.
    auto& d = const_cast<detail::TemplateData&>(*p.data);
    if (!d.error.empty()) {
        d.raised = true;
        throw LoadError(d.error);
    }
    const bool first = !d.checked;
    Loader L(*this, d.path);
    L.recordSource(d.sources);
    OpenTemplate guard(impl_->openTemplates, d.path);
    ++impl_->building;
    GameObject* root = nullptr;
    if (first) d.checking = true;
    try {
        root = &L.buildObject(d.doc, parent, "");
        L.resolve();
        // Placed before any callback runs, so creation sees the final pose.
        if (position) {
            root->transform().setPositionAndRotation(*position, *rotation);
            auto src = std::make_shared<SourceInfo>(*root->source());
            src->placedByCode = true;
            root->setSource(std::move(src));
        }
    } catch (const LoadError& e) {
        --impl_->building;
        Loader::discard(*this, L.created);
        if (!first) throw;
        d.checking = false;
        d.error = namedError(d, e.what());
        d.raised = true;
        throw LoadError(d.error);
    } catch (...) {
        --impl_->building;
        Loader::discard(*this, L.created);
        if (first) d.checking = false;
        throw;
    }
    if (first) d.checking = false;
    d.checked = true;
    --impl_->building;
    if (impl_->hooks) impl_->hooks->instantiate(impl_->hooks->ctx, p, *root);
    awakeTree(L.created);
    return *root;
}

}  // namespace sf
