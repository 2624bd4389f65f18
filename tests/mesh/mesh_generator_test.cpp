// Procedural mesh: the unit square's vertices, winding and normals; existing filter and renderer kept.
#include <gtest/gtest.h>

#include "mesh/MeshGenerator.h"
#include "platform/render.h"
#include "support/test_content.h"

namespace sf {
namespace {

// Log capture starts before the scene loads, so a message logged while loading also counts against
// the empty-log check at the end of the first test.
class MeshGeneratorTest : public ::testing::Test {
protected:
    World w{sf::test::testContent()};
    void SetUp() override {
        w.log().capture(true);
        w.loadScene("behaviours/mesh.json");
    }
    // The name must exist in the loaded scene, because the found pointer is dereferenced without a
    // check.
    GameObject& obj(const char* name) { return *w.find(name); }
};

TEST_F(MeshGeneratorTest, BuildsTheUnitSquareOnTheFirstFrame) {
    GameObject& bare = obj("Bare");
    EXPECT_EQ(bare.getComponent<MeshFilter>(), nullptr);  // nothing before the first frame
    w.frame(1.0f / 60.0f);
    auto* filter = bare.getComponent<MeshFilter>();
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(bare.getComponent<MeshRenderer>(), nullptr);
    const auto& mesh = bare.getComponent<MeshGenerator>()->builtMesh();
    ASSERT_TRUE(mesh);
    // Comparing addresses proves that the filter shows the very mesh the generator holds, not an
    // equal copy.
    EXPECT_EQ(&filter->mesh(), mesh.get());

    const std::vector<Vec3> corners = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}};
    EXPECT_EQ(mesh->vertices(), corners);
    // The two triangles share the diagonal between corners 1 and 2.
    EXPECT_EQ(mesh->triangles(), (std::vector<int32_t>{0, 1, 2, 1, 3, 2}));
    // Corner, not centre, at the object's origin.
    EXPECT_EQ(mesh->bounds().min(), (Vec3{0, 0, 0}));
    EXPECT_EQ(mesh->bounds().max(), (Vec3{1, 0, 1}));
    // Renderer bounds are in world space: the local minimum 0,0,0 appears at 5,0,0, the object's
    // place in the scene.
    EXPECT_EQ(bare.getComponent<MeshRenderer>()->bounds().min(), (Vec3{5, 0, 0}));
    // Both triangles wind clockwise seen from above, so they face +y, as do the normals.
    const auto& v = mesh->vertices();
    const auto& t = mesh->triangles();
    for (size_t i = 0; i < t.size(); i += 3) {
        // For triangle 0 the edges are (0,0,1) and (1,0,0), whose cross product is (0,1,0).
        // Swapping two indices would give (0,-1,0) and fail.
        Vec3 n = Vec3::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
        EXPECT_EQ(n.normalized(), Vec3::up()) << "triangle " << i / 3;
    }
    ASSERT_EQ(mesh->normals().size(), 4u);
    for (Vec3 n : mesh->normals()) EXPECT_EQ(n, Vec3::up());

    // Never rebuilt afterwards.
    const uint32_t version = mesh->version();
    // The pointer would reveal a replacement mesh, the version a rewrite of the same one.
    w.runFrames(5, 1.0f / 60.0f);
    EXPECT_EQ(bare.getComponent<MeshGenerator>()->builtMesh(), mesh);
    EXPECT_EQ(mesh->version(), version);
    EXPECT_TRUE(w.log().lines().empty());
}

TEST_F(MeshGeneratorTest, KeepsAnExistingFilterAndRendererAndReplacesOnlyTheMesh) {
    GameObject& dressed = obj("Dressed");
    auto* filter = dressed.getComponent<MeshFilter>();
    auto* renderer = dressed.getComponent<MeshRenderer>();
    Material* material = renderer->sharedMaterial();
    ASSERT_NE(material, nullptr);
    // Starting from the cube's vertex count makes the final count of 4 proof that the mesh was
    // replaced.
    ASSERT_EQ(filter->sharedMesh->vertexCount(), Mesh::primitive("Cube")->vertexCount());
    w.frame(1.0f / 60.0f);
    int filters = 0, renderers = 0;
    // Counted by hand, since getComponent returns a single component and would hide a duplicate.
    for (auto& c : dressed.components()) {
        filters += dynamic_cast<MeshFilter*>(c.get()) != nullptr;
        renderers += dynamic_cast<MeshRenderer*>(c.get()) != nullptr;
    }
    EXPECT_EQ(filters, 1);
    EXPECT_EQ(renderers, 1);
    EXPECT_EQ(dressed.getComponent<MeshFilter>(), filter);
    EXPECT_EQ(renderer->sharedMaterial(), material);
    EXPECT_EQ(&filter->mesh(), dressed.getComponent<MeshGenerator>()->builtMesh().get());
    EXPECT_EQ(filter->mesh().vertexCount(), 4u);
}

}  // namespace
}  // namespace sf
