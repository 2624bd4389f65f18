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

    GLuint meshProg = 0, quadProg = 0;
    GLint mViewProj, mColor, mUnlit, mHasTex, mTex, mLightDir, mLightColor, mAmbient, mCamPos, mFog,
        mFogColor, mFogDensity;
    GLint qMVP, qTex, qMode, qOutline, qOutlineColor, qSoft;
    GLuint quadVao = 0, quadVbo = 0, instVbo = 0;
    size_t quadBytes = 0, instBytes = 0;
    GLuint white = 0, spot = 0, blob = 0, fontTex = 0;
    uint32_t fontVersion = 0;
    std::unordered_map<const void*, GpuMesh> meshes;
    std::unordered_map<const void*, GpuTex> textures;

    // Null for a missing or empty mesh.
    GpuMesh* gpuMesh(const Asset<Mesh>& a);
    GLuint texture(const TextureKey& k);
    GLuint sprite(const AssetBase& a, const Sprite& s);
};

}  // namespace sf
