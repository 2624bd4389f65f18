// ImGui panels over the game's frame. Fields are edited in place through the same registry walk the
// loader and --describe use, so every registered field shows without per-type code.
#include "inspector.h"

#include <SDL.h>
#include <btBulletDynamicsCommon.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>

#include "backends/imgui_impl_opengl3.h"
#include "backends/imgui_impl_sdl.h"
#include "data/edit_set.h"
#include "engine/physics/physics_system.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace sf {

namespace {

// One editor widget per field kind. `label` names the field being visited; `names` its enumeration.
class FieldEditor final : public FieldVisitor {
public:
    // Holds the inspector's own selection by reference, so a click on an object link in visitRef
    // changes it at once. drawObject works from a copy taken earlier, so the rest of that frame's
    // panel still shows the old object.
    explicit FieldEditor(GameObject*& select) : select_(select) {}
    const char* label = "";
    bool changed = false;                           // a widget of the field being visited changed its value
    std::vector<Inspector::Item>* items = nullptr;  // where each field went, when recorded
    std::string prefix;
    // Swapped by fields() for the field being visited and restored afterwards; visitEnum falls
    // back to a plain number box when it is empty.
    std::span<const EnumName> names;

    // The visits OR into `changed` instead of assigning it: a list or gradient draws several
    // widgets under one field, and a later untouched one must not erase an earlier edit.
    void visit(bool& v) override { changed |= ImGui::Checkbox(label, &v); }
    void visit(int32_t& v) override { changed |= ImGui::DragInt(label, &v); }
    // A minimum and maximum that are both 0 mean no limit to ImGui.
    void visit(float& v) override { changed |= ImGui::DragFloat(label, &v, 0.01f, 0, 0, "%.3f"); }
    void visit(std::string& v) override { changed |= ImGui::InputText(label, &v); }
    // ImGui writes through the address of the first member, so x and y must stay adjacent floats.
    // Vec3 and Color rely on the same layout.
    void visit(Vec2& v) override { changed |= ImGui::DragFloat2(label, &v.x, 0.01f, 0, 0, "%.3f"); }
    void visit(Vec3& v) override { changed |= ImGui::DragFloat3(label, &v.x, 0.01f, 0, 0, "%.3f"); }
    void visit(Quat& q) override {
        // The angles are worked out afresh from the quaternion and written back only after an
        // edit, so merely showing a rotation never alters it through conversion.
        Vec3 e = q.eulerAngles();
        if (ImGui::DragFloat3(label, &e.x, 0.5f, 0, 0, "%.1f")) {
            q = Quat::euler(e);
            changed = true;
        }
    }
    void visit(Color& c) override { changed |= ImGui::ColorEdit4(label, &c.r); }
    void visit(Gradient& g) override {
        // ImGui pushes a tree level only when TreeNode returns true, so the early return must skip
        // TreePop.
        if (!ImGui::TreeNode(label)) return;
        for (size_t i = 0; i < g.colorKeys.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            changed |= ImGui::DragFloat("time", &g.colorKeys[i].time, 0.01f, 0, 1);
            changed |= ImGui::ColorEdit3("colour", &g.colorKeys[i].color.r);
            ImGui::PopID();
        }
        for (size_t i = 0; i < g.alphaKeys.size(); ++i) {
            // Colour and alpha keys both have a "time" widget, and ImGui tells widgets apart by
            // id. The offset puts alpha key 0 under 1000 while colour key 0 is under 0.
            ImGui::PushID(static_cast<int>(1000 + i));
            changed |= ImGui::DragFloat("time", &g.alphaKeys[i].time, 0.01f, 0, 1);
            changed |= ImGui::DragFloat("alpha", &g.alphaKeys[i].alpha, 0.01f, 0, 1);
            ImGui::PopID();
        }
        ImGui::TreePop();
    }
    void visitEnum(int32_t& v) override {
        if (names.empty()) {
            changed |= ImGui::DragInt(label, &v);
            return;
        }
        // Stays "?" when the value matches no registered name; the value itself is kept until an
        // entry is chosen.
        const char* current = "?";
        for (const EnumName& n : names)
            if (n.value == v) current = n.name;
        if (!ImGui::BeginCombo(label, current)) return;
        for (const EnumName& n : names) {
            if (ImGui::Selectable(n.name, n.value == v)) {
                v = n.value;
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    void visitRef(RefBase& r, const RefTraits&) override {
        // A reference to a component is shown as a link to the object that owns it. An empty
        // reference fails both casts and ends up as "(none)".
        Object* o = r.object();
        GameObject* target = nullptr;
        if (auto* go = dynamic_cast<GameObject*>(o))
            target = go;
        else if (auto* c = dynamic_cast<Component*>(o))
            target = &c->gameObject();
        std::string text = target ? "-> " + target->path() : std::string("(none)");
        ImGui::TextUnformatted(label);
        ImGui::SameLine();
        if (!target) return ImGui::TextDisabled("%s", text.c_str());
        if (ImGui::SmallButton(text.c_str())) select_ = target;  // a link: selects what it points at
    }
    void visitPrefab(Prefab& p) override { ImGui::LabelText(label, "%s", p ? p.path.c_str() : "(none)"); }
    void visitAsset(AssetBase& a, const std::type_info&) override {
        ImGui::LabelText(label, "%s", a ? a.path.c_str() : "(none)");
    }
    void visitCallbacks(CallbackList&) override { ImGui::LabelText(label, "calls"); }
    void visitList(ListAccess& l) override {
        const std::string head = std::string(label) + " [" + std::to_string(l.size()) + "]";
        // The plain label is the node's id and the text with the count is only what it shows. Were
        // the count part of the id, growing from [2] to [3] would make it a new node and fold it
        // shut.
        if (!ImGui::TreeNode(label, "%s", head.c_str())) return;
        const char* outer = label;
        for (size_t i = 0; i < l.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            const std::string item = std::to_string(i);
            // `label` borrows the text of a string that dies at the end of this pass, so it has to
            // be put back before then.
            label = item.c_str();
            l.visitElement(i, *this);
            label = outer;
            ImGui::PopID();
        }
        // Resizing waits until the loop is done, so the list does not change size while its
        // elements are being visited. The size test on "-" keeps an empty list from shrinking
        // below zero.
        if (ImGui::SmallButton("+")) {
            l.resize(l.size() + 1);
            changed = true;
        }
        ImGui::SameLine();
        if (l.size() > 0 && ImGui::SmallButton("-")) {
            l.resize(l.size() - 1);
            changed = true;
        }
        ImGui::TreePop();
    }
    void visitRecord(const RecordDesc& d, void* rec) override {
        if (!ImGui::TreeNode(label)) return;
        fields(d, rec);
        ImGui::TreePop();
    }

    // The fields of a record or component, in registration order. A component's field that changed is
    // noted in `edits` (the whole field: a list or record is saved whole).
    void fields(const RecordDesc& d, void* owner) {
        // Visiting a record calls this method again, so label, names and `changed` are saved here
        // and restored at the end for the caller, which is still in the middle of its own field.
        const char* outer = label;
        auto outerNames = names;
        const bool outerChanged = changed;
        // True only for the outermost call, the one for the component itself; nested records run
        // at a greater depth.
        const bool top = depth_++ == 0;
        bool any = false;
        for (const FieldDesc& f : d.fields) {
            ImGui::PushID(f.name.c_str());
            label = f.name.c_str();
            names = f.enumNames;
            changed = false;
            f.visit(owner, *this, f);
            any |= changed;
            // An edit deep inside is noted under the component's own field: changing a member of
            // element 2 of a list records the list's name. Nested calls get here with `top` false
            // and add nothing to the edit set.
            if (top && changed && edits && component) edits->component(*component, f.name);
            if (items) {
                // ImGui reports the rectangle of the last widget submitted, so an open list or
                // record is recorded at its last widget, not at its heading.
                const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
                items->push_back({prefix + f.name, a.x, a.y, b.x, b.y});
            }
            ImGui::PopID();
        }
        label = outer;
        names = outerNames;
        // Passes an inner edit outwards: if any field here changed, the enclosing field counts as
        // changed too, which is how the outermost call learns of it.
        changed = outerChanged || any;
        --depth_;
    }
    EditSet* edits = nullptr;
    Component* component = nullptr;

private:
    GameObject*& select_;
    int depth_ = 0;
};

bool hasText(const std::string& hay, const std::string& needle) {
    // An empty filter matches every name, so the tree shows in full.
    if (needle.empty()) return true;
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                          [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    return it != hay.end();
}

// Whether a filtered tree shows this object: it matches, or something under it does.
bool shows(const Transform& t, const std::string& filter) {
    // A match further down keeps its ancestors visible, otherwise there would be no branch to
    // reach it by. The reverse does not hold: children of a match are tested on their own.
    if (hasText(t.gameObject().name, filter)) return true;
    for (const Transform* c : t.children())
        if (shows(*c, filter)) return true;
    return false;
}

// Slab test of a ray against an axis-aligned box; the entry distance, or a negative number.
float rayBox(Vec3 o, Vec3 d, Vec3 lo, Vec3 hi) {
    // Starting at 0 cuts off what lies behind the origin: a box behind leaves t1 negative and
    // misses, and an origin inside the box gives 0. The result is in lengths of d, so it is a
    // distance when d has unit length.
    float t0 = 0, t1 = FLT_MAX;
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, los[3] = {lo.x, lo.y, lo.z},
                his[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces, the ray is either outside them for its whole length or
        // not limited by them; dividing by a near-zero direction is avoided.
        if (std::fabs(ds[i]) < 1e-8f) {
            if (os[i] < los[i] || os[i] > his[i]) return -1;
            continue;
        }
        // The ray is inside the box where its spans for the three axes overlap. From the origin
        // along +z, a box with x and y from -1 to 1 and z from 4 to 6 skips x and y, gets a = 4
        // and b = 6 from z, and returns 4.
        float a = (los[i] - os[i]) / ds[i], b = (his[i] - os[i]) / ds[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return -1;
    }
    return t0;
}

// A circle of the given radius around `axis` at `c`, in world space through t.
void circle(DebugLines& d, const Transform& t, Vec3 c, float r, int axis, Color col) {
    constexpr int n = 16;
    Vec3 prev;
    // Runs to n inclusive: 17 points make 16 segments, and the last point falls on the first to
    // close the ring.
    for (int i = 0; i <= n; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / n, x = std::cos(a) * r, y = std::sin(a) * r;
        Vec3 p = axis == 0 ? Vec3{0, x, y} : axis == 1 ? Vec3{x, 0, y} : Vec3{x, y, 0};
        // Each point goes through the transform, not just the centre, so the object's rotation and
        // scale shape the ring as well.
        p = t.transformPoint(c + p);
        if (i > 0) d.drawLine(prev, p, col);
        prev = p;
    }
}

// Handles boxes, spheres and capsules; a collider of another type draws nothing.
void drawCollider(DebugLines& d, const Collider& c) {
    const Transform& t = c.gameObject().transform();
    const Color col = c.isTrigger ? Color{1, 0.8f, 0.2f, 1} : Color{0.3f, 1, 0.4f, 1};
    if (auto* b = dynamic_cast<const BoxCollider*>(&c)) {
        const Vec3 h = b->size * 0.5f;
        Vec3 p[8];
        // The bits of i choose the side on each axis: bit 0 for x, bit 1 for y, bit 2 for z.
        // Corner 5 (binary 101) is +x, -y, +z.
        for (int i = 0; i < 8; ++i)
            p[i] = t.transformPoint(b->center +
                                    Vec3{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
        // Two corners share an edge when their indices differ in one bit. Drawing only from the
        // corner where that bit is clear gives each of the 12 edges once.
        for (int i = 0; i < 8; ++i)
            for (int bit = 1; bit < 8; bit <<= 1)
                if (!(i & bit)) d.drawLine(p[i], p[i | bit], col);
    } else if (auto* s = dynamic_cast<const SphereCollider*>(&c)) {
        for (int axis = 0; axis < 3; ++axis) circle(d, t, s->center, s->radius, axis, col);
    } else if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
        // The two cap rings and the outline along the capsule's axis.
        const int dir = k->direction;
        // Distance from the centre to each cap's centre: height 2 and radius 0.5 give 0.5. A
        // height under twice the radius would go negative, so it is held at 0 and both rings meet
        // in the middle.
        const float half = std::max(0.0f, k->height * 0.5f - k->radius);
        Vec3 off = dir == 0 ? Vec3{half, 0, 0} : dir == 1 ? Vec3{0, half, 0} : Vec3{0, 0, half};
        circle(d, t, k->center + off, k->radius, dir, col);
        circle(d, t, k->center - off, k->radius, dir, col);
        circle(d, t, k->center, k->radius, (dir + 1) % 3, col);
    }
}

}  // namespace

// Called from frameTime, so the lines are queued before the game's frame runs and not while the
// panels are drawn. A hidden inspector queues nothing, even with the boxes ticked.
void Inspector::queueGizmos(World& w) {
    if (!visible_ || (!colliders_ && !contacts_)) return;
    DebugLines& d = w.service<DebugLines>();
    if (colliders_)
        for (const auto& g : w.objects()) {
            if (!g->activeInHierarchy() || g->destroyed()) continue;
            for (const auto& c : g->components())
                if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->enabled())
                    drawCollider(d, *col);
        }
    if (contacts_) {
        auto* ps = w.findService<PhysicsSystem>();
        // The service may be absent from a world; there are then no contacts to show.
        if (!ps) return;
        btDispatcher* disp = ps->bullet().getDispatcher();
        const Color red{1, 0.2f, 0.2f, 1};
        for (int i = 0; i < disp->getNumManifolds(); ++i) {
            const btPersistentManifold* m = disp->getManifoldByIndexInternal(i);
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& p = m->getContactPoint(j);
                const btVector3& a = p.getPositionWorldOnB();
                // The line starts at the contact point on the second body and runs a quarter of a
                // unit along the normal.
                const btVector3 n = a + p.m_normalWorldOnB * 0.25f;
                d.drawLine({a.x(), a.y(), a.z()}, {n.x(), n.y(), n.z()}, red);
            }
        }
    }
}

Inspector::Inspector(void* sdlWindow, void* glContext)
    : window_(sdlWindow), edits_(std::make_unique<EditSet>()) {
    IMGUI_CHECKVERSION();
    // The context has to exist before the style and the two backends are set up, as they all work
    // on the current one.
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // panel layout is not worth a file next to the game
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(sdlWindow), glContext);
    ImGui_ImplOpenGL3_Init("#version 330 core");
}

// Takes things down in reverse order, backends before the context they use. The destructor is
// defined here because the header only forward-declares EditSet, and unique_ptr needs the full
// type to delete it.
Inspector::~Inspector() {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

// Tests the event's own position against the windows of earlier frames, since events arrive before
// this frame's panels are built. ImGui's WantCaptureMouse would answer for the pointer position of
// its last NewFrame.
bool Inspector::overPanel(float x, float y) const {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    for (const ImGuiWindow* win : g.Windows)
        if (win->WasActive && !win->Hidden && win->Rect().Contains(ImVec2(x, y))) return true;
    return false;
}

bool Inspector::handleEvent(World& w, const void* ev) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(ev);
    // While hidden, events reach neither ImGui nor the pointer state kept here, and the game gets
    // them all.
    if (!visible_) return false;
    ImGui_ImplSDL2_ProcessEvent(&e);
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // The pointer from the events themselves: SDL's polled state lags pushed or replayed events.
            mouseX_ = static_cast<float>(e.button.x);
            mouseY_ = static_cast<float>(e.button.y);
            // mousePressed_ stays set until draw() uses it, so a press and release that both
            // arrive between two frames still count as a click.
            if (e.button.button == SDL_BUTTON_LEFT) mouseDown_ = mousePressed_ = true;
            if (overPanel(mouseX_, mouseY_)) return true;
            if (e.button.button == SDL_BUTTON_LEFT) {
                int ww = 1, wh = 1;
                SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &ww, &wh);
                // Converts window coordinates to drawn pixels and flips y, because pick() measures
                // from the lower left. With an 800x600 window drawn at 1600x1200, a click at (100,
                // 50) becomes (201, 1099), the halves aiming at the pixel's centre. Before the
                // first draw() the drawn size is 0 and the window's own size is used.
                const float sx = drawW_ > 0 ? static_cast<float>(drawW_) / ww : 1.0f,
                            sy = drawH_ > 0 ? static_cast<float>(drawH_) / wh : 1.0f;
                const float h = drawH_ > 0 ? static_cast<float>(drawH_) : static_cast<float>(wh);
                // A click that hits nothing selects null, which clears the selection.
                select(pick(w, {(e.button.x + 0.5f) * sx, h - (e.button.y + 0.5f) * sy}));
            }
            return true;  // a pick is not a tap
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) mouseDown_ = false;
            mouseX_ = static_cast<float>(e.button.x);
            mouseY_ = static_cast<float>(e.button.y);
            return true;
        case SDL_MOUSEMOTION:
            mouseX_ = static_cast<float>(e.motion.x);
            mouseY_ = static_cast<float>(e.motion.y);
            return true;
        case SDL_MOUSEWHEEL:
            return true;
        case SDL_KEYDOWN:
            // The event's own modifiers: SDL's polled state misses pushed or replayed keys.
            if (e.key.keysym.sym == SDLK_s && (e.key.keysym.mod & KMOD_CTRL)) {
                save(w);
                return true;
            }
            // ImGui wants the keyboard while a text field is being edited; at other times keys go
            // on to the game.
            return io.WantCaptureKeyboard;
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            return io.WantCaptureKeyboard;
        default:
            return false;
    }
}

