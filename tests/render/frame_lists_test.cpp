// A frame's draw lists without GL: what the registry holds, how opaque meshes batch, the order of
// blended renderers, quad runs, blob shadows and the absence of per-frame allocation.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/batching.h"
#include "engine/render/frame_builder.h"
#include "engine/render/render_registry.h"
#include "platform/render.h"
#include "platform/text3d.h"
#include "support/alloc_counter.h"

namespace {

using namespace sf;

Asset<Material> material(Color c, bool transparent = false) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->transparent = transparent;
    return Asset<Material>(m);
}

// A camera at the origin looking along +z and a 540 × 960 screen.
struct Frame : ::testing::Test {
    World w;
    FrameLists f;
    Asset<Material> green = material({0, 1, 0, 1}), blue = material({0, 0, 1, 1});
    Frame() {
        GameObject& cam = w.createObject("Camera");
        cam.tag = "MainCamera";
        cam.addComponent<Camera>();
    }
    GameObject& at(const char* name, Vec3 p) {
        GameObject& o = w.createObject(name);
        o.transform().setPosition(p);
        return o;
    }
    MeshRenderer& mesh(const char* name, Vec3 p, const Asset<Material>& m, const char* shape = "Cube") {
        GameObject& o = at(name, p);
        o.addComponent<MeshFilter>().sharedMesh = primitiveMesh(w, shape);
        auto& r = o.addComponent<MeshRenderer>();
        r.setSharedMaterial(m);
        return r;
    }
    SpriteRenderer& sprite(const char* name, Vec3 p) { return at(name, p).addComponent<SpriteRenderer>(); }
    void build() { buildFrame(w, 540, 960, {}, f); }
    std::vector<const DrawCmd*> meshCmds() const {
        std::vector<const DrawCmd*> out;
        for (const DrawCmd& c : f.cmds)
            if (c.mesh) out.push_back(&c);
        return out;
    }
    std::vector<DrawKind> blendKinds() const {
        std::vector<DrawKind> out;
        for (const BlendItem& b : f.blends) out.push_back(b.kind);
        return out;
    }
    bool drawn(const Renderer& r) const {
        return std::any_of(f.blends.begin(), f.blends.end(), [&](const BlendItem& b) { return b.r == &r; });
    }
};

// One renderer of each kind: each lands in the right list and emits its commands.
TEST_F(Frame, EveryKindOfRendererIsGatheredAndEmitted) {
    mesh("Box", {0, 0, 10}, green);
    sprite("Sprite", {0, 0, 9});
    GameObject& label = at("Label", {0, 0, 8});
    label.addComponent<TextMesh>().setText("12m");
    GameObject& line = at("Line", {0, 0, 7});
    line.addComponent<LineRenderer>().setPositions({{0, 0, 7}, {1, 0, 7}, {1, 1, 7}});
    GameObject& sparks = at("Sparks", {0, 0, 6});
    auto& ps = sparks.addComponent<ParticleSystem>();
    ps.emit(4);
    build();

    ASSERT_TRUE(f.view.hasCamera);
    ASSERT_EQ(f.opaque.size(), 1u);
    ASSERT_EQ(meshCmds().size(), 1u);
    EXPECT_EQ(meshCmds()[0]->instCount, 1);
    // Blended, far to near: sprite, text, line, particles.
    EXPECT_EQ(blendKinds(),
              (std::vector<DrawKind>{DrawKind::Sprite, DrawKind::Text, DrawKind::Line, DrawKind::Particles}));
    int quadVerts = 0, textRuns = 0;
    for (const DrawCmd& c : f.cmds)
        if (!c.mesh) {
            quadVerts += c.count;
            textRuns += c.mode == 1;
        }
    // Sprite 1 quad, line 2 segments, particles 4 quads, text at least 3 glyphs.
    EXPECT_GE(quadVerts, 6 * (1 + 2 + 4 + 3));
    EXPECT_EQ(textRuns, 1);
    EXPECT_EQ(f.instances.size(), 16u);
}

