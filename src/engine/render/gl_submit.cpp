// The submit step: one frame's lists become GL state and draw calls, in the order they were built.
#include <algorithm>

#include "render/gl_state.h"

namespace sf {

namespace {

// Fresh storage each frame (orphaning), so the driver never waits for the last frame's draws; the size
// only grows.
void upload(GLuint buf, size_t& have, const void* data, size_t bytes, size_t reserve) {
    // An empty list keeps the old buffer contents and size.
    if (bytes == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, buf);
    // The reserve is the vector's capacity, so the buffer grows in the same jumps as the list: 100
    // vertices in a vector with room for 128 ask for 128 at once, and the next 28 need no larger
    // buffer.
    have = std::max({have, bytes, reserve});
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(have), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void clear(const FrameLists& f) {
    const Color c = f.scene.clear;
    glViewport(0, 0, f.view.width, f.view.height);
    glClearColor(c.r, c.g, c.b, 1);
    // The depth mask also governs glClear. Blended meshes and quads switch it off, and with it off
    // the old depth values would survive the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void uploadStreams(GlDevice::State& m, const FrameLists& f) {
    // Font glyphs baked this frame reach the GPU before anything samples them.
    Font& font = Font::shared();
    // The whole atlas is sent again whenever its version differs from the one last uploaded; on
    // other frames the texture is left alone.
    if (font.atlasVersion() != m.fontVersion) {
        glBindTexture(GL_TEXTURE_2D, m.fontTex);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Font::kAtlas, Font::kAtlas, GL_RED, GL_UNSIGNED_BYTE,
                        font.atlas().data());
        m.fontVersion = font.atlasVersion();
    }
    upload(m.quadVbo, m.quadBytes, f.verts.data(), f.verts.size() * sizeof(QuadVertex),
           f.verts.capacity() * sizeof(QuadVertex));
    upload(m.instVbo, m.instBytes, f.instances.data(), f.instances.size() * sizeof(float),
           f.instances.capacity() * sizeof(float));
}

// The lit program's scene-wide uniforms, once per frame for each variant drawn with.
void sceneConstants(GlDevice::State::MeshProgram& p, uint32_t frame, const FrameLists& f) {
    // Uniforms belong to a program and keep their values between draws, so one upload per frame is
    // enough. The program must already be in use here, because glUniform writes to the current
    // one.
    if (p.constantsFrame == frame) return;
    p.constantsFrame = frame;
    const SceneLighting& s = f.scene;
    const Vec3 cam = f.view.camPos;
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, f.view.viewProj.m);
    glUniform3f(p.lightDir, s.lightDir.x, s.lightDir.y, s.lightDir.z);
    glUniform3f(p.lightColor, s.lightColor.r, s.lightColor.g, s.lightColor.b);
    glUniform3f(p.ambient, s.ambient.r, s.ambient.g, s.ambient.b);
    glUniform3f(p.camPos, cam.x, cam.y, cam.z);
    glUniform3f(p.fogColor, s.fogColor.r, s.fogColor.g, s.fogColor.b);
    glUniform1f(p.fogDensity, s.fogDensity);
}

// Draws one batch of instances with the program that submit has bound. Blended batches still test
// depth but do not write it, so they cannot hide what is drawn after them.
void drawMesh(GlDevice::State& m, const DrawCmd& c, GlDevice::State::GpuMesh& gm, DrawStats& stats) {
    glEnable(GL_CULL_FACE);
    if (c.blend) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    const Material& mat = *c.mat;
    if (mat.mainTexture) glBindTexture(GL_TEXTURE_2D, m.texture(TextureKey::of(mat.mainTexture)));
    glBindVertexArray(gm.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.instVbo);
    // The model matrix fills attribute slots 4 to 7, one column of 16 bytes each, 64 bytes per
    // instance. The byte offset selects the first instance, since GL 3.3 has no base-instance
    // draw: with c.inst = 3, column 2 starts at 3 * 64 + 2 * 16 = 224. Divisor 1 moves on once per
    // instance, not per vertex.
    for (int k = 0; k < 4; ++k) {
        glEnableVertexAttribArray(4 + k);
        glVertexAttribPointer(
            4 + k, 4, GL_FLOAT, GL_FALSE, 64,
            reinterpret_cast<void*>(static_cast<size_t>(c.inst) * 64 + static_cast<size_t>(k) * 16));
        glVertexAttribDivisor(4 + k, 1);
    }
    glDrawElementsInstanced(GL_TRIANGLES, gm.count, GL_UNSIGNED_INT, nullptr, c.instCount);
    stats.triangles += gm.count / 3 * c.instCount;
}

// Draws a run of quad vertices, two-sided and blended. depthState belongs to submit and is shared
// with the mesh path, so both must keep it in step with the real GL depth test.
void drawQuads(GlDevice::State::QuadProgram& q, const FrameLists& f, const DrawCmd& c, GLuint tex,
               GLuint quadVao, int& depthState, DrawStats& stats) {
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    const int space = c.ui ? 1 : 0;
    if (space != depthState) {
        depthState = space;
        if (c.ui)
            glDisable(GL_DEPTH_TEST);
        else
            glEnable(GL_DEPTH_TEST);
    }
    // The matrix stays in the program until the space changes: a run of UI batches uploads it
    // once, and a world batch after them uploads the other.
    if (q.space != space) {
        q.space = space;
        glUniformMatrix4fv(q.mvp, 1, GL_FALSE, (c.ui ? f.view.ui : f.view.viewProj).m);
    }
    if (c.mode == 1) {
        glUniform1f(q.outline, c.outline);
        glUniform1f(q.soft, c.soft);
        glUniform4f(q.outlineColor, c.outlineColor.r, c.outlineColor.g, c.outlineColor.b, c.outlineColor.a);
    }
    glBindTexture(GL_TEXTURE_2D, tex);
    glBindVertexArray(quadVao);
    glDrawArrays(GL_TRIANGLES, c.first, c.count);
    stats.triangles += c.count / 3;
}

}  // namespace

