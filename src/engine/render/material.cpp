// Materials and sprites: files under content/, loaded once per world and shared.
#include <stb_image.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "data/assets.h"
#include "data/json_text.h"
#include "render/render_assets.h"

namespace sf {

using json = nlohmann::json;

std::string_view Material::getOverrideTag(std::string_view tag, std::string_view fallback) const {
    for (auto& [k, v] : tags_)
        if (k == tag) return v;
    return fallback;
}

void Material::setOverrideTag(std::string_view tag, std::string_view value) {
    for (auto& [k, v] : tags_)
        if (k == tag) {
            v.assign(value);
            return;
        }
    tags_.emplace_back(std::string(tag), std::string(value));
}

bool Material::blends() const {
    std::string_view rt = getOverrideTag("RenderType");
    if (rt == "Transparent") return true;
    if (rt == "Opaque") return false;
    return transparent;
}

int32_t Material::effectiveRenderQueue() const {
    if (renderQueue >= 0) return renderQueue;
    return blends() ? 3000 : 2000;
}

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
    s->pixels.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(px);
    return s;
}

bool readFileBytes(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

std::shared_ptr<Material> RenderAssets::defaultMaterial() {
    if (!default_) {
        default_ = std::make_shared<Material>();
        default_->name = "Default-Material";
        default_->color = {0.85f, 0.85f, 0.85f, 1};
    }
    return default_;
}

namespace {

[[noreturn]] void bad(const std::string& file, const std::string& field, const std::string& what) {
    throw LoadError("content/" + file + ": field \"" + field + "\": " + what);
}

Color parseColor(const json& j, const std::string& file, const std::string& field) {
    if (j.is_string()) {
        Color c;
        if (parseHexColor(j.get<std::string>(), c)) return c;
    } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) bad(file, field, "expected numbers in [r, g, b, a]");
            c[i] = j[i].get<float>();
        }
        return {c[0], c[1], c[2], c[3]};
    }
    bad(file, field, "expected a colour \"#rrggbb\" or [r, g, b, a], got " + j.dump());
}

std::shared_ptr<Material> parseMaterial(World& w, const std::string& rel) {
    std::string bytes;
    if (!readFileBytes(w.contentPath(rel), bytes))
        throw LoadError("content/" + rel + ": cannot read the material file");
    json j = json::parse(bytes, nullptr, false);
    if (j.is_discarded()) throw LoadError("content/" + rel + ": not valid JSON");
    if (!j.is_object())
        throw LoadError("content/" + rel + ": expected a JSON object with the material's fields");
    auto m = std::make_shared<Material>();
    m->name = rel;
    bool tagsGiven = false;
    for (auto& [k, v] : j.items()) {
        if (k == "color")
            m->color = parseColor(v, rel, k);
        else if (k == "unlit" || k == "transparent") {
            if (!v.is_boolean()) bad(rel, k, "expected true or false, got " + v.dump());
            (k == "unlit" ? m->unlit : m->transparent) = v.get<bool>();
        } else if (k == "renderQueue") {
            if (!v.is_number_integer() || v.get<int64_t>() < -1 || v.get<int64_t>() > 5000)
                bad(rel, k, "expected an integer in -1..5000, got " + v.dump());
            m->renderQueue = v.get<int32_t>();
        } else if (k == "texture") {
            if (!v.is_string()) bad(rel, k, "expected a PNG path, got " + v.dump());
            std::string where = "content/" + rel + ": field \"texture\"";
            m->mainTexture = loadSprite(w, checkContentPath(w, v.get<std::string>(), where));
        } else if (k == "tags") {
            if (!v.is_object())
                bad(rel, k, "expected {\"RenderType\": \"Opaque\"}-style pairs, got " + v.dump());
            for (auto& [tk, tv] : v.items()) {
                if (!tv.is_string()) bad(rel, "tags/" + tk, "expected a string, got " + tv.dump());
                m->setOverrideTag(tk, tv.get<std::string>());
            }
            tagsGiven = true;
        } else {
            bad(rel, k, "unknown field (known: color, unlit, transparent, renderQueue, texture, tags)");
        }
    }
    if (!tagsGiven) m->setOverrideTag("RenderType", m->transparent ? "Transparent" : "Opaque");
    return m;
}

// Import settings beside the image: "sprites/x.sprite.json" for "sprites/x.png".
void readSpriteSettings(World& w, const std::string& rel, Sprite& s) {
    std::string side = rel.substr(0, rel.rfind('.')) + ".sprite.json", bytes;
    if (!readFileBytes(w.contentPath(side), bytes)) return;
    json j = json::parse(bytes, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw LoadError("content/" + side + ": expected a JSON object");
    for (auto& item : j.items()) {
        // Named references, not a structured binding: the lambda below captures them.
        const std::string& k = item.key();
        const json& v = item.value();
        auto nums = [&](size_t n) {
            if (!v.is_array() || v.size() != n)
                bad(side, k, "expected " + std::to_string(n) + " numbers, got " + v.dump());
            for (auto& e : v)
                if (!e.is_number() || e.get<float>() < 0)
                    bad(side, k, "expected numbers of 0 or more, got " + v.dump());
        };
        if (k == "border") {
            nums(4);
            for (int i = 0; i < 4; ++i) s.border[i] = v[i].get<float>();
        } else if (k == "pivot") {
            nums(2);
            s.pivot = {v[0].get<float>(), v[1].get<float>()};
        } else if (k == "pixelsPerUnit") {
            if (!v.is_number() || v.get<float>() <= 0)
                bad(side, k, "expected a number above 0, got " + v.dump());
            s.pixelsPerUnit = v.get<float>();
        } else {
            bad(side, k, "unknown field (known: border, pivot, pixelsPerUnit)");
        }
    }
}

std::shared_ptr<void> materialLoader(World& w, const std::string& rel) {
    return loadMaterial(w, rel).shared();
}
std::shared_ptr<void> spriteLoader(World& w, const std::string& rel) {
    return loadSprite(w, rel).shared();
}
std::shared_ptr<void> meshLoader(World& w, const std::string& rel) {
    return primitiveMesh(w, rel).shared();
}

struct RegisterLoaders {
    RegisterLoaders() {
        registerAssetLoader(typeid(Material), &materialLoader);
        registerAssetLoader(typeid(Sprite), &spriteLoader);
        registerAssetLoader(typeid(Mesh), &meshLoader);
    }
} registerLoaders;

}  // namespace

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
    readSpriteSettings(w, rel, *s);
    cache.emplace(rel, s);
    return {s, rel};
}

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
