// Render state without GL: materials shared or copied, tags, meshes, lines, particles, labels, sprites.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/render.h"
#include "platform/text3d.h"
#include "support/alloc_counter.h"
#include "support/test_content.h"

namespace {

using namespace sf;

// GoogleTest builds a new fixture for each test, so each starts with its own World, and nothing
// loaded or edited in one test carries over to the next.
struct RenderTest : ::testing::Test {
    World w{sf::test::testContent()};
    // The result of find is dereferenced without a check, so name must be an object that the scene
    // really contains.
    GameObject& load(const char* scene, const char* name) {
        w.loadScene(scene);
        return *w.find(name);
    }
    // Returns the loader's message, or a fixed text when the scene loads. That text holds none of
    // the fragments searched for, so an unexpected success shows up as failed searches. An
    // exception of another type passes through and fails the test.
    std::string loadError(const char* scene) {
        try {
            w.loadScene(scene);
        } catch (const LoadError& e) {
            return e.what();
        }
        return "(loaded without error)";
    }
};

// ---------------------------------------------------------------------------------------------
// Materials

TEST_F(RenderTest, RenderersNamingOneFileShareItUntilOneAsksForItsOwnCopy) {
    w.loadScene("render/shared.json");
    auto* a = w.find("A")->getComponent<MeshRenderer>();
    auto* b = w.find("B")->getComponent<MeshRenderer>();
    ASSERT_NE(a->sharedMaterial(), nullptr);
    EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial());
    EXPECT_TRUE(a->sharedMaterial()->unlit);

    // Recolouring the shared material changes every renderer that uses it.
    a->sharedMaterial()->color = {0, 1, 0, 1};
    EXPECT_EQ(b->sharedMaterial()->color, (Color{0, 1, 0, 1}));