// Enabling joins the lists, disabling and deactivating leave them, destruction skips at once.
TEST_F(Frame, EnablingAndDisablingJoinsAndLeavesTheLists) {
    SpriteRenderer& s = sprite("S", {0, 0, 5});
    MeshRenderer& m = mesh("M", {0, 0, 5}, green);
    auto& reg = RenderRegistry::of(w);
    EXPECT_EQ(reg.renderers().size(), 2u);

    s.setEnabled(false);
    build();
    EXPECT_FALSE(drawn(s));
    EXPECT_EQ(reg.renderers().size(), 1u);
    s.setEnabled(true);
    build();
    EXPECT_TRUE(drawn(s));

    m.gameObject().setActive(false);
    build();
    EXPECT_TRUE(f.opaque.empty());
    m.gameObject().setActive(true);
    build();
    EXPECT_EQ(f.opaque.size(), 1u);

    // Destroyed during the frame: not drawn although it leaves the registry only at the frame's end.
    w.destroy(s.gameObject());
    build();
    EXPECT_FALSE(drawn(s));
    w.runFrames(1, 1 / 60.0f);
    EXPECT_EQ(reg.renderers().size(), 1u);

    // A mesh renderer whose filter has no mesh (or an empty one) draws nothing.
    GameObject& bare = at("Bare", {0, 0, 5});
    bare.addComponent<MeshFilter>();
    bare.addComponent<MeshRenderer>();
    build();
    EXPECT_EQ(f.opaque.size(), 1u);
}

// Opaque meshes: one instanced draw per (queue, material, mesh).
TEST_F(Frame, OpaqueMeshesBatchByMaterialAndMesh) {
    mesh("A", {0, 0, 30}, green);
    mesh("B", {2, 0, 30}, green);
    mesh("C", {4, 0, 30}, green);
    mesh("D", {0, 2, 12}, blue);
    mesh("E", {0, 4, 30}, green, "Sphere");
    Asset<Material> late = material({1, 0, 0, 1});
    late->renderQueue = 2500;
    mesh("F", {0, 6, 30}, late);
    build();

    auto cmds = meshCmds();
    ASSERT_EQ(cmds.size(), 4u);
    int instances = 0;
    for (const DrawCmd* c : cmds) instances += c->instCount;
    EXPECT_EQ(instances, 6);
    EXPECT_EQ(f.instances.size(), 6u * 16);
    const auto three =
        std::find_if(cmds.begin(), cmds.end(), [](const DrawCmd* c) { return c->instCount == 3; });
    ASSERT_NE(three, cmds.end());
    EXPECT_EQ((*three)->mat, green.get());
    EXPECT_EQ(cmds.back()->mat, late.get()) << "a later queue draws after the default one";
    EXPECT_EQ(cmds.front()->mat, blue.get()) << "within a queue the nearest batch draws first";
    for (const DrawCmd* c : cmds) EXPECT_FALSE(c->blend);
}

// Glyph quads lose the border where text stays transparent: the texture still maps to the same
// place, and every part of the field that can show (up to a baked pixel outside the edge) is kept.
TEST(FrameLists, TrimmedGlyphsKeepEveryVisiblePixel) {
    Font& font = Font::shared();
    if (!font.ok()) GTEST_SKIP() << font.error();
    for (float size : {12.0f, 24.0f, 48.0f, 96.0f, 160.0f})
        for (float soft : {0.0f, 0.12f}) {
            FrameLists f;
            TextLayout p;
            p.size = size;
            float w, h;
            font.layout("Wg@j!", p, f.glyphs, w, h);
            const std::vector<GlyphQuad> full = f.glyphs;
            const float trim = glyphTrim(size, 0, soft);
            EXPECT_GT(trim, 0) << size;
            f.cmds.push_back({});
            addGlyphs(f, Mat4::identity(), {0, 0}, Color::white(), trim);
            ASSERT_EQ(f.verts.size(), full.size() * 6);
            for (size_t i = 0; i < full.size(); ++i) {
                const GlyphQuad& g = full[i];
                const QuadVertex& lo = f.verts[i * 6];      // x0, y0 at u0, v1
                const QuadVertex& hi = f.verts[i * 6 + 2];  // x1, y1 at u1, v0
                // The same linear map from position to texture as the untrimmed quad.
                auto uAt = [&](float x) { return g.u0 + (x - g.x0) / (g.x1 - g.x0) * (g.u1 - g.u0); };
                auto vAt = [&](float y) { return g.v1 + (y - g.y0) / (g.y1 - g.y0) * (g.v0 - g.v1); };
                EXPECT_NEAR(lo.u, uAt(lo.x), 1e-5f);
                EXPECT_NEAR(hi.u, uAt(hi.x), 1e-5f);
                EXPECT_NEAR(lo.v, vAt(lo.y), 1e-5f);
                EXPECT_NEAR(hi.v, vAt(hi.y), 1e-5f);
                // Every texel with the field above a baked pixel outside the edge stays inside.
                int lost = 0;
                const int tx0 = int(g.u0 * Font::kAtlas), tx1 = int(g.u1 * Font::kAtlas);
                const int ty0 = int(g.v0 * Font::kAtlas), ty1 = int(g.v1 * Font::kAtlas);
                for (int y = ty0; y < ty1; ++y)
                    for (int x = tx0; x < tx1; ++x) {
                        if (font.atlas()[size_t(y) * Font::kAtlas + x] < 128 - 128 / Font::kPad) continue;
                        const float u = (x + 0.5f) / Font::kAtlas, v = (y + 0.5f) / Font::kAtlas;
                        if (!(u > lo.u && u < hi.u && v > hi.v && v < lo.v)) ++lost;
                    }
                EXPECT_EQ(lost, 0) << "size " << size << " soft " << soft << " glyph " << i;
            }
        }
}

