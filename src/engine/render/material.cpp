// Materials and sprites: files under content/, loaded once per world and shared.
#include <stb_image.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "data/assets.h"
#include "data/json_reader.h"
#include "render/render_assets.h"

namespace sf {

using json = nlohmann::json;

// The returned view points into the stored tag or at the caller's fallback, so it must not outlive
// either or a change to the tags.
std::string_view Material::getOverrideTag(std::string_view tag, std::string_view fallback) const {
    for (auto& [k, v] : tags_)
        if (k == tag) return v;
    return fallback;
}

// Overwrites an existing tag rather than adding a second, which keeps tags unique; getOverrideTag
// stops at the first match.
void Material::setOverrideTag(std::string_view tag, std::string_view value) {
    for (auto& [k, v] : tags_)
        if (k == tag) {
            v.assign(value);
            return;
        }
    tags_.emplace_back(std::string(tag), std::string(value));
}

// The RenderType tag wins over the transparent field, which counts only when the tag is missing or
// has some other value.
bool Material::blends() const {
    std::string_view rt = getOverrideTag("RenderType");
    if (rt == "Transparent") return true;
    if (rt == "Opaque") return false;
    return transparent;
}

int32_t Material::effectiveRenderQueue() const {
    // A negative queue means unset: a blending material then gets 3000 and an opaque one 2000,
    // while an explicit 2450 is returned as it is.
    if (renderQueue >= 0) return renderQueue;
    return blends() ? 3000 : 2000;
}

// Decodes to four channels whatever the file holds, so pixels is always width * height * 4 bytes.
// Failure returns null with the decoder's reason in error.
std::shared_ptr<Sprite> Sprite::fromPng(const void* data, size_t size, std::string& error) {
    int w = 0, h = 0, n = 0;
    unsigned char* px =
        stbi_load_from_memory(static_cast<const unsigned char*>(data), static_cast<int>(size), &w, &h, &n, 4);
    if (!px) {
        const char* why = stbi_failure_reason();
        error = std::string("not a readable PNG image (") + (why ? why : "unknown reason") + ")";
        return nullptr;
    }
    auto s = std::make_shared<Sprite>();
    s->width = w;
    s->height = h;
    // Widened to size_t before multiplying, so a large image does not overflow int. The copy lets
    // the decoder's buffer be freed just below.
    s->pixels.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(px);
    return s;
}

// Reads in binary so that no bytes are translated. Returns false, with out untouched, when the
// file cannot be opened; an empty file gives true and an empty string.
bool readFileBytes(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

// Made on first request and then shared, so a change to it shows on everything that uses it.
std::shared_ptr<Material> RenderAssets::defaultMaterial() {
    if (!default_) {
        default_ = std::make_shared<Material>();
        default_->name = "Default-Material";
        default_->color = {0.85f, 0.85f, 0.85f, 1};
    }
    return default_;
}

namespace {

using Step = JsonReader::Step;

// Builds a new material on each call and leaves the materials cache alone; loadMaterial and
// materialReloader decide where the result goes.
std::shared_ptr<Material> parseMaterial(World& w, const std::string& rel) {
    const json j = readJsonFile(w, rel);
    JsonReader r(rel);
    r.object(j, "an object with the material's fields");
    // The last branch of the chain below takes its key to be tags, so this list and the chain must
    // change together.
    r.onlyKeys(j, {"color", "unlit", "transparent", "renderQueue", "texture", "tags"});
    auto m = std::make_shared<Material>();
    m->name = rel;
    bool tagsGiven = false;
    for (auto& [k, v] : j.items()) {
        Step s(r, k);
        if (k == "color") {
            m->color = r.colour(v);
        } else if (k == "unlit" || k == "transparent") {
            (k == "unlit" ? m->unlit : m->transparent) = r.boolean(v);
        } else if (k == "renderQueue") {
            m->renderQueue = r.integer(v);
            // -1 is allowed because it stands for unset, which effectiveRenderQueue resolves.
            if (m->renderQueue < -1 || m->renderQueue > 5000)
                r.fail("expected a render queue in -1..5000, got " + v.dump());
        } else if (k == "texture") {
            // Goes through the sprite cache, so materials naming the same image share one sprite.
            m->mainTexture = loadSprite(w, checkContentPath(w, r.string(v), r.where()));
        } else {
            r.object(v, "{\"RenderType\": \"Opaque\"}-style pairs");
            for (auto& [tk, tv] : v.items()) {
                Step t(r, tk);
                m->setOverrideTag(tk, r.string(tv));
            }
            tagsGiven = true;
        }
    }
    // Waits until the loop is done, so the order of keys in the file does not matter. A file with
    // only "transparent": true gets the tag Transparent, and so blends in queue 3000. From then on
    // the tag, not the field, decides in blends().
    if (!tagsGiven) m->setOverrideTag("RenderType", m->transparent ? "Transparent" : "Opaque");
    return m;
}

// Import settings beside the image: "sprites/x.sprite.json" for "sprites/x.png".
void readSpriteSettings(World& w, const std::string& rel, Sprite& s) {
    std::string side = rel.substr(0, rel.rfind('.')) + ".sprite.json", bytes;
    // The settings file is optional: without one the sprite keeps its defaults.
    if (!readFileBytes(w.contentPath(side), bytes)) return;
    const json j = parseJsonText(bytes, side);
    JsonReader r(side);
    r.object(j, "an object with the sprite's import settings");
    r.onlyKeys(j, {"border", "pivot", "pixelsPerUnit"});
    for (auto& item : j.items()) {
        // Named references, not a structured binding: the lambda below captures them.
        const std::string& k = item.key();
        const json& v = item.value();
        Step at(r, k);
        // Room for the longest list read here, the four border numbers.
        float a[4];
        auto nonNegative = [&](size_t n) {
            r.numbers(v, n, n, a);
            for (size_t i = 0; i < n; ++i)
                if (a[i] < 0) r.fail("expected numbers of 0 or more, got " + jsonKindOf(v[i]));
        };
        if (k == "border") {
            nonNegative(4);
            for (int i = 0; i < 4; ++i) s.border[i] = a[i];
        } else if (k == "pivot") {
            nonNegative(2);
            s.pivot = {a[0], a[1]};
        } else {
            s.pixelsPerUnit = r.number(v);
            // Written as a negated test so that NaN is refused along with zero and negatives.
            if (!(s.pixelsPerUnit > 0)) r.fail("expected a number above 0, got " + v.dump());
        }
    }
}

// These three adapters drop the static type to fit the loader registry. They call the public load
// functions, so assets requested by type come from the same caches.
std::shared_ptr<void> materialLoader(World& w, const std::string& rel) {
    return loadMaterial(w, rel).shared();
}
std::shared_ptr<void> spriteLoader(World& w, const std::string& rel) {
    return loadSprite(w, rel).shared();
}
std::shared_ptr<void> meshLoader(World& w, const std::string& rel) {
    return primitiveMesh(w, rel).shared();
}

// In place, so every renderer already drawing the material shows the new look at once.
bool materialReloader(World& w, const std::string& rel) {
    // A world without render assets, or a path not in the material cache, has nothing to refresh
    // and reports false.
    RenderAssets* assets = w.findService<RenderAssets>();
    if (!assets) return false;
    auto it = assets->materials.find(rel);
    if (it == assets->materials.end()) return false;
    // Parsed in full before the assignment, so a file that fails to parse leaves the old material
    // as it was. The assignment replaces all its fields, including values changed in code since
    // loading.
    std::shared_ptr<Material> fresh = parseMaterial(w, rel);
    *it->second = *fresh;
    return true;
}

// The file-scope object below runs this constructor during static initialisation, so no other code
// has to call it.
struct RegisterLoaders {
    RegisterLoaders() {
        registerAssetReloader(&materialReloader);
        registerAssetLoader(typeid(Material), &materialLoader);
        registerAssetLoader(typeid(Sprite), &spriteLoader);
        registerAssetLoader(typeid(Mesh), &meshLoader);
    }
} registerLoaders;

}  // namespace

// The path as given is the cache key. An entry is added only after parsing succeeds, so a failed
// load is tried again on the next call.
Asset<Material> loadMaterial(World& w, std::string_view path) {
    auto& cache = w.service<RenderAssets>().materials;
    if (auto it = cache.find(path); it != cache.end()) return {it->second, it->first};
    auto m = parseMaterial(w, std::string(path));
    cache.emplace(std::string(path), m);
    return {m, std::string(path)};
}

Asset<Sprite> loadSprite(World& w, std::string_view path) {
    auto& cache = w.service<RenderAssets>().sprites;
    if (auto it = cache.find(path); it != cache.end()) return {it->second, it->first};
    std::string rel(path), bytes, err;
    if (!readFileBytes(w.contentPath(rel), bytes))
        throw LoadError("content/" + rel + ": cannot read the image file");
    auto s = Sprite::fromPng(bytes.data(), bytes.size(), err);
    if (!s) throw LoadError("content/" + rel + ": " + err);
    s->path = rel;
    // Read before the sprite is cached, so bad settings fail the load instead of leaving a
    // half-configured sprite for later callers.
    readSpriteSettings(w, rel, *s);
    cache.emplace(rel, s);
    return {s, rel};
}

// Callers asking for the same name share one mesh, so editing it changes the shape for all of
// them.
Asset<Mesh> primitiveMesh(World& w, std::string_view name) {
    auto& cache = w.service<RenderAssets>().meshes;
    if (auto it = cache.find(name); it != cache.end()) return {it->second, it->first};
    auto m = Mesh::primitive(name);
    if (!m)
        throw LoadError("unknown mesh \"" + std::string(name) +
                        "\": expected one of Cube, Sphere, Capsule, Cylinder, Plane, Quad");
    cache.emplace(std::string(name), m);
    return {m, std::string(name)};
}

}  // namespace sf
