#pragma once
// The GL objects a device owns; shared by its resource and submit code, seen nowhere else.
// Desktop GL through epoxy; in a browser, WebGL2 is GL ES 3.0.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <unordered_map>

#include "gl_device.h"

namespace sf {

struct GlDevice::State {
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

    // One mesh program per variant: bit 0 lit, bit 1 textured, bit 2 fog (lit only). Made on first use.
    struct MeshProgram {
        GLuint prog = 0;
        bool failed = false;
        uint32_t constantsFrame = 0;  // the frame whose scene constants it holds
        GLint viewProj, color, tex, lightDir, lightColor, ambient, camPos, fogColor, fogDensity;
    };
    // Quads: 0 colour times texture, 1 signed-distance text.
    struct QuadProgram {
        GLuint prog = 0;
        int space = -1;  // which matrix uMVP holds this frame: 0 world, 1 UI pixels
        GLint mvp, tex, outline, outlineColor, soft;
    };
    static constexpr int kMeshVariants = 8;
    MeshProgram meshProgs[kMeshVariants];
    QuadProgram quadProgs[2];
    uint32_t frame = 0;
    std::string warning;  // a variant that did not build, for the renderer's log
    GLuint quadVao = 0, quadVbo = 0, instVbo = 0;
    size_t quadBytes = 0, instBytes = 0;
    GLuint white = 0, spot = 0, blob = 0, fontTex = 0;
    uint32_t fontVersion = 0;
    std::unordered_map<const void*, GpuMesh> meshes;
    std::unordered_map<const void*, GpuTex> textures;

    static int meshVariant(const Material& mat, bool fog);
    // Null when the variant does not compile (said once in `error`).
    MeshProgram* meshProgram(int variant);
    // Null for a missing or empty mesh.
    GpuMesh* gpuMesh(const Asset<Mesh>& a);
    GLuint texture(const TextureKey& k);
    GLuint sprite(const AssetBase& a, const Sprite& s);
};

}  // namespace sf
