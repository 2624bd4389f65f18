// OpenGL 3.3 core drawing: opaque meshes instanced and batched by material, blob shadows,
// blended renderers far to near, then the UI canvas. Every per-frame list is reused.
#include "render/gl_renderer.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/render.h"
#include "platform/text3d.h"
#include "platform/ui.h"
#include "render/font.h"
#include "render/render_assets.h"

namespace sf {

namespace {

const char* kMeshVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUV;
void main() {
    vec4 w = aModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = transpose(inverse(mat3(aModel))) * aNormal;
    vUV = aUV;
    gl_Position = uViewProj * w;
}
)";

const char* kMeshFS = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUV;
uniform vec4 uColor;
uniform int uUnlit;
uniform int uHasTex;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 frag;
void main() {
    vec4 base = uColor;
    if (uHasTex == 1) base *= texture(uTex, vec2(vUV.x, 1.0 - vUV.y));
    vec3 c = base.rgb;
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float d = max(dot(n, -uLightDir), 0.0);
        vec3 amb = uAmbient * (0.85 + 0.15 * n.y);
        c = base.rgb * (amb + uLightColor * d);
        if (uFog == 1) {
            float f = uFogDensity * length(vWorld - uCamPos);
            c = mix(uFogColor, c, clamp(exp(-f * f), 0.0, 1.0));
        }
    }
    frag = vec4(c, base.a);
}
)";

const char* kQuadVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uMVP;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uMVP * vec4(aPos, 1.0);
}
)";

// Mode 0: colour times texture. Mode 1: signed-distance text, with an outline below `uOutline`.
const char* kQuadFS = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uMode;
uniform float uOutline;
uniform vec4 uOutlineColor;
uniform float uSoft;
out vec4 frag;
void main() {
    if (uMode == 0) {
        frag = vColor * texture(uTex, vUV);
    } else {
        float d = texture(uTex, vUV).r;
        float w = max(fwidth(d) * 0.7, uSoft);
        float fill = smoothstep(0.5 - w, 0.5 + w, d);
        float edge = 0.5 - uOutline;
        float outer = smoothstep(edge - w, edge + w, d);
        vec4 c = uOutline > 0.0 ? mix(uOutlineColor, vColor, fill) : vColor;
        frag = vec4(c.rgb, c.a * (uOutline > 0.0 ? outer : fill));
    }
    if (frag.a <= 0.002) discard;
}
)";

struct DVert {
    float x, y, z, u, v;
    uint8_t r, g, b, a;
};

uint8_t u8(float v) {
    return static_cast<uint8_t>(std::lround(mathf::clamp01(v) * 255.0f));
}

GLuint compile(GLenum type, const char* src, std::string& err) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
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

GLuint link(const char* vs, const char* fs, std::string& err) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, err);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, err);
    if (!f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        err = std::string("shader did not link: ") + log;
        return 0;
    }
    return p;
}

// A soft round spot: alpha falls from the middle; `power` shapes the falloff.
GLuint makeSpot(int n, float hardness) {
    std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            float a = mathf::clamp01((1.0f - r) / (1.0f - hardness));
            a = a * a * (3 - 2 * a);
            uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = u8(a);
        }
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

}  // namespace

struct GlRenderer::Impl {
    struct GpuMesh {
        std::weak_ptr<void> owner;
        uint32_t version = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
    };
    struct GpuTex {
        std::weak_ptr<void> owner;
        uint32_t version = 0;
        GLuint tex = 0;
    };
    struct Opaque {
        int32_t queue;
        const Material* mat;
        GpuMesh* mesh;
        Mat4 model;
    };
    enum class Kind : uint8_t { Mesh, Sprite, Text, Line, Particles };
    struct Blend {
        int32_t queue, order;
        float dist;
        Kind kind;
        Renderer* r;
    };
    struct Cmd {
        bool mesh = false;
        bool ui = false;
        // Quads.
        GLuint tex = 0;
        int mode = 0;
        float outline = 0, soft = 0;
        Color outlineColor;
        int first = 0, count = 0;
        // Meshes.
        GpuMesh* gm = nullptr;
        const Material* mat = nullptr;
        int inst = 0, instCount = 0;
        bool blend = false;
    };

    GLuint meshProg = 0, quadProg = 0;
    GLint mViewProj, mColor, mUnlit, mHasTex, mTex, mLightDir, mLightColor, mAmbient, mCamPos, mFog,
        mFogColor, mFogDensity;
    GLint qMVP, qTex, qMode, qOutline, qOutlineColor, qSoft;
    GLuint quadVao = 0, quadVbo = 0, instVbo = 0;
    size_t quadBytes = 0, instBytes = 0;
    GLuint white = 0, spot = 0, blob = 0, fontTex = 0;
    uint32_t fontVersion = 0;
    int width = 540, height = 960;

