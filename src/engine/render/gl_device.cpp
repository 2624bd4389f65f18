// The device's GL objects: programs, stream buffers, fixed textures, GPU copies of meshes and
// images (uploaded again when their version changes), and reading the frame back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/gl_shaders.h"
#include "render/gl_state.h"

namespace sf {

namespace {

// Owns what the GPU needs to draw a frame and keeps it in step with the CPU side. Setup builds the
// quad programs, one mesh program, the quad vertex layout and the fixed textures; other mesh
// programs are linked when first asked for. Meshes and sprites are uploaded on first use and
// cached by address, with a weak owner and a version to tell when a copy is out of date. The sweep
// later drops entries whose owner is gone. All of it needs the GL context current.
GLuint compile(GLenum type, const char* defines, const char* body, std::string& err) {
    GLuint s = glCreateShader(type);
    // GL joins the three strings into one source, so the defines are in force throughout the body
    // and select its variant.
    const char* src[3] = {shaders::kHeader, defines, body};
    glShaderSource(s, 3, src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        err = std::string("shader did not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Builds a program from both stages, or returns 0 with the reason in `err`. Each failure path
// deletes what was made before it, so a failed build leaves no GL objects behind.
GLuint link(const char* defines, const char* vs, const char* fs, std::string& err) {
    GLuint v = compile(GL_VERTEX_SHADER, defines, vs, err);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, defines, fs, err);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here; GL frees them together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        err = std::string("shader did not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Sets the state of whichever texture is bound. With `mipmaps` true, the texture needs its full
// chain of levels, or GL treats it as incomplete and does not sample the image.
void clampedLinear(bool mipmaps) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Every mip level a 2x2 box filter of the one above (edge texels repeat on odd sizes), made on the CPU:
// a software driver's glGenerateMipmap draws through its blitter and compiles shaders for it, which was
// most of the first frame's time there.
void uploadWithMipmaps(int w, int h, const uint8_t* px) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    std::vector<uint8_t> above, level;
    const uint8_t* src = px;
    // Runs until both sides are 1, as a complete chain requires: 8x2 gives 4x1, 2x1 and 1x1.
    for (int lv = 1; w > 1 || h > 1; ++lv) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        level.resize(static_cast<size_t>(nw) * nh * 4);
        for (int y = 0; y < nh; ++y) {
            // The clamp takes effect once a side is down to 1: both rows are then row 0, and a 4x1
            // level is averaged along x only.
            const uint8_t* r0 = src + static_cast<size_t>(std::min(2 * y, h - 1)) * w * 4;
            const uint8_t* r1 = src + static_cast<size_t>(std::min(2 * y + 1, h - 1)) * w * 4;
            uint8_t* d = &level[static_cast<size_t>(y) * nw * 4];
            for (int x = 0; x < nw; ++x) {
                const size_t x0 = static_cast<size_t>(std::min(2 * x, w - 1)) * 4;
                const size_t x1 = static_cast<size_t>(std::min(2 * x + 1, w - 1)) * 4;
                // Adding 2 before the division rounds to nearest: 255, 255, 0, 0 sum to 510 and
                // give 512 / 4 = 128. Four times 255 still gives 255.
                for (int c = 0; c < 4; ++c)
                    d[x * 4 + c] =
                        static_cast<uint8_t>((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) / 4);
            }
        }
        glTexImage2D(GL_TEXTURE_2D, lv, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        // After the swap `src` reads the level just made from `above`, while `level` is free to be
        // overwritten on the next turn.
        above.swap(level);
        src = above.data();
        w = nw;
        h = nh;
    }
}

// A soft round spot: alpha falls from the middle; `hardness` is the solid part of the radius.
GLuint makeSpot(int n, float hardness) {
    std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            // Full alpha up to `hardness`, zero from the rim on, so `hardness` must be below 1.
            // With 0.35, a radius of 0.675 gives 0.325 / 0.65 = 0.5.
            float a = mathf::clamp01((1.0f - r) / (1.0f - hardness));
            // Smoothstep: the slope is zero at both ends, so neither the solid core nor the rim
            // shows an edge.
            a = a * a * (3 - 2 * a);
            uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(std::lround(mathf::clamp01(a) * 255.0f));
        }
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    clampedLinear(false);
    return t;
}

bool makeQuadProgram(GlDevice::State::QuadProgram& q, bool text, std::string& err) {
    q.prog = link(text ? "#define TEXT\n" : "", shaders::kQuadVS, shaders::kQuadFS, err);
    if (!q.prog) return false;
    q.mvp = glGetUniformLocation(q.prog, "uMVP");
    q.tex = glGetUniformLocation(q.prog, "uTex");
    q.outline = glGetUniformLocation(q.prog, "uOutline");
    q.outlineColor = glGetUniformLocation(q.prog, "uOutlineColor");
    q.soft = glGetUniformLocation(q.prog, "uSoft");
    // glUniform1i writes to the program in use, so it is made current first. The sampler stays on
    // texture unit 0 from then on.
    glUseProgram(q.prog);
    glUniform1i(q.tex, 0);
    return true;
}

// Records the layout of QuadVertex in a vertex array. Each attribute pointer remembers the buffer
// bound at the time of the call, so quadVbo must be bound before them.
void makeQuadStream(GlDevice::State& m) {
    glGenVertexArrays(1, &m.quadVao);
    glGenBuffers(1, &m.quadVbo);
    glGenBuffers(1, &m.instVbo);
    glBindVertexArray(m.quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.quadVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    // The colour follows five floats, hence offset 20. GL_TRUE maps its bytes to 0..1, so 255
    // reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex), reinterpret_cast<void*>(20));
    glBindVertexArray(0);
}

void makeFixedTextures(GlDevice::State& m, std::string& warning) {
    const uint8_t px[4] = {255, 255, 255, 255};
    glGenTextures(1, &m.white);
    glBindTexture(GL_TEXTURE_2D, m.white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m.spot = makeSpot(64, 0.35f);
    // Hardness 0 leaves no solid core: the fade starts at the very centre.
    m.blob = makeSpot(64, 0.0f);

    Font& f = Font::shared();
    // A missing font is a warning, not a failure, so the rest of the device still comes up.
    if (!f.ok()) warning = f.error() + "; texts are not drawn";
    glGenTextures(1, &m.fontTex);
    glBindTexture(GL_TEXTURE_2D, m.fontTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlas, Font::kAtlas, 0, GL_RED, GL_UNSIGNED_BYTE,
                 f.atlas().data());
    clampedLinear(false);
    // Records which atlas state the GPU holds, so that a later change of the atlas can be noticed.
    m.fontVersion = f.atlasVersion();
}

}  // namespace

GlDevice::GlDevice() : s_(std::make_unique<State>()) {}

GlDevice::~GlDevice() {
    // The context may already be gone at exit; GL names die with it.
}

bool GlDevice::init(std::string& error, std::string& warning) {
    State& m = *s_;
#ifndef __EMSCRIPTEN__  // a WebGL2 context is ES 3.0 by definition
    // epoxy gives major * 10 + minor, so 33 is 3.3, and the division and remainder below take it
    // apart again.
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is not available (have " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10) + ")";
        return false;
    }
#endif
    // The plain lit variant now, so a driver that cannot build them fails here; the rest on first use.
    if (!m.meshProgram(1)) {
        // meshProgram leaves its reason in `warning`, which here becomes the error of the failed
        // start.
        error = m.warning;
        return false;
    }
    if (!makeQuadProgram(m.quadProgs[0], false, error) || !makeQuadProgram(m.quadProgs[1], true, error))
        return false;
    makeQuadStream(m);
    makeFixedTextures(m, warning);
    // Rows are packed without padding from here on. One-byte texels need this at widths that are
    // not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return true;
}

// Packs the shader choice into bits: 1 lit, 2 textured, 4 fog. A lit, textured material in fog
// gives 7. Fog counts only when lit, so an unlit material keeps variant 0 or 2 with fog on or off.
int GlDevice::State::meshVariant(const Material& mat, bool fog) {
    const bool lit = !mat.unlit;
    return (lit ? 1 : 0) | (mat.mainTexture ? 2 : 0) | (lit && fog ? 4 : 0);
}

// Returns the program of a variant, linking it on first request, or null if it cannot be built.
// Callers must handle null. A new program is left current.
GlDevice::State::MeshProgram* GlDevice::State::meshProgram(int variant) {
    MeshProgram& p = meshProgs[variant];
    if (p.prog) return &p;
    // A failed variant is not tried again, so a broken shader costs one build and one warning
    // instead of one per draw.
    if (p.failed) return nullptr;
    // All three defines take 12 + 17 + 12 = 41 characters and the terminator, which fits in 64.
    char defines[64] = "";
    if (variant & 1) std::strcat(defines, "#define LIT\n");
    if (variant & 2) std::strcat(defines, "#define TEXTURED\n");
    if (variant & 4) std::strcat(defines, "#define FOG\n");
    std::string err;
    p.prog = link(defines, shaders::kMeshVS, shaders::kMeshFS, err);
    if (!p.prog) {
        p.failed = true;
        warning = "mesh shader variant " + std::to_string(variant) + ": " + err;
        return nullptr;
    }
    // A uniform that a variant does not use has location -1, and GL ignores writes to it, so all
    // variants can be set up alike.
    auto u = [&](const char* n) { return glGetUniformLocation(p.prog, n); };
    p.viewProj = u("uViewProj");
    p.color = u("uColor");
    p.tex = u("uTex");
    p.lightDir = u("uLightDir");
    p.lightColor = u("uLightColor");
    p.ambient = u("uAmbient");
    p.camPos = u("uCamPos");
    p.fogColor = u("uFogColor");
    p.fogDensity = u("uFogDensity");
    glUseProgram(p.prog);
    glUniform1i(p.tex, 0);
    p.constantsFrame = 0;
    return &p;
}

// Returns the GPU copy of a mesh, uploading it when it is new, replaced or changed; null for a
// mesh with nothing to draw. The pointer refers to the cache entry, which sweep may erase.
GlDevice::State::GpuMesh* GlDevice::State::gpuMesh(const Asset<Mesh>& a) {
    const Mesh* mesh = a.get();
    if (!mesh || mesh->triangles().empty()) return nullptr;
    GpuMesh& g = meshes[mesh];
    // The key is an address, which a new mesh can reuse after an old one is freed. Comparing
    // owners catches that even when the version numbers agree. A fresh entry has no owner and so
    // counts as stale.
    const bool stale = g.owner.expired() || g.owner.lock() != a.ptr;
    if (!stale && g.version == mesh->version()) return &g;
    // GL names are made once per entry; a later upload refills the same buffers.
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    g.owner = a.ptr;
    g.version = mesh->version();
    // Interleaved position, normal, uv; a mesh without normals gets computed ones.
    const size_t n = mesh->vertexCount();
    std::vector<Vec3> computed;
    const std::vector<Vec3>* normals = &mesh->normals();
    if (normals->size() != n) {
        // The asset is const and shared, so the normals are computed on a copy.
        Mesh copy = *mesh;
        copy.recalculateNormals();
        computed = copy.normals();
        normals = &computed;
    }
    // Eight floats per vertex make the stride of 32 bytes, with normals at byte 12 and uv at byte
    // 24.
    std::vector<float> data(n * 8);
    for (size_t i = 0; i < n; ++i) {
        Vec3 p = mesh->vertices()[i], q = (*normals)[i];
        // A uv list shorter than the vertices is filled up with the default Vec2.
        Vec2 t = i < mesh->uv().size() ? mesh->uv()[i] : Vec2{};
        float* d = &data[i * 8];
        d[0] = p.x, d[1] = p.y, d[2] = p.z, d[3] = q.x, d[4] = q.y, d[5] = q.z, d[6] = t.x, d[7] = t.y;
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
    // The index buffer binding is part of the vertex array, so it is bound while g.vao is, and the
    // array is released only afterwards.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    std::vector<uint32_t> idx(mesh->triangles().begin(), mesh->triangles().end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(),
                 GL_STATIC_DRAW);
    g.count = static_cast<GLsizei>(idx.size());
    glBindVertexArray(0);
    return &g;
}

// Resolves a key to a GL texture name. A Sprite key is dereferenced unchecked, so it must carry
// both pointers, as TextureKey::of sets them for a usable sprite.
GLuint GlDevice::State::texture(const TextureKey& k) {
    switch (k.builtin) {
        case TextureKey::Builtin::Sprite:
            return sprite(*k.asset, *k.sprite);
        case TextureKey::Builtin::White:
            return white;
        case TextureKey::Builtin::Spot:
            return spot;
        case TextureKey::Builtin::Blob:
            return blob;
        case TextureKey::Builtin::Font:
            return fontTex;
    }
    return white;
}

GLuint GlDevice::State::sprite(const AssetBase& a, const Sprite& s) {
    // Repeats the size test of TextureKey::of right before the upload, which reads width * height
    // * 4 bytes.
    if (s.width <= 0 || s.height <= 0 || s.pixels.size() < static_cast<size_t>(s.width) * s.height * 4)
        return white;
    GpuTex& g = textures[&s];
    // Same test as for meshes: a reused address shows up as a different owner, an edited image as
    // a different version.
    const bool stale = g.owner.expired() || g.owner.lock() != a.ptr;
    if (!stale && g.version == s.version) return g.tex;
    if (!g.tex) glGenTextures(1, &g.tex);
    g.owner = a.ptr;
    g.version = s.version;
    glBindTexture(GL_TEXTURE_2D, g.tex);
    uploadWithMipmaps(s.width, s.height, s.pixels.data());
    clampedLinear(true);
    return g.tex;
}

// Deletes the GL objects of cache entries whose owner has expired. The cached owners do not keep
// assets alive, so an entry expires as soon as the last real owner lets go.
void GlDevice::sweep() {
    State& m = *s_;
    for (auto it = m.meshes.begin(); it != m.meshes.end();) {
        if (it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            // erase returns the next entry, so only the other branch advances the iterator.
            it = m.meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m.textures.begin(); it != m.textures.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.tex);
            it = m.textures.erase(it);
        } else {
            ++it;
        }
    }
}

void GlDevice::readPixels(int w, int h, std::vector<uint8_t>& rgba) {
    rgba.resize(static_cast<size_t>(w) * h * 4);
    // The back buffer is undefined after a swap, so the read has to come before the frame is
    // presented.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows start at the bottom; images start at the top.
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    // Swaps rows from both ends inward: with h = 5, rows 0 and 4, then 1 and 3. The middle row of
    // an odd height stays in place.
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = &rgba[static_cast<size_t>(y) * w * 4];
        uint8_t* b = &rgba[static_cast<size_t>(h - 1 - y) * w * 4];
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
    }
    // Blending leaves arbitrary alpha in the frame; forcing 255 makes the picture opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

}  // namespace sf