    // Taken through b, because a's own shared pointer changes as soon as material() is called on
    // it.
    Material* shared = b->sharedMaterial();
    Material& own = a->material();
    EXPECT_NE(&own, shared);
    EXPECT_EQ(&a->material(), &own) << "the copy is made once";
    EXPECT_EQ(a->sharedMaterial(), &own) << "after the copy, the renderer draws with it";
    EXPECT_TRUE(a->hasInstancedMaterial());
    // The copy turns blue while the shared material keeps the green written earlier, so the two no
    // longer have a colour in common.
    own.color = {0, 0, 1, 1};
    EXPECT_EQ(shared->color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(b->sharedMaterial(), shared);

    // Setting a shared material again ends the private copy.
    a->setSharedMaterial(loadMaterial(w, "render/red_unlit.json"));
    // Loading the path again gives the very object the scene's renderers use, so comparing
    // pointers is enough. The green written above is therefore still in it.
    EXPECT_EQ(a->sharedMaterial(), shared);
    EXPECT_FALSE(a->hasInstancedMaterial());
    // Ending the private copy does not stop a later one: material() copies again here. If it
    // returned the shared object, an edit through a would reach b.
    EXPECT_NE(&a->material(), shared);
}

TEST_F(RenderTest, MaterialOfARendererWithoutOneIsAFreshDefault) {
    auto& go = w.createObject("Bare");
    auto& r = go.addComponent<MeshRenderer>();
    EXPECT_EQ(r.sharedMaterial(), nullptr);
    // With nothing to copy, material() makes a default and also installs it, so the next line
    // finds the same object as the shared one.
    Material& m = r.material();
    EXPECT_EQ(r.sharedMaterial(), &m);
    // An index past the material slots is refused; the list is not grown to fit it.
    EXPECT_THROW(r.material(3), BadData);
}

TEST_F(RenderTest, OverrideTagsDecideBlendingAndReadBackAsSet) {
    Asset<Material> red = loadMaterial(w, "render/red_unlit.json");
    EXPECT_EQ(red->getOverrideTag("RenderType"), "Opaque") << "a file without tags gets its RenderType";
    EXPECT_EQ(red->getOverrideTag("Missing", "fallback"), "fallback");
    EXPECT_FALSE(red->blends());
    // The queue follows the RenderType tag: 2000 while it is Opaque, and 3000 once it is set to
    // Transparent below.
    EXPECT_EQ(red->effectiveRenderQueue(), 2000);

    red->setOverrideTag("RenderType", "Transparent");
    EXPECT_EQ(red->getOverrideTag("RenderType"), "Transparent");
    EXPECT_TRUE(red->blends());
    EXPECT_EQ(red->effectiveRenderQueue(), 3000);
    EXPECT_FALSE(red->transparent) << "the tag changes nothing else";
    red->setOverrideTag("RenderType", "Opaque");
    EXPECT_FALSE(red->blends());
    // Setting a tag that exists replaces its value, so two writes to RenderType still leave one
    // entry.
    EXPECT_EQ(red->overrideTags().size(), 1u);

    Asset<Material> tagged = loadMaterial(w, "render/tagged.json");
    EXPECT_EQ(tagged->getOverrideTag("Queue"), "Overlay");
    EXPECT_TRUE(tagged->blends());
    Asset<Material> glass = loadMaterial(w, "render/see_through.json");
    EXPECT_EQ(glass->getOverrideTag("RenderType"), "Transparent");
    EXPECT_FLOAT_EQ(glass->color.a, 0.5f);
}

TEST_F(RenderTest, BadRenderDataNamesTheFileAndTheField) {
    // Every fragment in says must occur in the error message for path; their order in the message
    // does not matter.
    struct Case {
        const char* path;
        std::vector<const char*> says;
    };
    // The fragments pin down the file, the path of the field inside it and the reason. The last
    // two rows name no field, because a file that cannot be parsed or read has none to point at.
    const Case cases[] = {
        {"render/bad/color.json", {"content/render/bad/color.json: /color", "expected a colour"}},
        {"render/bad/unknown.json", {"bad/unknown.json: /colour", "unknown field \"colour\""}},
        {"render/bad/unlit.json", {"bad/unlit.json: /unlit", "true or false"}},
        {"render/bad/queue.json", {"bad/queue.json: /renderQueue", "-1..5000"}},
        {"render/bad/tag.json", {"bad/tag.json: /tags/RenderType", "expected a string"}},
        {"render/bad/texture_escape.json", {"bad/texture_escape.json: /texture", "leaves content/"}},
        {"render/bad/broken.json", {"bad/broken.json", "not valid JSON"}},
        {"render/missing.json", {"missing.json", "cannot be read"}},
    };
    for (const Case& c : cases) {
        // Stays empty if the load succeeds, so every search below then fails and names the path.
        std::string msg;
        try {
            loadMaterial(w, c.path);
        } catch (const LoadError& e) {
            msg = e.what();
        }
        for (const char* s : c.says) EXPECT_NE(msg.find(s), std::string::npos) << c.path << ": " << msg;
    }
    // For a scene the message must lead from the scene file to the culprit. A bad mesh name is
    // reported together with a valid one, and a missing material with its slot and its own file
    // name.
    const std::pair<const char*, std::vector<const char*>> scenes[] = {
        {"render/bad/mesh_scene.json", {"bad/mesh_scene.json", "/objects/0/components/0", "Teapot", "Cube"}},
        {"render/bad/missing_material_scene.json",
         {"missing_material_scene.json", "materials/0", "missing.json"}},
        {"render/bad/garbage_sprite_scene.json", {"garbage_sprite_scene.json", "garbage.png", "PNG"}},
    };
    for (const auto& [scene, says] : scenes) {
        std::string msg = loadError(scene);
        for (const char* s : says) EXPECT_NE(msg.find(s), std::string::npos) << scene << ": " << msg;
    }
}

// ---------------------------------------------------------------------------------------------
// Meshes

TEST(Mesh, CodeBuiltSquareFacesUpWithUnitBounds) {
    Mesh m;
    m.setVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}});
    // Winding decides the side a face looks to. For 0, 1, 2 the edges are (0,0,1) and (1,0,0),
    // whose cross product is (0,1,0). The second triangle starts at vertex 1 and runs 1, 3, 2 to
    // give the same direction.
    m.setTriangles({0, 1, 2, 1, 3, 2});
    m.recalculateNormals();
    ASSERT_EQ(m.normals().size(), 4u);
    for (Vec3 n : m.normals()) EXPECT_EQ(n, Vec3::up());
    EXPECT_EQ(m.bounds().center, (Vec3{0.5f, 0, 0.5f}));
    EXPECT_EQ(m.bounds().size(), (Vec3{1, 0, 1}));

    // Read before the refused calls and the edit, so that the later comparison covers the change
    // made by setVertices.
    const uint32_t v = m.version();
    // Four vertices allow indices 0 to 3, so 4 is out of range. The next call fails for another
    // reason: two indices do not make a whole triangle.
    EXPECT_THROW(m.setTriangles({0, 1, 4}), BadData);
    EXPECT_THROW(m.setTriangles({0, 1}), BadData);
    EXPECT_EQ(m.triangles().size(), 6u) << "a refused list leaves the mesh as it was";
    // The kept triangles refer to vertices up to 3, but only 0 and 1 remain. Dropping the whole
    // list keeps the rule that each index names an existing vertex.
    m.setVertices({{0, 0, 0}, {1, 0, 0}});
    EXPECT_TRUE(m.triangles().empty()) << "fewer vertices than the triangles use";
    EXPECT_GT(m.version(), v);
    m.clear();
    EXPECT_EQ(m.vertexCount(), 0u);
}