    std::unordered_map<const void*, GpuMesh> meshes;
    std::unordered_map<const void*, GpuTex> textures;
    std::vector<Opaque> opaque;
    std::vector<Blend> blends;
    std::vector<Renderer*> casters;
    std::vector<Bounds> receivers;
    std::vector<DVert> verts;
    std::vector<float> instances;
    std::vector<Cmd> cmds;
    std::vector<GlyphQuad> glyphs;
    std::string overlay;
    int64_t frames = 0;

    Mat4 viewProj, ui;
    Vec3 camPos, camRight{1, 0, 0}, camUp{0, 1, 0}, camFwd{0, 0, 1};

    GpuMesh* gpuMesh(const Asset<Mesh>& a);
    GLuint texture(const AssetBase& a, const Sprite& s);
    Cmd& quadCmd(GLuint tex, int mode, bool ui, float outline = 0, float soft = 0, Color oc = {});
    void quad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u0, float v0, float u1, float v1, Color c);
    void text(const Mat4& m, std::string_view s, const TextLayout& p, Vec2 origin, Color c);
    void sweep();
};

GlRenderer::GlRenderer(World& w) : world_(w), im_(std::make_unique<Impl>()) {
    order = 100;  // after every other drawing-phase service
    im_->opaque.reserve(1024);
    im_->blends.reserve(512);
    im_->casters.reserve(64);
    im_->receivers.reserve(256);
    im_->verts.reserve(1 << 16);
    im_->instances.reserve(16 * 1024);
    im_->cmds.reserve(512);
    im_->glyphs.reserve(1024);
    im_->overlay.reserve(512);
}

GlRenderer::~GlRenderer() {
    // The context may already be gone at exit; GL names die with it.
}

bool GlRenderer::init(std::string& error) {
    auto& m = *im_;
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is not available (have " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10) + ")";
        return false;
    }
    m.meshProg = link(kMeshVS, kMeshFS, error);
    if (!m.meshProg) return false;
    m.quadProg = link(kQuadVS, kQuadFS, error);
    if (!m.quadProg) return false;
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    m.mViewProj = u(m.meshProg, "uViewProj");
    m.mColor = u(m.meshProg, "uColor");
    m.mUnlit = u(m.meshProg, "uUnlit");
    m.mHasTex = u(m.meshProg, "uHasTex");
    m.mTex = u(m.meshProg, "uTex");
    m.mLightDir = u(m.meshProg, "uLightDir");
    m.mLightColor = u(m.meshProg, "uLightColor");
    m.mAmbient = u(m.meshProg, "uAmbient");
    m.mCamPos = u(m.meshProg, "uCamPos");
    m.mFog = u(m.meshProg, "uFog");
    m.mFogColor = u(m.meshProg, "uFogColor");
    m.mFogDensity = u(m.meshProg, "uFogDensity");
    m.qMVP = u(m.quadProg, "uMVP");
    m.qTex = u(m.quadProg, "uTex");
    m.qMode = u(m.quadProg, "uMode");
    m.qOutline = u(m.quadProg, "uOutline");
    m.qOutlineColor = u(m.quadProg, "uOutlineColor");
    m.qSoft = u(m.quadProg, "uSoft");

    glGenVertexArrays(1, &m.quadVao);
    glGenBuffers(1, &m.quadVbo);
    glGenBuffers(1, &m.instVbo);
    {
        glBindVertexArray(m.quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, m.quadVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DVert), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(DVert), reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DVert), reinterpret_cast<void*>(20));
    }
    glBindVertexArray(0);

    const uint8_t px[4] = {255, 255, 255, 255};
    glGenTextures(1, &m.white);
    glBindTexture(GL_TEXTURE_2D, m.white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m.spot = makeSpot(64, 0.35f);
    m.blob = makeSpot(64, 0.0f);

    Font& f = Font::shared();
    if (!f.ok()) world_.log().write("slapfly: " + f.error() + "; texts are not drawn");
    glGenTextures(1, &m.fontTex);
    glBindTexture(GL_TEXTURE_2D, m.fontTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlas, Font::kAtlas, 0, GL_RED, GL_UNSIGNED_BYTE,
                 f.atlas().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m.fontVersion = f.atlasVersion();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return true;
}

void GlRenderer::setViewport(int w, int h) {
    im_->width = std::max(1, w);
    im_->height = std::max(1, h);
    world_.setScreenSize(im_->width, im_->height);
}

void GlRenderer::setOverlay(const char* text) {
    im_->overlay.assign(text ? text : "");
}

GlRenderer::Impl::GpuMesh* GlRenderer::Impl::gpuMesh(const Asset<Mesh>& a) {
    const Mesh* mesh = a.get();
    if (!mesh || mesh->triangles().empty()) return nullptr;
    GpuMesh& g = meshes[mesh];
    const bool stale = g.owner.expired() || g.owner.lock() != a.ptr;
    if (!stale && g.version == mesh->version()) return &g;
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
        Mesh copy = *mesh;
        copy.recalculateNormals();
        computed = copy.normals();
        normals = &computed;
    }
    std::vector<float> data(n * 8);
    for (size_t i = 0; i < n; ++i) {
        Vec3 p = mesh->vertices()[i], q = (*normals)[i];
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
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    std::vector<uint32_t> idx(mesh->triangles().begin(), mesh->triangles().end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(),
                 GL_STATIC_DRAW);
    g.count = static_cast<GLsizei>(idx.size());
    glBindVertexArray(0);
    return &g;
}

GLuint GlRenderer::Impl::texture(const AssetBase& a, const Sprite& s) {
    if (s.width <= 0 || s.height <= 0 || s.pixels.size() < static_cast<size_t>(s.width) * s.height * 4)
        return white;
    GpuTex& g = textures[&s];
    const bool stale = g.owner.expired() || g.owner.lock() != a.ptr;
    if (!stale && g.version == s.version) return g.tex;
    if (!g.tex) glGenTextures(1, &g.tex);
    g.owner = a.ptr;
    g.version = s.version;
    glBindTexture(GL_TEXTURE_2D, g.tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.width, s.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 s.pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return g.tex;
}

// Frees GPU copies whose meshes and images are gone.
void GlRenderer::Impl::sweep() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.tex);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

GlRenderer::Impl::Cmd& GlRenderer::Impl::quadCmd(GLuint tex, int mode, bool onUi, float outline, float soft,
                                                 Color oc) {
    if (!cmds.empty()) {
        Cmd& c = cmds.back();
        if (!c.mesh && c.tex == tex && c.mode == mode && c.ui == onUi && c.outline == outline &&
            c.soft == soft && c.outlineColor == oc && c.first + c.count == static_cast<int>(verts.size()))
            return c;
    }
    Cmd c;
    c.tex = tex;
    c.mode = mode;
    c.ui = onUi;
    c.outline = outline;
    c.soft = soft;
    c.outlineColor = oc;
    c.first = static_cast<int>(verts.size());
    cmds.push_back(c);
    return cmds.back();
}

void GlRenderer::Impl::quad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u0, float v0, float u1, float v1,
                            Color c) {
    const uint8_t r = u8(c.r), g = u8(c.g), b = u8(c.b), a = u8(c.a);
    const DVert q[6] = {{p0.x, p0.y, p0.z, u0, v0, r, g, b, a}, {p1.x, p1.y, p1.z, u1, v0, r, g, b, a},
                        {p2.x, p2.y, p2.z, u1, v1, r, g, b, a}, {p0.x, p0.y, p0.z, u0, v0, r, g, b, a},
                        {p2.x, p2.y, p2.z, u1, v1, r, g, b, a}, {p3.x, p3.y, p3.z, u0, v1, r, g, b, a}};
    verts.insert(verts.end(), q, q + 6);
    cmds.back().count += 6;
}

