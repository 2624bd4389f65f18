// What is drawn this frame, read from the registered renderers.
#include "render/gather.h"

#include <algorithm>

#include "render/render_assets.h"
#include "render/render_registry.h"

namespace sf {

namespace {

void gatherView(Camera* cam, int width, int height, FrameView& v) {
    v.width = width;
    v.height = height;
    // The UI's pixel space: origin lower left.
    v.ui = Mat4::identity();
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
}

void gatherLighting(const RenderRegistry& reg, Camera* cam, SceneLighting& s) {
    const RenderSettings* rs = reg.settings();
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

void gatherMesh(RenderRegistry::Entry& e, const Material* fallback, FrameLists& f) {
    auto* mr = static_cast<MeshRenderer*>(e.r);
    if (!e.filter) e.filter = mr->getComponent<MeshFilter>();
    const MeshFilter* mf = e.filter.get();
    const Mesh* mesh = mf ? mf->sharedMesh.get() : nullptr;
    if (!mesh || mesh->triangles().empty()) return;
    const Material* mat = mr->sharedMaterial() ? mr->sharedMaterial() : fallback;
    const Mat4 model = mr->transform().localToWorldMatrix();
    if (mat->blends()) {
        const float dist =
            Vec3::dot(Vec3{model.m[12], model.m[13], model.m[14]} - f.view.camPos, f.view.camFwd);
        f.blends.push_back({mat->effectiveRenderQueue(), mr->sortingOrder, dist, e.serial, DrawKind::Mesh, mr,
                            &mf->sharedMesh});
    } else {
        f.opaque.push_back({mat->effectiveRenderQueue(), mat, &mf->sharedMesh, model});
        if (mr->receiveShadows) f.receivers.push_back(worldBox(mr->transform(), mesh->bounds()));
    }
    if (mr->castShadows) f.casters.push_back(worldBox(mr->transform(), mesh->bounds()));
}

}  // namespace

void gatherFrame(World& w, int width, int height, FrameLists& f) {
    RenderRegistry& reg = RenderRegistry::of(w);
    Camera* cam = w.mainCamera();
    gatherView(cam, width, height, f.view);
    gatherLighting(reg, cam, f.scene);
    if (!cam) return;
    const Material* fallback = w.service<RenderAssets>().defaultMaterial().get();
    for (RenderRegistry::Entry& e : reg.renderers()) {
        Renderer* r = e.r;
        if (r->gameObject().destroyed()) continue;
        if (e.kind == DrawKind::Mesh) {
            gatherMesh(e, fallback, f);
            continue;
        }
        if (e.kind == DrawKind::Particles && static_cast<ParticleSystem*>(r)->particleCount() == 0) continue;
        int32_t queue = 3000;
        if (r->sharedMaterial()) queue = std::max(queue, r->sharedMaterial()->effectiveRenderQueue());
        const float dist = Vec3::dot(r->transform().position() - f.view.camPos, f.view.camFwd);
        f.blends.push_back({queue, r->sortingOrder, dist, e.serial, e.kind, r, nullptr});
    }
}

}  // namespace sf