TEST(Mesh, BuiltInShapesHaveEditorSizesAndOutwardClockwiseFaces) {
    // Plane has no height and Quad no depth, so their bounds are zero along one axis.
    const std::pair<const char*, Vec3> shapes[] = {{"Cube", {1, 1, 1}},    {"Sphere", {1, 1, 1}},
                                                   {"Capsule", {1, 2, 1}}, {"Cylinder", {1, 2, 1}},
                                                   {"Plane", {10, 0, 10}}, {"Quad", {1, 1, 0}}};
    for (const auto& [name, size] : shapes) {
        auto m = Mesh::primitive(name);
        ASSERT_TRUE(m) << name;
        EXPECT_EQ(m->bounds().size(), size) << name;
        EXPECT_EQ(m->bounds().center, Vec3{}) << name;
        ASSERT_EQ(m->normals().size(), m->vertexCount()) << name;
        ASSERT_FALSE(m->triangles().empty()) << name;
        const auto& v = m->vertices();
        const auto& t = m->triangles();
        int wrong = 0;
        for (size_t i = 0; i < t.size(); i += 3) {
            // The cross product of two edges taken in index order points to the side from which
            // the face is seen as its front.
            Vec3 face = Vec3::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            Vec3 mid = (v[t[i]] + v[t[i + 1]] + v[t[i + 2]]) / 3.0f;
            // For the solid shapes, which are centred on the origin, the middle of a face also
            // serves as its outward direction. Plane and Quad pass through the origin, so their
            // midpoints lie in the surface itself and the dot product would be 0; they need a
            // fixed direction.
            Vec3 out = std::string(name) == "Quad"    ? Vec3::back()
                       : std::string(name) == "Plane" ? Vec3::up()
                                                      : mid;
            // Zero counts as wrong too, which also catches triangles without area, whose cross
            // product is zero.
            if (Vec3::dot(face, out) <= 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << name << ": faces whose front does not look outward";
    }
    EXPECT_FALSE(Mesh::primitive("Teapot"));
}

TEST_F(RenderTest, RendererBoundsAreInWorldSpace) {
    w.loadScene("render/shared.json");
    Bounds b = w.find("A")->getComponent<MeshRenderer>()->bounds();
    EXPECT_EQ(b.center, (Vec3{1, 2, 3}));
    EXPECT_EQ(b.size(), (Vec3{2, 4, 6}));
    // A quarter turn about y swaps the x and z extents of the world box: (2, 4, 6) becomes (6, 4,
    // 2). The tolerance below allows for rounding in the rotation.
    w.find("A")->transform().setEulerAngles({0, 90, 0});
    b = w.find("A")->getComponent<MeshRenderer>()->bounds();
    EXPECT_NEAR(b.size().x, 6, 1e-4f);
    EXPECT_NEAR(b.size().z, 2, 1e-4f);

    auto* filter = w.find("B")->getComponent<MeshFilter>();
    Mesh* shared = filter->sharedMesh.get();
    Mesh& own = filter->mesh();
    EXPECT_NE(&own, shared) << "editing one filter's mesh leaves the shared shape alone";
    EXPECT_EQ(&filter->mesh(), &own);
    // A still holds the pointer that B started with, so both filters were using one mesh before B
    // asked for its own.
    EXPECT_EQ(w.find("A")->getComponent<MeshFilter>()->sharedMesh.get(), shared);
}

// ---------------------------------------------------------------------------------------------
// Lines, labels, settings

TEST_F(RenderTest, LinePositionsFromDataAndCode) {
    auto& line = *load("render/shared.json", "Line").getComponent<LineRenderer>();
    ASSERT_EQ(line.positionCount(), 3);
    EXPECT_TRUE(line.loop);
    EXPECT_EQ(line.worldPosition(1), (Vec3{1, 1, 0})) << "local points follow the object";
    // Growing from three points to five fills the new ones with zero. Only index 4 is then set,
    // which is why index 3 reads back as the origin.
    line.setPositionCount(5);
    line.setPosition(4, {2, 0, 2});
    EXPECT_EQ(line.getPosition(4), (Vec3{2, 0, 2}));
    EXPECT_EQ(line.getPosition(3), Vec3{});
    // With five points the valid indices are 0 to 4; both ends of the range are checked, one by
    // writing and one by reading.
    EXPECT_THROW(line.setPosition(5, {}), BadData);
    EXPECT_THROW(line.getPosition(-1), BadData);
    // The points are now taken as world positions, so the object's transform no longer shifts them
    // and index 4 comes back exactly as it was set.
    line.useWorldSpace = true;
    EXPECT_EQ(line.worldPosition(4), (Vec3{2, 0, 2}));
    EXPECT_EQ(line.bounds().max(), (Vec3{2, 0, 2}));
    // An empty line must still give usable bounds. The centre is then (0, 1, 0), not something
    // left over from the removed points.
    line.setPositionCount(0);
    EXPECT_EQ(line.bounds().center, (Vec3{0, 1, 0}));
}

TEST_F(RenderTest, TextMeshSetTextDoesNotAllocateWithinCapacity) {
    auto& label = *load("render/shared.json", "Label").getComponent<TextMesh>();
    EXPECT_EQ(label.text(), "12m");
    EXPECT_FLOAT_EQ(label.lineHeight(), 1.0f);
    // The longest text in the loop is "1393m", from 199 * 7, so five characters fit well within
    // 16. Reserving after the counter was read would add an allocation to the measured part.
    label.reserve(16);
    char buf[16];
    const long before = sf::test::allocations();
    for (int i = 0; i < 200; ++i) {
        // The text is formatted into a stack buffer and passed as a view, so the loop itself
        // builds no string that could be counted.
        int n = std::snprintf(buf, sizeof buf, "%dm", i * 7);
        label.setText(std::string_view(buf, static_cast<size_t>(n)));
    }
    EXPECT_EQ(sf::test::allocations() - before, 0);
    EXPECT_EQ(label.text(), "1393m");
}

TEST_F(RenderTest, TextMeshBoundsFollowAnchorAndFont) {
    auto& label = *load("render/shared.json", "Label").getComponent<TextMesh>();
    label.setText("WIDE WIDE");
    // Kept by value, because the bounds follow the current text and the label is reused for the
    // second measurement.
    Bounds wide = label.bounds();
    label.setText("W");
    Bounds narrow = label.bounds();
    EXPECT_GT(wide.size().x, narrow.size().x * 4);
    EXPECT_NEAR(narrow.size().y, 1.0f, 1e-4f);
    // LowerCenter: the text sits on its origin, centred across it.
    EXPECT_NEAR(narrow.min().y, 0, 1e-4f);
    EXPECT_NEAR(narrow.center.x, 0, 1e-4f);
    // A text of several lines is as wide as its longest line: "abab" is twice "ab", and the first
    // line adds nothing.
    EXPECT_NEAR(measureTextWidth("ab\nabab", false), 2 * measureTextWidth("ab", false), 1e-3f);
}

TEST_F(RenderTest, LightAndSettingsLoadFromData) {
    w.loadScene("render/shared.json");
    RenderSettings* rs = RenderSettings::find(w);
    ASSERT_NE(rs, nullptr);
    EXPECT_TRUE(rs->fog);
    EXPECT_FLOAT_EQ(rs->fogDensity, 0.02f);
    auto* light = w.find("Settings")->getComponent<Light>();
    EXPECT_EQ(light->type, Light::Type::Directional);
    EXPECT_FLOAT_EQ(light->intensity, 0.8f);
    // Settings on an inactive object are not found, so a caller of find has to handle null even
    // when the scene contains settings.
    w.find("Settings")->setActive(false);
    EXPECT_EQ(RenderSettings::find(w), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Particles

struct Particles : RenderTest {
    // The base class, and with it w, is built before this initialiser runs. The system plays on
    // awake by default, so most tests call stop(true) before applying their own settings.
    ParticleSystem& ps = w.createObject("Fx").addComponent<ParticleSystem>();
    // Sixty frames make one second: frames(30) is 0.5 s, the unit in which the counts below are
    // worked out.
    void frames(int n) { w.runFrames(n, 1.0f / 60.0f); }
};

TEST_F(Particles, RateBurstAndLifetimeGiveTheLiveCount) {
    ps.stop(true);
    ps.rateOverTime = 30;
    ps.startLifetime = 0.5f;
    ps.bursts = {{0, 12}};
    ps.duration = 10;
    ps.play();
    frames(1);
    EXPECT_EQ(ps.particleCount(), 12) << "the burst comes on the first frame; the rate has not made one yet";
    frames(14);  // 0.25 s
    // Fifteen frames have run, so the rate has given 30 * 0.25 = 7.5 particles on top of the 12
    // from the burst. The tolerance of 1 covers the half.
    EXPECT_NEAR(ps.particleCount(), 12 + 7, 1);
    frames(30);  // 0.75 s: the burst has died, the rate keeps about 0.5 s of particles
    EXPECT_NEAR(ps.particleCount(), 15, 1);
    // Without the argument, stop ends emission but keeps the live particles, unlike stop(true).
    ps.stop();
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_TRUE(ps.isAlive()) << "emitted particles finish their lives";
    // One frame more than the lifetime of 0.5 s, so that even the particle emitted last has
    // expired.
    frames(31);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isAlive());
}

TEST_F(Particles, OneShotEndsAfterItsDurationAndLoopsRepeatBursts) {
    ps.stop(true);
    ps.rateOverTime = 0;
    ps.startLifetime = 0.2f;
    ps.duration = 0.5f;
    ps.looping = false;
    ps.bursts = {{0, 5}, {0.25f, 3}};
    ps.play();
    // The first burst dies at 0.2 s. The second, made at 0.25 s, lives until 0.45 s and is the one
    // counted.
    frames(20);  // 0.33 s: both bursts, the first one dead
    EXPECT_EQ(ps.particleCount(), 3);
    frames(30);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());

    ps.looping = true;
    // Longer than the whole run, so no particle dies and the count is the sum of all the bursts.
    ps.startLifetime = 10;
    ps.play();
    // 61 frames are just over 1 s. With cycles of 0.5 s, the burst of 5 comes at 0, 0.5 and 1.0 s
    // and the burst of 3 at 0.25 and 0.75 s, which gives 21.
    frames(61);  // two full cycles and the start of a third
    EXPECT_EQ(ps.particleCount(), 3 * 5 + 2 * 3);
    EXPECT_TRUE(ps.isPlaying());
}

TEST_F(Particles, FollowTheGameClockUnlessToldOtherwise) {
    ps.stop(true);
    ps.rateOverTime = 60;
    ps.startLifetime = 5;
    ps.play();
    w.time().setTimeScale(0);
    frames(30);
    EXPECT_EQ(ps.particleCount(), 0) << "a paused game holds its effects";
    ps.useUnscaledTime = true;
    frames(30);
    // Half a second at 60 per second gives 30, although the time scale is still 0.
    EXPECT_NEAR(ps.particleCount(), 30, 1);
    w.time().setTimeScale(1);
    ps.useUnscaledTime = false;

    // About 30 particles are alive and another second would add 60, while none expires within 5 s.
    // The limit of 40 must therefore stop the rate, and also the direct emit below.
    ps.maxParticles = 40;
    frames(60);
    EXPECT_EQ(ps.particleCount(), 40);
    ps.emit(10);
    EXPECT_EQ(ps.particleCount(), 40);
}

TEST_F(Particles, MoveUnderGravityInWorldSpace) {
    ps.stop(true);
    ps.simulationSpace = ParticleSystem::SimulationSpace::World;
    ps.shape = ParticleSystem::Shape::Point;
    // With no starting speed and a point as the shape, gravity is the only thing that moves the
    // particle.
    ps.startSpeed = 0;
    ps.gravityModifier = 1;
    ps.startLifetime = 5;
    // Must come before emit: the particle takes its starting height of 10 from the object at that
    // moment.
    ps.transform().setPosition({0, 10, 0});
    ps.emit(1);
    // Emission is stopped, yet the emitted particle is still simulated. After 1 s free fall gives
    // 10 - 4.905 = 5.095. Stepping by frame can differ from this by about 0.08, hence the wide
    // tolerance.
    frames(60);
    ASSERT_EQ(ps.particleCount(), 1);
    EXPECT_NEAR(ps.worldPosition(ps.particles()[0]).y, 10 - 0.5f * 9.81f, 0.15f);
    ps.transform().setPosition({5, 0, 0});
    EXPECT_NEAR(ps.worldPosition(ps.particles()[0]).x, 0, 1e-4f) << "world-space particles stay behind";
}

TEST_F(Particles, PlayOnAwakeAndDeactivation) {
    auto& go = w.createObject("Quiet");
    // The object is inactive while the component is added, so playOnAwake can be cleared before
    // activation would act on it.
    go.setActive(false);
    auto& quiet = go.addComponent<ParticleSystem>();
    quiet.playOnAwake = false;
    go.setActive(true);
    frames(30);
    EXPECT_EQ(quiet.particleCount(), 0);
    EXPECT_FALSE(quiet.isPlaying());
    quiet.play();
    frames(30);
    EXPECT_GT(quiet.particleCount(), 0);
    go.setActive(false);
    EXPECT_EQ(quiet.particleCount(), 0) << "deactivation clears";
    EXPECT_FALSE(quiet.isPlaying());

    EXPECT_TRUE(ps.isPlaying()) << "play on awake is the default";
}

TEST_F(Particles, SteadyStateSimulationDoesNotAllocate) {
    ps.rateOverTime = 100;
    ps.startLifetime = 0.5f;
    // Two seconds of warm-up are four lifetimes. The live count has settled near 100 * 0.5 = 50,
    // and storage has reached its size before counting starts. Particles are still born and die
    // during the measured frames.
    frames(120);
    const long before = sf::test::allocations();
    frames(120);
    EXPECT_EQ(sf::test::allocations() - before, 0);
}

// ---------------------------------------------------------------------------------------------
// Sprites

TEST_F(RenderTest, SpritesDecodeWithTheirImportSettings) {
    World game;  // the game's own sprites
    Asset<Sprite> panel = loadSprite(game, "sprites/rounded.png");
    EXPECT_EQ(panel->width, 96);
    EXPECT_EQ(panel->height, 96);
    // Four bytes for each pixel.
    EXPECT_EQ(panel->pixels.size(), 96u * 96u * 4u);
    EXPECT_TRUE(panel->sliced());
    EXPECT_FLOAT_EQ(panel->border[3], 40);
    EXPECT_EQ(loadSprite(game, "sprites/rounded.png").get(), panel.get()) << "cached per world";
    EXPECT_FALSE(loadSprite(game, "sprites/circle.png")->sliced());

    std::string err;
    // Bytes that are not an image give null and a reason in err; this call does not throw.
    EXPECT_EQ(Sprite::fromPng("nope", 4, err), nullptr);
    EXPECT_NE(err.find("PNG"), std::string::npos);

    auto& go = w.createObject("Icon");
    auto& sr = go.addComponent<SpriteRenderer>();
    // Without a sprite the renderer still reports a size of one unit each way. With the panel it
    // becomes 96 / 100 = 0.96.
    EXPECT_EQ(sr.drawSize(), (Vec2{1, 1}));
    sr.sprite = panel;
    EXPECT_EQ(sr.drawSize(), (Vec2{0.96f, 0.96f})) << "100 pixels per unit";
}

}  // namespace