GameObject* Inspector::pick(World& w, Vec2 screen) {
    Camera* cam = w.mainCamera();
    // Without a main camera there is no ray to cast, so nothing can be picked.
    if (!cam) return nullptr;
    Vec3 o, d;
    cam->screenPointToRay(screen, o, d);
    GameObject* best = nullptr;
    float bestT = FLT_MAX;
    RaycastHit hit;
    // Layer mask -1 includes all layers, and triggers count as hits. The hit distance becomes the
    // limit that a renderer's box has to beat below.
    if (Physics::raycast(w, o, d, hit, 1e5f, -1, QueryTriggerInteraction::Collide) && hit.collider) {
        best = &hit.collider->gameObject();
        bestT = hit.distance;
    }
    // Renderer bounds catch what has no collider, when nearer than the collider hit.
    for (const auto& g : w.objects()) {
        if (!g->activeInHierarchy() || g->destroyed()) continue;
        for (const auto& c : g->components()) {
            auto* r = dynamic_cast<Renderer*>(c.get());
            if (!r || !r->enabled()) continue;
            const Bounds b = r->bounds();
            // Skips boxes with no size on any axis. A flat one, such as a quad with one zero
            // extent, can still be picked.
            if (b.extents.x <= 0 && b.extents.y <= 0 && b.extents.z <= 0) continue;
            const float t = rayBox(o, d, b.min(), b.max());
            if (t >= 0 && t < bestT) {
                bestT = t;
                best = g.get();
            }
        }
    }
    return best;
}

