#pragma once
// Gives its own object a code-built mesh on the first frame: a unit square in the local x-z plane,
// corner at the origin, facing up (+y).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace sf {

class MeshGenerator final : public Component {
public:
    static void describe(TypeInfo<MeshGenerator>& t);

    // What the object shows, once the first frame has built it.
    const std::shared_ptr<Mesh>& builtMesh() const { return mesh; }

private:
    void Start() override;
    void CreateShape();
    void UpdateMesh();

    std::shared_ptr<Mesh> mesh;
    std::vector<Vec3> verteces;
    std::vector<int32_t> triangles;
};

}  // namespace sf
