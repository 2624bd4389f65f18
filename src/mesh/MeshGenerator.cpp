/*
 * Start adds whichever of the filter and renderer is missing, gives the filter an empty mesh, then
 * fills that same mesh: CreateShape sets the arrays that UpdateMesh copies in.
 */
#include "mesh/MeshGenerator.h"

namespace sf {

void MeshGenerator::describe(TypeInfo<MeshGenerator>&) {}
SF_COMPONENT(MeshGenerator);

void MeshGenerator::Start() {
    if (!getComponent<MeshFilter>()) gameObject().addComponent<MeshFilter>();
    if (!getComponent<MeshRenderer>()) gameObject().addComponent<MeshRenderer>();
    mesh = std::make_shared<Mesh>();
    getComponent<MeshFilter>()->setMesh(mesh);
    CreateShape();
    UpdateMesh();
}

void MeshGenerator::CreateShape() {
    verteces = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}};
    // Clockwise seen from above: the front faces up.
    triangles = {0, 1, 2, 1, 3, 2};
}

void MeshGenerator::UpdateMesh() {
    mesh->clear();
    mesh->setVertices(verteces);
    mesh->setTriangles(triangles);
    // Comes last because normals are worked out from the vertices and the triangles' winding.
    mesh->recalculateNormals();
}

}  // namespace sf