// Blended order: queue first, then sorting order, then far to near; one quad run while nothing changes.
TEST_F(Frame, BlendedRenderersSortAndShareQuadRuns) {
    SpriteRenderer& nearS = sprite("Near", {0, 0, 3});
    SpriteRenderer& farS = sprite("Far", {0, 0, 20});
    SpriteRenderer& ordered = sprite("Ordered", {0, 0, 30});
    ordered.sortingOrder = 1;
    MeshRenderer& glass = mesh("Glass", {0, 0, 10}, material({1, 1, 1, 0.5f}, true));
    Asset<Material> overlay = material({1, 1, 1, 1}, true);
    overlay->renderQueue = 4000;
    SpriteRenderer& top = sprite("Top", {0, 0, 50});
    top.setSharedMaterial(overlay);
    build();

    std::vector<const Renderer*> order;
    for (const BlendItem& b : f.blends) order.push_back(b.r);
    EXPECT_EQ(order, (std::vector<const Renderer*>{&farS, &glass, &nearS, &ordered, &top}));

    // Far sprite | glass mesh | near + ordered (same white texture, one run) | top (same run too).
    std::vector<int> runs;
    for (const DrawCmd& c : f.cmds)
        if (c.mesh)
            runs.push_back(c.blend ? -1 : 0);
        else
            runs.push_back(c.count);
    EXPECT_EQ(runs, (std::vector<int>{6, -1, 18}));
}

// A caster above a broad receiver leaves a blob; one beside it does not.
TEST_F(Frame, BlobShadowsLandOnBroadReceiversBelowCasters) {
    MeshRenderer& floor = mesh("Floor", {0, 0, 10}, green, "Plane");
    floor.castShadows = false;
    MeshRenderer& ball = mesh("Ball", {0, 1, 10}, blue, "Sphere");
    ball.castShadows = true;
    ball.receiveShadows = false;
    MeshRenderer& away = mesh("Away", {40, 1, 10}, blue, "Sphere");
    away.castShadows = true;
    away.receiveShadows = false;
    build();

    int blobs = 0;
    for (const DrawCmd& c : f.cmds)
        if (!c.mesh && c.tex.builtin == TextureKey::Builtin::Blob) blobs += c.count / 6;
    EXPECT_EQ(blobs, 1);
    EXPECT_EQ(f.casters.size(), 2u);
    EXPECT_EQ(f.receivers.size(), 1u);
}

// Meshes outside the view volume are not drawn, but still receive and cast blob shadows.
TEST_F(Frame, MeshesOutsideTheViewAreCulledButKeepTheirShadows) {
    struct Case {
        Vec3 at;
        bool drawn;
    } cases[] = {{{0, 0, 10}, true},
                 {{0, 0, -10}, false},
                 {{200, 0, 10}, false},
                 {{0, 0, 2000}, false},
                 {{3.6f, 0, 10}, true}};  // the last one straddles the edge
    for (const Case& c : cases) {
        World w2;
        GameObject& cam = w2.createObject("Camera");
        cam.tag = "MainCamera";
        cam.addComponent<Camera>();
        GameObject& o = w2.createObject("Box");
        o.transform().setPosition(c.at);
        o.addComponent<MeshFilter>().sharedMesh = primitiveMesh(w2, "Cube");
        o.addComponent<MeshRenderer>().castShadows = true;
        buildFrame(w2, 540, 960, {}, f);
        EXPECT_EQ(f.opaque.size(), c.drawn ? 1u : 0u) << c.at.x << " " << c.at.z;
        EXPECT_EQ(f.receivers.size(), 1u);
        EXPECT_EQ(f.casters.size(), 1u);
    }
}

