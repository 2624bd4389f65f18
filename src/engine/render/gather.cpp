// What is drawn this frame, read from the registered renderers.
#include "render/gather.h"

#include <algorithm>
#include <cmath>

#include "render/mesh_lod.h"
#include "render/render_assets.h"
#include "render/render_registry.h"

namespace sf {

namespace {

// Turns the world's camera, render settings and registered renderers into the view, lighting and
// item lists of a frame. The view is made first, because culling, the choice of mesh detail and
// the sort distances all read it. Meshes are culled by their world box and split into opaque and
// blended items; the other kinds go to the blended list without culling. Items are left in
// registry order, each with the keys for a later sort.
void gatherView(Camera* cam, int width, int height, FrameView& v) {
    v.width = width;
    v.height = height;
    // The UI's pixel space: origin lower left.
    v.ui = Mat4::identity();
    // Pixels to clip space: at width 540, x = 0 gives -1 and x = 540 gives 2 - 1 = 1. The zero in
    // row 2 flattens any z.
    v.ui.at(0, 0) = 2.0f / static_cast<float>(width);
    v.ui.at(1, 1) = 2.0f / static_cast<float>(height);
    v.ui.at(0, 3) = -1;
    v.ui.at(1, 3) = -1;
    v.ui.at(2, 2) = 0;
    if (!cam) return;
    v.hasCamera = true;
    Transform& ct = cam->transform();
    v.viewProj = cam->projectionMatrix() * cam->worldToCameraMatrix();
    v.camPos = ct.position();
    Quat cr = ct.rotation();
    v.camRight = cr * Vec3::right();
    v.camUp = cr * Vec3::up();
    v.camFwd = cr * Vec3::forward();
    v.orthographic = cam->orthographic;
    v.orthographicSize = cam->orthographicSize;
    v.fieldOfView = cam->fieldOfView;
    v.tanHalfFov = std::tan(cam->fieldOfView * 0.5f * mathf::PI / 180.0f);
    // Clip-space planes from the rows of the view-projection (-w <= x, y, z <= w).
    const Mat4& m = v.viewProj;
    // Planes come in pairs per axis: i = 0 is w + x >= 0, i = 1 is w - x >= 0, and so on for y and
    // z. Dividing by the normal's length turns a plane's value into a world distance, which inView
    // compares with a radius.
    for (int i = 0; i < 6; ++i) {
        const int axis = i / 2;
        const float sign = i % 2 ? -1.0f : 1.0f;
        float* p = v.planes[i];
        for (int c = 0; c < 4; ++c) p[c] = m.at(3, c) + sign * m.at(axis, c);
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (len > 0)
            for (int c = 0; c < 4; ++c) p[c] /= len;
    }
}

void gatherLighting(const RenderRegistry& reg, Camera* cam, SceneLighting& s) {
    const RenderSettings* rs = reg.settings();
    // A settings colour with zero alpha counts as unset and gives way to the camera's background.
    s.clear = rs && rs->clearColor.a > 0 ? rs->clearColor
              : cam                      ? cam->backgroundColor
                                         : Color{0.1f, 0.1f, 0.12f, 1};
    Vec3 dir = Vec3{0.35f, -0.8f, 0.5f}.normalized();
    Color col{1, 0.97f, 0.92f, 1};
    float intensity = 1;
    if (const Light* l = reg.directionalLight()) {
        dir = l->direction();
        col = l->color;
        intensity = l->intensity;
    }
    s.lightDir = dir;
    s.lightColor = {col.r * intensity, col.g * intensity, col.b * intensity, 1};
    s.ambient = rs ? rs->ambientLight : Color{0.45f, 0.47f, 0.52f, 1};
    s.fog = rs && rs->fog;
    if (rs) s.fogColor = rs->fogColor;
    s.fogDensity = rs ? rs->fogDensity : 0;
    s.shadowStrength = rs ? rs->shadowStrength : 0.45f;
}

// The local box carried by `m`: its centre moved, its half sizes through the absolute matrix.
Bounds boxOf(const Mat4& m, const Bounds& local) {
    Bounds b;
    b.center = m.multiplyPoint3x4(local.center);
    const Vec3 e = local.extents;
    // Absolute values keep the signs of a rotation from cancelling: half sizes (2, 1, 1) turned 45
    // degrees about z reach 0.707 * 2 + 0.707 * 1 = 2.12 along x.
    b.extents = {std::fabs(m.at(0, 0)) * e.x + std::fabs(m.at(0, 1)) * e.y + std::fabs(m.at(0, 2)) * e.z,
                 std::fabs(m.at(1, 0)) * e.x + std::fabs(m.at(1, 1)) * e.y + std::fabs(m.at(1, 2)) * e.z,
                 std::fabs(m.at(2, 0)) * e.x + std::fabs(m.at(2, 1)) * e.y + std::fabs(m.at(2, 2)) * e.z};
    return b;
}

// Shadows are gathered before culling: a blob can fall in view from a caster outside it.
void gatherMesh(RenderRegistry::Entry& e, const Material* fallback, MeshLods& lods, FrameLists& f) {
    auto* mr = static_cast<MeshRenderer*>(e.r);
    // Looked up once and kept in the registry entry; an entry still without a filter asks again
    // next frame.
    if (!e.filter) e.filter = mr->getComponent<MeshFilter>();
    const MeshFilter* mf = e.filter.get();
    const Mesh* mesh = mf ? mf->sharedMesh.get() : nullptr;
    if (!mesh || mesh->triangles().empty()) return;
    const Material* mat = mr->sharedMaterial() ? mr->sharedMaterial() : fallback;
    const Mat4 model = mr->transform().localToWorldMatrix();
    const Bounds box = boxOf(model, mesh->bounds());
    const bool blends = mat->blends();
    // A blended mesh can cast a shadow but is not listed as receiving one.
    if (mr->receiveShadows && !blends) f.receivers.push_back(box);
    if (mr->castShadows) f.casters.push_back(box);
    if (!inView(f.view, box)) return;
    // Detail is chosen after culling, so hidden meshes cost no pick. The box is that of the full
    // shared mesh, whichever level is drawn.
    const Asset<Mesh>* drawn = lods.pick(mf->sharedMesh, model, pixelsPerUnit(f.view, box));
    if (blends) {
        // Elements 12 to 14 are the matrix's translation, so a blended mesh sorts by its pivot,
        // the same measure the other blended kinds use below. Opaque meshes use the box centre
        // instead.
        const float dist =
            Vec3::dot(Vec3{model.m[12], model.m[13], model.m[14]} - f.view.camPos, f.view.camFwd);
        f.blends.push_back(
            {mat->effectiveRenderQueue(), mr->sortingOrder, dist, e.serial, DrawKind::Mesh, mr, drawn});
    } else {
        const float depth = Vec3::dot(box.center - f.view.camPos, f.view.camFwd);
        f.opaque.push_back({mat->effectiveRenderQueue(), mat, drawn, depth, model});
    }
}

}  // namespace

void gatherFrame(World& w, int width, int height, FrameLists& f) {
    RenderRegistry& reg = RenderRegistry::of(w);
    Camera* cam = w.mainCamera();
    gatherView(cam, width, height, f.view);
    gatherLighting(reg, cam, f.scene);
    if (!cam) return;
    const Material* fallback = w.service<RenderAssets>().defaultMaterial().get();
    MeshLods& lods = MeshLods::of(w);
    for (RenderRegistry::Entry& e : reg.renderers()) {
        Renderer* r = e.r;
        // A destroyed object can still be in the registry, so it is passed over before its
        // components are read.
        if (r->gameObject().destroyed()) continue;
        if (e.kind == DrawKind::Mesh) {
            gatherMesh(e, fallback, lods, f);
            continue;
        }
        if (e.kind == DrawKind::Particles && static_cast<ParticleSystem*>(r)->particleCount() == 0) continue;
        // 3000 is a floor: a material queue of 2000 is raised to 3000, while 3100 stays.
        int32_t queue = 3000;
        if (r->sharedMaterial()) queue = std::max(queue, r->sharedMaterial()->effectiveRenderQueue());
        const float dist = Vec3::dot(r->transform().position() - f.view.camPos, f.view.camFwd);
        f.blends.push_back({queue, r->sortingOrder, dist, e.serial, e.kind, r, nullptr});
    }
}

}  // namespace sf