void Inspector::forgetDestroyed(World& w) {
    if (!selected_) return;
    // Compares addresses and looks into an object only once it is found in the world, so a
    // selection that has already been freed is never dereferenced.
    for (const auto& g : w.objects())
        if (g.get() == selected_ && !g->destroyed()) return;
    selected_ = nullptr;
}

// Physics steps come first, then frame steps, then pause, then speed. A queued step therefore runs
// even while paused, and each call uses up one at most.
double Inspector::frameTime(World& w, double real) {
    queueGizmos(w);
    if (stepPhysics_ > 0) {
        --stepPhysics_;
        const float s = w.time().timeScale();
        // Real seconds that make exactly one fixed step at the game's own scale.
        return s > 0 ? w.time().fixedDeltaTime() / s : 0.0;
    }
    if (stepFrames_ > 0) {
        --stepFrames_;
        // A stepped frame has a fixed length, whatever the real time or the speed slider say, so
        // steps are repeatable.
        return 1.0 / 60.0;
    }
    if (paused_) return 0;
    return real * scale_;
}

void Inspector::draw(World& w, int drawW, int drawH) {
    // Stored even while hidden, so the first click after the inspector is shown already converts
    // with the right size.
    drawW_ = drawW;
    drawH_ = drawH;
    if (!visible_) return;
    // Must come before anything reads selected_, which may point at an object that went away since
    // the last frame.
    forgetDestroyed(w);
    // The named object again whenever nothing is selected: the next level's one after this level goes.
    if (!selected_ && !wanted_.empty()) selected_ = w.find(wanted_);
    items_.clear();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // Replaces the pointer state the SDL backend has just polled with the one gathered from
    // events, so it must sit between the backend's NewFrame and ImGui's. Until a mouse event
    // arrives the position is far off screen and hovers nothing.
    io.MousePos = ImVec2(mouseX_, mouseY_);
    // After a quick click mouseDown_ is already false but mousePressed_ is true: ImGui sees the
    // button down in this frame and up in the next, which makes a full click.
    io.MouseDown[0] = mouseDown_ || mousePressed_;
    mousePressed_ = false;
    ImGui::NewFrame();
    const float W = io.DisplaySize.x, H = io.DisplaySize.y;
    // At most 320 wide, less on narrow windows: a width of 400 gives 220.
    const float width = std::min(320.0f, W * 0.55f);
    // Position and size are applied once, so panels the user has moved or resized stay as they
    // are.
    ImGui::SetNextWindowPos({0, 0}, ImGuiCond_Once);
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::SetNextWindowSize({width, H * 0.3f}, ImGuiCond_Once);
    if (ImGui::Begin("Scene")) drawTree(w);
    // End must follow Begin even when Begin returns false for a collapsed window, so it stands
    // outside the test.
    ImGui::End();
    ImGui::SetNextWindowPos({0, H * 0.3f}, ImGuiCond_Once);
    ImGui::SetNextWindowSize({width, H * 0.55f}, ImGuiCond_Once);
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (ImGui::Begin("Object")) drawObject(w);
    ImGui::End();
    ImGui::SetNextWindowPos({0, H * 0.85f}, ImGuiCond_Once);
    ImGui::SetNextWindowSize({width, H * 0.15f}, ImGuiCond_Once);
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (ImGui::Begin("Time")) drawTime(w);
    ImGui::End();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void Inspector::drawTree(World& w) {
    ImGui::InputTextWithHint("##filter", "filter", &filter_);
    ImGui::BeginChild("tree");
    // Roots in creation order; children under their parents.
    auto node = [&](auto& self, Transform& t) -> void {
        GameObject& g = t.gameObject();
        // Leaving here hides the whole branch, children included.
        if (g.destroyed() || !shows(t, filter_)) return;
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
        // A leaf has no arrow but still counts as open, so the TreePop below stays balanced.
        if (t.children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
        if (&g == selected_) flags |= ImGuiTreeNodeFlags_Selected;
        // While filtering, branches are forced open so that matches deep in the tree can be seen.
        if (!filter_.empty()) ImGui::SetNextItemOpen(true);
        if (!g.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.5f, 0.5f, 0.5f, 1));
        // The object's address is the id, so siblings with the same name keep separate open
        // states.
        const bool open = ImGui::TreeNodeEx(&g, flags, "%s", g.name.c_str());
        if (!g.activeInHierarchy()) ImGui::PopStyleColor();
        // A click on the arrow only folds or unfolds; the selection changes on a click elsewhere
        // in the row.
        if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = &g;
        if (!open) return;
        for (Transform* c : t.children()) self(self, *c);
        ImGui::TreePop();
    };
    for (const auto& g : w.objects())
        if (!g->transform().parent()) node(node, g->transform());
    ImGui::EndChild();
}

size_t Inspector::pendingEdits() const {
    return edits_->size();
}

void Inspector::save(World& w) {
    const SaveReport r = saveEdits(w, *edits_);
    std::string msg;
    for (const std::string& f : r.written) msg += "saved " + f + "\n";
    for (const std::string& e : r.errors) msg += "NOT SAVED: " + e + "\n";
    for (const std::string& n : r.notSaved) msg += "cannot save " + n + "\n";
    if (msg.empty()) msg = "nothing to save: every edit matches its file\n";
    saveFailed_ = !r.errors.empty() || !r.notSaved.empty();
    // Each message ends in a newline and the text cannot be empty at this point, so dropping the
    // last character is well defined.
    saveMessage_ = msg.substr(0, msg.size() - 1);
    w.log().write("inspector: " + saveMessage_);
}

void Inspector::drawObject(World& w) {
    // Read once so that the label and the disabled state agree. Edits made further down show in
    // the count from the next frame.
    const size_t pending = edits_->size();
    const std::string label = "Save (" + std::to_string(pending) + ")";
    ImGui::BeginDisabled(pending == 0);
    if (ImGui::Button(label.c_str())) save(w);
    ImGui::EndDisabled();
    if (record_) {
        // Has to follow the button directly, since ImGui reports the rectangle of the latest
        // widget.
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        items_.push_back({"save", a.x, a.y, b.x, b.y});
    }
    ImGui::SameLine();
    ImGui::TextDisabled("Ctrl+S");
    if (!saveMessage_.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text,
                              saveFailed_ ? ImVec4(1, 0.55f, 0.4f, 1) : ImVec4(0.5f, 1, 0.6f, 1));
        ImGui::TextWrapped("%s", saveMessage_.c_str());
        ImGui::PopStyleColor();
    }
    ImGui::Separator();
    // A local copy, because a link clicked in a field below changes selected_ in the middle of
    // this method.
    GameObject* g = selected_;
    if (!g) return ImGui::TextDisabled("click an object or pick one in the tree");
    ImGui::TextUnformatted(g->path().c_str());
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.65f, 0.65f, 0.65f, 1));
    // Worked out once per selection: it reads the generator's list from disk.
    if (whereFor_ != g || whereSource_ != g->source().get()) {
        whereFor_ = g;
        // The source is part of the key as well, so an object that turns up at the same address
        // with a different source gets a fresh text.
        whereSource_ = g->source().get();
        where_ = (g->source() ? "saves to " : "") + savedWhere(w, *g);
    }
    ImGui::TextWrapped("%s", where_.c_str());
    ImGui::PopStyleColor();
    if (ImGui::InputText("name", &g->name)) edits_->object(*g, "name");
    if (ImGui::InputText("tag", &g->tag)) edits_->object(*g, "tag");
    if (ImGui::InputInt("layer", &g->layer)) edits_->object(*g, "layer");
    // Edited through a copy, since the state has to go through setActive and not be written
    // directly. The transform values and the components' enabled flags are handled the same way.
    bool active = g->activeSelf();
    if (ImGui::Checkbox("active", &active)) {
        g->setActive(active);
        edits_->object(*g, "active");
    }
    if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) {
        Transform& t = g->transform();
        Vec3 p = t.localPosition(), e = t.localEulerAngles(), s = t.localScale();
        if (ImGui::DragFloat3("position", &p.x, 0.01f, 0, 0, "%.3f")) {
            t.setLocalPosition(p);
            edits_->object(*g, "position");
        }
        if (ImGui::DragFloat3("rotation", &e.x, 0.5f, 0, 0, "%.1f")) {
            t.setLocalEulerAngles(e);
            edits_->object(*g, "rotation");
        }
        if (ImGui::DragFloat3("scale", &s.x, 0.01f, 0, 0, "%.3f")) {
            t.setLocalScale(s);
            edits_->object(*g, "scale");
        }
    }
    FieldEditor ed(selected_);
    ed.edits = edits_.get();
    if (record_) ed.items = &items_;
    int i = 0;
    for (const auto& c : g->components()) {
        const TypeDesc* t = c->type();
        // Components without a type description have no fields to walk, and the transform already
        // has its own section above.
        if (!t || dynamic_cast<Transform*>(c.get())) continue;
        // Two components of the same type would otherwise share widget ids, and a click on one
        // could act on both.
        ImGui::PushID(i++);
        if (ImGui::CollapsingHeader(t->name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            bool on = c->enabled();
            if (ImGui::Checkbox("enabled", &on)) {
                c->setEnabled(on);
                edits_->component(*c, "enabled");
            }
            if (g->source() && !c->source())
                ImGui::TextDisabled("added by the game while it runs: not saved");
            ed.prefix = t->name + "/";
            // Set before the walk, because fields() notes edits against this component and builds
            // recorded paths from the prefix.
            ed.component = c.get();
            ed.fields(*t, t->self(c.get()));
        }
        ImGui::PopID();
    }
}

void Inspector::drawTime(World& w) {
    // The widgets write straight into the members that frameTime reads on its next call, so
    // changes here take effect from the next frame.
    ImGui::Checkbox("pause", &paused_);
    ImGui::SameLine();
    // Clicks add up: three before the next frameTime call give three stepped frames, one per call.
    if (ImGui::Button("frame")) stepFrame();
    ImGui::SameLine();
    if (ImGui::Button("physics step")) stepPhysics();
    // At 0 the game gets no time, as with pause, though queued steps still run.
    ImGui::SliderFloat("speed", &scale_, 0.0f, 4.0f, "%.2f");
    ImGui::Checkbox("stats", &overlay_);
    ImGui::SameLine();
    ImGui::Checkbox("colliders", &colliders_);
    ImGui::SameLine();
    ImGui::Checkbox("contacts", &contacts_);
    // This is the game's own scale, shown apart from the speed slider because the two act
    // independently.
    ImGui::Text("game time scale %.2f  frame %lld", w.time().timeScale(),
                static_cast<long long>(w.time().frameCount()));
}

}  // namespace sf