// Walks the commands in order, remembering the bound program and depth state to avoid repeated GL
// calls. Commands skipped with continue draw nothing and are not counted in drawCalls.
void GlDevice::submit(const FrameLists& f, DrawStats& stats) {
    State& m = *s_;
    stats = {};
    // Raised before any draw, so a new mesh program, whose constantsFrame is 0, gets its constants
    // on first use.
    ++m.frame;
    // The view matrices may differ from last frame's, so each quad program has to load its matrix
    // again.
    for (State::QuadProgram& q : m.quadProgs) q.space = -1;
    clear(f);
    uploadStreams(m, f);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);  // left-handed world, clockwise front faces
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLuint prog = 0;
    // Matches the depth test enabled above: 0 is on for the world, 1 is off for UI.
    int depthState = 0;
    for (const DrawCmd& c : f.cmds) {
        if (c.mesh) {
            State::GpuMesh* gm = c.meshAsset && c.mat ? m.gpuMesh(*c.meshAsset) : nullptr;
            if (!gm) continue;
            State::MeshProgram* p = m.meshProgram(State::meshVariant(*c.mat, f.scene.fog));
            if (!p) continue;
            if (prog != p->prog) glUseProgram(prog = p->prog);
            if (depthState != 0) {
                depthState = 0;
                glEnable(GL_DEPTH_TEST);
            }
            sceneConstants(*p, m.frame, f);
            const Color col = c.mat->color;
            glUniform4f(p->color, col.r, col.g, col.b, col.a);
            drawMesh(m, c, *gm, stats);
        } else {
            if (c.count == 0) continue;
            State::QuadProgram& q = m.quadProgs[c.mode == 1 ? 1 : 0];
            if (prog != q.prog) glUseProgram(prog = q.prog);
            drawQuads(q, f, c, m.texture(c.tex), m.quadVao, depthState, stats);
        }
        ++stats.drawCalls;
    }
    // Unbinding keeps later buffer and attribute calls from changing the last vertex array drawn.
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

std::string GlDevice::takeWarning() {
    // Swapping with an empty string hands the text over and clears it, so the same warning is not
    // returned twice.
    std::string w;
    w.swap(s_->warning);
    return w;
}

}  // namespace sf