// Round built-in shapes get coarser as they cover fewer pixels: around their axis by how thick they
// are on screen, along it by how long; other meshes never change.
TEST_F(Frame, SmallRoundShapesDrawWithFewerTriangles) {
    struct Case {
        const char* shape;
        float z;
        Vec3 scale;
        bool ownCopy;
        int atLeast, atMost;  // the full mesh has this many times the triangles drawn (0: no limit)
    } cases[] = {
        {"Sphere", 3, {1, 1, 1}, false, 1, 1},
        {"Sphere", 40, {1, 1, 1}, false, 2, 0},
        {"Sphere", 200, {1, 1, 1}, false, 3, 0},
        {"Capsule", 200, {1, 1, 1}, false, 3, 0},
        {"Cylinder", 80, {1, 1, 1}, false, 2, 0},
        {"Cube", 200, {1, 1, 1}, false, 1, 1},
        {"Sphere", 200, {1, 1, 1}, true, 1, 1},
        // A long thin limb: few segments around, but its length keeps the rings.
        {"Capsule", 10, {0.25f, 2, 0.25f}, false, 2, 3},
        {"Sphere", 10, {0.25f, 2, 0.25f}, false, 2, 3},
    };
    for (const Case& c : cases) {
        MeshRenderer& r = mesh(c.shape, {0, 0, c.z}, green, c.shape);
        r.transform().setLocalScale(c.scale);
        MeshFilter& mf = *r.getComponent<MeshFilter>();
        if (c.ownCopy) mf.mesh();
        build();
        ASSERT_EQ(f.opaque.size(), 1u) << c.shape << " at " << c.z;
        const Mesh* drawn = f.opaque[0].mesh->get();
        const size_t full = mf.sharedMesh->triangles().size(), n = drawn->triangles().size();
        if (c.atMost == 1) EXPECT_EQ(drawn, mf.sharedMesh.get()) << c.shape << " at " << c.z;
        EXPECT_LE(n * c.atLeast, full) << c.shape << " at " << c.z;
        if (c.atMost > 1) EXPECT_GT(n * c.atMost, full) << c.shape << " at " << c.z;
        EXPECT_EQ(drawn->name, mf.sharedMesh->name);
        r.gameObject().setActive(false);
    }
}

// The registry tracks lights and settings too; the first enabled ones light the frame.
TEST_F(Frame, LightsAndSettingsComeFromTheEnabledOnes) {
    GameObject& sun = at("Sun", {});
    Light& light = sun.addComponent<Light>();
    light.color = {1, 0, 0, 1};
    light.intensity = 2;
    GameObject& look = at("Look", {});
    RenderSettings& rs = look.addComponent<RenderSettings>();
    rs.clearColor = {0, 0, 1, 1};
    build();
    EXPECT_EQ(f.scene.lightColor, (Color{2, 0, 0, 1}));
    EXPECT_EQ(f.scene.clear, (Color{0, 0, 1, 1}));
    EXPECT_EQ(RenderSettings::find(w), &rs);

    light.setEnabled(false);
    rs.setEnabled(false);
    build();
    EXPECT_EQ(f.scene.lightColor, (Color{1, 0.97f, 0.92f, 1}));
    EXPECT_EQ(f.scene.clear, w.mainCamera()->backgroundColor);
    EXPECT_EQ(RenderSettings::find(w), nullptr);
}

// The demo scene's lists, built again and again, allocate nothing once warm.
TEST(FrameLists, SteadyFramesDoNotAllocate) {
    World w;
    w.loadScene("scenes/demo.json");
    FrameLists f;
    for (int i = 0; i < 30; ++i) {
        w.frame(1 / 60.0f);
        buildFrame(w, 540, 960, "fps 60", f);
    }
    EXPECT_FALSE(f.opaque.empty());
    EXPECT_FALSE(f.blends.empty());
    const long before = sf::test::allocations();
    for (int i = 0; i < 10; ++i) buildFrame(w, 540, 960, "fps 60", f);
    EXPECT_EQ(sf::test::allocations() - before, 0);
}

}  // namespace