// Glyphs of `s` with the block's top-left corner at `origin` in the plane of `m`.
void GlRenderer::Impl::text(const Mat4& m, std::string_view s, const TextLayout& p, Vec2 origin, Color c) {
    for (const GlyphQuad& g : glyphs) {
        Vec3 a = m.multiplyPoint3x4({origin.x + g.x0, origin.y + g.y0, 0});
        Vec3 b = m.multiplyPoint3x4({origin.x + g.x1, origin.y + g.y0, 0});
        Vec3 d = m.multiplyPoint3x4({origin.x + g.x1, origin.y + g.y1, 0});
        Vec3 e = m.multiplyPoint3x4({origin.x + g.x0, origin.y + g.y1, 0});
        quad(a, b, d, e, g.u0, g.v1, g.u1, g.v0, c);
    }
    (void)s;
    (void)p;
}

namespace {
float luminance(Color c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}
}  // namespace

void GlRenderer::render() {
    Impl& m = *im_;
    stats_ = {};
    m.opaque.clear();
    m.blends.clear();
    m.casters.clear();
    m.receivers.clear();
    m.verts.clear();
    m.instances.clear();
    m.cmds.clear();
    if (++m.frames % 600 == 0) m.sweep();

    RenderAssets& assets = world_.service<RenderAssets>();
    const Material* fallback = assets.defaultMaterial().get();
    RenderSettings* rs = RenderSettings::find(world_);
    Camera* cam = world_.mainCamera();

    Color clear = rs && rs->clearColor.a > 0 ? rs->clearColor
                  : cam                      ? cam->backgroundColor
                                             : Color{0.1f, 0.1f, 0.12f, 1};
    glViewport(0, 0, m.width, m.height);
    glClearColor(clear.r, clear.g, clear.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The UI's pixel space: origin lower left.
    m.ui = Mat4::identity();
    m.ui.at(0, 0) = 2.0f / static_cast<float>(m.width);
    m.ui.at(1, 1) = 2.0f / static_cast<float>(m.height);
    m.ui.at(0, 3) = -1;
    m.ui.at(1, 3) = -1;
    m.ui.at(2, 2) = 0;

    if (cam) {
        Transform& ct = cam->transform();
        m.viewProj = cam->projectionMatrix() * cam->worldToCameraMatrix();
        m.camPos = ct.position();
        Quat cr = ct.rotation();
        m.camRight = cr * Vec3::right();
        m.camUp = cr * Vec3::up();
        m.camFwd = cr * Vec3::forward();

        // Gather what is drawn this frame.
        for (const auto& op : world_.objects()) {
            GameObject& o = *op;
            if (!o.activeInHierarchy() || o.destroyed()) continue;
            for (const auto& cp : o.components()) {
                auto* r = dynamic_cast<Renderer*>(cp.get());
                if (!r || !r->enabled()) continue;
                if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
                    auto* f = o.getComponent<MeshFilter>();
                    Impl::GpuMesh* gm = f ? m.gpuMesh(f->sharedMesh) : nullptr;
                    if (!gm) continue;
                    const Material* mat = mr->sharedMaterial() ? mr->sharedMaterial() : fallback;
                    Mat4 model = o.transform().localToWorldMatrix();
                    if (mat->blends()) {
                        float dist =
                            Vec3::dot(Vec3{model.m[12], model.m[13], model.m[14]} - m.camPos, m.camFwd);
                        m.blends.push_back(
                            {mat->effectiveRenderQueue(), mr->sortingOrder, dist, Impl::Kind::Mesh, mr});
                    } else {
                        m.opaque.push_back({mat->effectiveRenderQueue(), mat, gm, model});
                        if (mr->receiveShadows) m.receivers.push_back(mr->bounds());
                    }
                    if (mr->castShadows) m.casters.push_back(mr);
                    continue;
                }
                Impl::Kind k;
                int32_t queue = 3000;
                if (dynamic_cast<SpriteRenderer*>(r))
                    k = Impl::Kind::Sprite;
                else if (dynamic_cast<TextMesh*>(r))
                    k = Impl::Kind::Text;
                else if (dynamic_cast<LineRenderer*>(r))
                    k = Impl::Kind::Line;
                else if (auto* ps = dynamic_cast<ParticleSystem*>(r)) {
                    if (ps->particleCount() == 0) continue;
                    k = Impl::Kind::Particles;
                } else
                    continue;
                if (r->sharedMaterial()) queue = std::max(queue, r->sharedMaterial()->effectiveRenderQueue());
                float dist = Vec3::dot(o.transform().position() - m.camPos, m.camFwd);
                m.blends.push_back({queue, r->sortingOrder, dist, k, r});
            }
        }

        // Opaque: one instanced draw per (queue, material, mesh).
        std::sort(m.opaque.begin(), m.opaque.end(), [](const Impl::Opaque& a, const Impl::Opaque& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.mat != b.mat) return a.mat < b.mat;
            return a.mesh < b.mesh;
        });
        for (size_t i = 0; i < m.opaque.size();) {
            size_t j = i;
            Impl::Cmd c;
            c.mesh = true;
            c.gm = m.opaque[i].mesh;
            c.mat = m.opaque[i].mat;
            c.inst = static_cast<int>(m.instances.size() / 16);
            while (j < m.opaque.size() && m.opaque[j].mat == c.mat && m.opaque[j].mesh == c.gm &&
                   m.opaque[j].queue == m.opaque[i].queue) {
                m.instances.insert(m.instances.end(), m.opaque[j].model.m, m.opaque[j].model.m + 16);
                ++j;
            }
            c.instCount = static_cast<int>(j - i);
            m.cmds.push_back(c);
            i = j;
        }
        const size_t opaqueCmds = m.cmds.size();

        // Blob shadows: a soft dark spot on the highest broad surface below each caster.
        const float strength = rs ? rs->shadowStrength : 0.45f;
        for (Renderer* r : m.casters) {
            Bounds b = r->bounds();
            Vec3 c = b.center;
            float bottom = b.min().y;
            float radius = std::max(b.extents.x, b.extents.z) * 1.2f + 0.05f;
            float ground = -1e30f;
            for (const Bounds& g : m.receivers) {
                Vec3 lo = g.min(), hi = g.max();
                if (c.x < lo.x || c.x > hi.x || c.z < lo.z || c.z > hi.z) continue;
                if (g.extents.x < radius || g.extents.z < radius) continue;  // not a floor for this caster
                if (hi.y <= bottom + 0.05f * b.size().y + 0.01f) ground = std::max(ground, hi.y);
            }
            if (ground < -1e29f) continue;
            float h = std::max(0.0f, bottom - ground);
            float a = strength * mathf::clamp01(1.0f - h / (radius * 8.0f + 1.0f));
            if (a <= 0.01f) continue;
            float s = radius * (1.0f + h * 0.1f);
            float y = ground + 0.02f;
            m.quadCmd(m.blob, 0, false);
            m.quad({c.x - s, y, c.z - s}, {c.x + s, y, c.z - s}, {c.x + s, y, c.z + s}, {c.x - s, y, c.z + s},
                   0, 0, 1, 1, {0, 0, 0, a});
        }

        // Blended: far to near within each queue and sorting order.
        std::sort(m.blends.begin(), m.blends.end(), [](const Impl::Blend& a, const Impl::Blend& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.order != b.order) return a.order < b.order;
            return a.dist > b.dist;
        });
        for (const Impl::Blend& bl : m.blends) {
            switch (bl.kind) {
                case Impl::Kind::Mesh: {
                    auto* f = bl.r->getComponent<MeshFilter>();
                    Impl::Cmd c;
                    c.mesh = true;
                    c.blend = true;
                    c.gm = m.gpuMesh(f->sharedMesh);
                    c.mat = bl.r->sharedMaterial();
                    c.inst = static_cast<int>(m.instances.size() / 16);
                    c.instCount = 1;
                    Mat4 model = bl.r->transform().localToWorldMatrix();
                    m.instances.insert(m.instances.end(), model.m, model.m + 16);
                    m.cmds.push_back(c);
                    break;
                }
                case Impl::Kind::Sprite: {
                    auto* sr = static_cast<SpriteRenderer*>(bl.r);
                    GLuint tex = sr->sprite ? m.texture(sr->sprite, *sr->sprite) : m.white;
                    Vec2 s = sr->drawSize();
                    Vec2 pv = sr->sprite ? sr->sprite->pivot : Vec2{0.5f, 0.5f};
                    Mat4 mm = sr->transform().localToWorldMatrix();
                    float x0 = -pv.x * s.x, x1 = (1 - pv.x) * s.x, y0 = -pv.y * s.y, y1 = (1 - pv.y) * s.y;
                    float u0 = sr->flipX ? 1.0f : 0.0f, u1 = 1 - u0, v0 = sr->flipY ? 0.0f : 1.0f,
                          v1 = 1 - v0;
                    Color col = sr->color;
                    if (Material* mat = sr->sharedMaterial())
                        col = {col.r * mat->color.r, col.g * mat->color.g, col.b * mat->color.b,
                               col.a * mat->color.a};
                    m.quadCmd(tex, 0, false);
                    m.quad(mm.multiplyPoint3x4({x0, y0, 0}), mm.multiplyPoint3x4({x1, y0, 0}),
                           mm.multiplyPoint3x4({x1, y1, 0}), mm.multiplyPoint3x4({x0, y1, 0}), u0, v0, u1, v1,
                           col);
                    break;
                }
                case Impl::Kind::Text: {
                    auto* tm = static_cast<TextMesh*>(bl.r);
                    TextLayout p;
                    p.size = tm->lineHeight();
                    p.lineSpacing = tm->lineSpacing;
                    p.align = static_cast<int>(tm->alignment);
                    p.bold = tm->bold;
                    float w, h;
                    Font::shared().layout(tm->text(), p, m.glyphs, w, h);
                    const int a = static_cast<int>(tm->anchor);
                    Vec2 origin{-(a % 3) * 0.5f * w, (a / 3) * 0.5f * h};
                    float outline = std::min(0.45f, tm->outlineWidth * Font::kBake / (2 * Font::kPad));
                    m.quadCmd(m.fontTex, 1, false, tm->outlineColor.a > 0 ? outline : 0, 0, tm->outlineColor);
                    m.text(tm->transform().localToWorldMatrix(), tm->text(), p, origin, tm->color);
                    break;
                }
                case Impl::Kind::Line: {
                    auto* lr = static_cast<LineRenderer*>(bl.r);
                    const int n = lr->positionCount();
                    if (n < 2) break;
                    m.quadCmd(m.white, 0, false);
                    const int segs = lr->loop ? n : n - 1;
                    auto at = [&](int i) { return lr->worldPosition(((i % n) + n) % n); };
                    auto side = [&](int i, float width) {
                        Vec3 prev = (lr->loop || i > 0) ? at(i - 1) : at(i),
                             next = (lr->loop || i < n - 1) ? at(i + 1) : at(i);
                        Vec3 t = (next - prev).normalized();
                        Vec3 view = (at(i) - m.camPos).normalized();
                        Vec3 sd = Vec3::cross(t, view).normalized();
                        return sd * (width * 0.5f);
                    };
                    for (int i = 0; i < segs; ++i) {
                        float f0 = static_cast<float>(i) / segs, f1 = static_cast<float>(i + 1) / segs;
                        float w0 = mathf::lerp(lr->startWidth, lr->endWidth, f0) * lr->widthMultiplier;
                        float w1 = mathf::lerp(lr->startWidth, lr->endWidth, f1) * lr->widthMultiplier;
                        Vec3 a = at(i), b = at(i + 1), sa = side(i, w0), sb = side(i + 1, w1);
                        Color c = Color::lerp(lr->startColor, lr->endColor, (f0 + f1) * 0.5f);
                        if (Material* mat = lr->sharedMaterial())
                            c = {c.r * mat->color.r, c.g * mat->color.g, c.b * mat->color.b,
                                 c.a * mat->color.a};
                        m.quad(a - sa, a + sa, b + sb, b - sb, 0, 0, 1, 1, c);
                    }
                    break;
                }
                case Impl::Kind::Particles: {
                    auto* ps = static_cast<ParticleSystem*>(bl.r);
                    Material* mat = ps->sharedMaterial();
                    GLuint tex =
                        mat && mat->mainTexture ? m.texture(mat->mainTexture, *mat->mainTexture) : m.spot;
                    Color tint = mat ? mat->color : Color::white();
                    m.quadCmd(tex, 0, false);
                    for (const auto& p : ps->particles()) {
                        Vec3 c = ps->worldPosition(p);
                        float h = ps->currentSize(p) * 0.5f;
                        Color k = ps->currentColor(p);
                        k = {k.r * tint.r, k.g * tint.g, k.b * tint.b, k.a * tint.a};
                        Vec3 rr = m.camRight * h, uu = m.camUp * h;
                        m.quad(c - rr - uu, c + rr - uu, c + rr + uu, c - rr + uu, 0, 1, 1, 0, k);
                    }
                    break;
                }
            }
        }
        // This frame's debug segments: camera-facing strips two pixels wide, depth tested.
        if (auto* dl = world_.findService<DebugLines>(); dl && !dl->lines().empty()) {
            const float tanHalf = std::tan(cam->fieldOfView * 0.5f * 3.14159265f / 180.0f);
            // One pixel in world units at the point's depth: half the strip's width.
            auto halfWidth = [&](Vec3 p) {
                const float viewHeight =
                    cam->orthographic ? 2 * cam->orthographicSize
                                      : 2 * std::max(Vec3::dot(p - m.camPos, m.camFwd), 0.01f) * tanHalf;
                return viewHeight / static_cast<float>(m.height);
            };
            m.quadCmd(m.white, 0, false);
            for (const DebugLines::Segment& s : dl->lines()) {
                const Vec3 t = (s.to - s.from).normalized();
                const Vec3 sa =
                    Vec3::cross(t, (s.from - m.camPos).normalized()).normalized() * halfWidth(s.from);
                const Vec3 sb = Vec3::cross(t, (s.to - m.camPos).normalized()).normalized() * halfWidth(s.to);
                m.quad(s.from - sa, s.from + sa, s.to + sb, s.to - sb, 0, 0, 1, 1, s.color);
            }
        }
        (void)opaqueCmds;
    }

    // The UI canvas, back to front as the UI system ordered it.
    if (auto* uis = world_.findService<UISystem>()) {
        const Mat4 id = Mat4::identity();
        for (Graphic* g : uis->drawList()) {
            auto* rt = g->getComponent<RectTransform>();
            if (!rt) continue;
            Vec2 lo, sz;
            rt->screenRect(lo, sz);
            Color col = g->drawColor();
            if (col.a <= 0.001f) continue;
            if (auto* img = dynamic_cast<Image*>(g)) {
                GLuint tex = img->sprite ? m.texture(img->sprite, *img->sprite) : m.white;
                float x0 = lo.x, y0 = lo.y, x1 = lo.x + sz.x, y1 = lo.y + sz.y, u1 = 1;
                if (img->preserveAspect && img->sprite && img->sprite->height > 0 && sz.y > 0) {
                    float want = static_cast<float>(img->sprite->width) / img->sprite->height;
                    if (sz.x / sz.y > want) {
                        float w = sz.y * want;
                        x0 = lo.x + (sz.x - w) * 0.5f;
                        x1 = x0 + w;
                    } else {
                        float h = sz.x / want;
                        y0 = lo.y + (sz.y - h) * 0.5f;
                        y1 = y0 + h;
                    }
                }
                if (img->type == Image::Type::Filled) {
                    u1 = mathf::clamp01(img->fillAmount);
                    x1 = x0 + (x1 - x0) * u1;
                    if (u1 <= 0) continue;
                }
                m.quadCmd(tex, 0, true);
                const Sprite* sp = img->sprite.get();
                if (sp && sp->sliced() && img->type == Image::Type::Simple) {
                    // Nine slices: corners keep their size (one sprite pixel per UI unit), edges stretch.
                    const float k = std::fabs(img->transform().lossyScale().y);
                    float bl = sp->border[0] * k, bb = sp->border[1] * k, br = sp->border[2] * k,
                          bt = sp->border[3] * k;
                    const float fx = std::min(1.0f, (x1 - x0) / std::max(1e-3f, bl + br));
                    const float fy = std::min(1.0f, (y1 - y0) / std::max(1e-3f, bb + bt));
                    bl *= fx, br *= fx, bb *= fy, bt *= fy;
                    const float xs[4] = {x0, x0 + bl, x1 - br, x1}, ys[4] = {y0, y0 + bb, y1 - bt, y1};
                    const float W = static_cast<float>(sp->width), H = static_cast<float>(sp->height);
                    const float us[4] = {0, sp->border[0] / W, 1 - sp->border[2] / W, 1};
                    const float vs[4] = {1, 1 - sp->border[1] / H, sp->border[3] / H, 0};
                    for (int yi = 0; yi < 3; ++yi)
                        for (int xi = 0; xi < 3; ++xi)
                            if (xs[xi + 1] > xs[xi] && ys[yi + 1] > ys[yi])
                                m.quad({xs[xi], ys[yi], 0}, {xs[xi + 1], ys[yi], 0},
                                       {xs[xi + 1], ys[yi + 1], 0}, {xs[xi], ys[yi + 1], 0}, us[xi], vs[yi],
                                       us[xi + 1], vs[yi + 1], col);
                } else {
                    m.quad({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, 0, 1, u1, 0, col);
                }
            } else if (auto* tx = dynamic_cast<Text*>(g)) {
                if (tx->text().empty()) continue;
                const float scale = std::fabs(tx->transform().lossyScale().y);
                TextLayout p;
                p.size = static_cast<float>(tx->fontSize) * (scale > 0 ? scale : 1.0f);
                p.maxWidth = sz.x + 0.5f;
                p.bold = tx->bold;
                const int a = static_cast<int>(tx->alignment);
                p.align = a % 3;
                float w, h;
                Font::shared().layout(tx->text(), p, m.glyphs, w, h);
                float left = p.align == 0 ? lo.x : p.align == 1 ? lo.x + (sz.x - w) * 0.5f : lo.x + sz.x - w;
                float top = a / 3 == 0 ? lo.y + sz.y : a / 3 == 1 ? lo.y + (sz.y + h) * 0.5f : lo.y + h;
                // A soft drop shadow keeps light text readable over the scene.
                float off = std::max(1.0f, p.size * 0.06f);
                if (luminance(col) > 0.35f) {
                    m.quadCmd(m.fontTex, 1, true, 0, 0.12f);
                    m.text(id, tx->text(), p, {std::round(left + off * 0.5f), std::round(top - off)},
                           {0, 0, 0, col.a * 0.45f});
                }
                m.quadCmd(m.fontTex, 1, true);
                m.text(id, tx->text(), p, {std::round(left), std::round(top)}, col);
            }
        }
    }

    // Development overlay, top left.
    if (!m.overlay.empty()) {
        TextLayout p;
        p.size = std::max(14.0f, m.height / 48.0f);
        p.lineSpacing = 1.1f;
        float w, h;
        Font::shared().layout(m.overlay, p, m.glyphs, w, h);
        const float pad = p.size * 0.4f, top = static_cast<float>(m.height) - pad;
        m.quadCmd(m.white, 0, true);
        m.quad({0, top - h - pad, 0}, {w + 2 * pad, top - h - pad, 0},
               {w + 2 * pad, static_cast<float>(m.height), 0}, {0, static_cast<float>(m.height), 0}, 0, 0, 1,
               1, {0, 0, 0, 0.6f});
        Font::shared().layout(m.overlay, p, m.glyphs, w, h);
        m.quadCmd(m.fontTex, 1, true);
        m.text(Mat4::identity(), m.overlay, p, {pad, top}, {1, 1, 0.6f, 1});
    }

    // Font glyphs baked this frame reach the GPU before anything samples them.
    Font& font = Font::shared();
    if (font.atlasVersion() != m.fontVersion) {
        glBindTexture(GL_TEXTURE_2D, m.fontTex);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Font::kAtlas, Font::kAtlas, GL_RED, GL_UNSIGNED_BYTE,
                        font.atlas().data());
        m.fontVersion = font.atlasVersion();
    }

    // Upload the frame's streams once. Fresh storage each frame (orphaning), so the driver never
    // waits for the last frame's draws; the size only grows.
    auto upload = [](GLuint buf, size_t& have, const void* data, size_t bytes, size_t reserve) {
        if (bytes == 0) return;
        glBindBuffer(GL_ARRAY_BUFFER, buf);
        have = std::max({have, bytes, reserve});
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(have), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    };
    upload(m.quadVbo, m.quadBytes, m.verts.data(), m.verts.size() * sizeof(DVert),
           m.verts.capacity() * sizeof(DVert));
    upload(m.instVbo, m.instBytes, m.instances.data(), m.instances.size() * sizeof(float),
           m.instances.capacity() * sizeof(float));

    // Scene constants.
    Vec3 lightDir = Vec3{0.35f, -0.8f, 0.5f}.normalized();
    Color lightCol{1, 0.97f, 0.92f, 1};
    float intensity = 1;
    for (const auto& op : world_.objects()) {
        if (!op->activeInHierarchy()) continue;
        if (auto* l = op->getComponent<Light>(); l && l->enabled() && l->type == Light::Type::Directional) {
            lightDir = l->direction();
            lightCol = l->color;
            intensity = l->intensity;
            break;
        }
    }
    Color amb = rs ? rs->ambientLight : Color{0.45f, 0.47f, 0.52f, 1};
    glUseProgram(m.meshProg);
    glUniformMatrix4fv(m.mViewProj, 1, GL_FALSE, m.viewProj.m);
    glUniform3f(m.mLightDir, lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(m.mLightColor, lightCol.r * intensity, lightCol.g * intensity, lightCol.b * intensity);
    glUniform3f(m.mAmbient, amb.r, amb.g, amb.b);
    glUniform3f(m.mCamPos, m.camPos.x, m.camPos.y, m.camPos.z);
    glUniform1i(m.mFog, rs && rs->fog ? 1 : 0);
    if (rs) glUniform3f(m.mFogColor, rs->fogColor.r, rs->fogColor.g, rs->fogColor.b);
    glUniform1f(m.mFogDensity, rs ? rs->fogDensity : 0);
    glUniform1i(m.mTex, 0);
    glUseProgram(m.quadProg);
    glUniform1i(m.qTex, 0);
    glActiveTexture(GL_TEXTURE0);

    // Execute in order: the lists above were built in drawing order.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);  // left-handed world, clockwise front faces
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLuint prog = 0;
    int uiState = -1;
    for (const Impl::Cmd& c : m.cmds) {
        if (c.mesh) {
            if (!c.gm || !c.mat) continue;
            if (prog != m.meshProg) glUseProgram(prog = m.meshProg);
            glEnable(GL_CULL_FACE);
            if (c.blend) {
                glEnable(GL_BLEND);
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
            glUniform4f(m.mColor, c.mat->color.r, c.mat->color.g, c.mat->color.b, c.mat->color.a);
            glUniform1i(m.mUnlit, c.mat->unlit ? 1 : 0);
            const bool hasTex = static_cast<bool>(c.mat->mainTexture);
            glUniform1i(m.mHasTex, hasTex ? 1 : 0);
            if (hasTex) glBindTexture(GL_TEXTURE_2D, m.texture(c.mat->mainTexture, *c.mat->mainTexture));
            glBindVertexArray(c.gm->vao);
            glBindBuffer(GL_ARRAY_BUFFER, m.instVbo);
            for (int k = 0; k < 4; ++k) {
                glEnableVertexAttribArray(4 + k);
                glVertexAttribPointer(
                    4 + k, 4, GL_FLOAT, GL_FALSE, 64,
                    reinterpret_cast<void*>(static_cast<size_t>(c.inst) * 64 + static_cast<size_t>(k) * 16));
                glVertexAttribDivisor(4 + k, 1);
            }
            glDrawElementsInstanced(GL_TRIANGLES, c.gm->count, GL_UNSIGNED_INT, nullptr, c.instCount);
            stats_.triangles += c.gm->count / 3 * c.instCount;
        } else {
            if (c.count == 0) continue;
            if (prog != m.quadProg) glUseProgram(prog = m.quadProg);
            glDisable(GL_CULL_FACE);
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
            if (static_cast<int>(c.ui) != uiState) {
                uiState = c.ui;
                if (c.ui)
                    glDisable(GL_DEPTH_TEST);
                else
                    glEnable(GL_DEPTH_TEST);
                glUniformMatrix4fv(m.qMVP, 1, GL_FALSE, (c.ui ? m.ui : m.viewProj).m);
            }
            glUniform1i(m.qMode, c.mode);
            glUniform1f(m.qOutline, c.outline);
            glUniform1f(m.qSoft, c.soft);
            glUniform4f(m.qOutlineColor, c.outlineColor.r, c.outlineColor.g, c.outlineColor.b,
                        c.outlineColor.a);
            glBindTexture(GL_TEXTURE_2D, c.tex);
            glBindVertexArray(m.quadVao);
            glDrawArrays(GL_TRIANGLES, c.first, c.count);
            stats_.triangles += c.count / 3;
        }
        ++stats_.drawCalls;
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

void GlRenderer::readPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    w = im_->width;
    h = im_->height;
    rgba.resize(static_cast<size_t>(w) * h * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows start at the bottom; images start at the top.
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = &rgba[static_cast<size_t>(y) * w * 4];
        uint8_t* b = &rgba[static_cast<size_t>(h - 1 - y) * w * 4];
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
    }
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

bool GlRenderer::saveScreenshot(const std::string& path, std::string& error) {
    std::vector<uint8_t> px;
    int w, h;
    readPixels(px, w, h);
    if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace sf
