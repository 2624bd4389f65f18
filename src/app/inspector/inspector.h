#pragma once
// The designers' inspector over the desktop window (F1): the scene tree, the selected object's
// components with every registered field editable live, picking in the 3D view and time controls
// that leave the game's own time scale alone. SDL and ImGui stay behind this header.
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

namespace sf {

class World;
class GameObject;
class EditSet;

class Inspector {
public:
    // The window and GL context the game draws into (SDL_Window*, SDL_GLContext).
    Inspector(void* sdlWindow, void* glContext);
    ~Inspector();
    Inspector(const Inspector&) = delete;

    bool visible() const { return visible_; }
    void setVisible(bool on) { visible_ = on; }
    // An SDL event, before the game sees it. True: the inspector took it (a click on a panel, typing
    // into a field, a pick in the 3D view) and the game must not.
    bool handleEvent(World& w, const void* sdlEvent);
    // The seconds the game's next frame gets out of `real`: paused, stepped or scaled here, so the
    // game's own time scale is never touched.
    double frameTime(World& w, double real);
    // Builds and draws the panels over the finished frame, before the swap.
    void draw(World& w, int drawW, int drawH);

    // Writes every edit made here back to the file its object came from (the Save button, Ctrl+S);
    // what happened is in saveMessage(), and edits that could not be written stay pending.
    void save(World& w);
    const std::string& saveMessage() const { return saveMessage_; }
    size_t pendingEdits() const;

    GameObject* selected() const { return selected_; }
    void select(GameObject* o) { selected_ = o; }
    // The object under a screen point (pixels, origin at the lower left): the nearest collider hit
    // by the main camera's ray, else the nearest renderer's bounds. Null when nothing is there.
    static GameObject* pick(World& w, Vec2 screen);
    // Drops a selection whose object is gone (call before drawing).
    void forgetDestroyed(World& w);

    bool paused() const { return paused_; }
    void setPaused(bool on) { paused_ = on; }
    float scale() const { return scale_; }
    void setScale(float s) { scale_ = s; }
    void stepFrame() { stepFrames_ += 1; }
    void stepPhysics() { stepPhysics_ += 1; }
    bool wantsOverlay() const { return overlay_; }
    void showColliders(bool on) { colliders_ = on; }
    void showContacts(bool on) { contacts_ = on; }
    // Selects the first object of that name whenever nothing is selected and one exists (a level
    // loads after the start, and the next level brings a new one).
    void selectWhenFound(std::string name) { wanted_ = std::move(name); }

    // Where the last frame drew each field of the selected object ("Rigidbody/mass", window
    // coordinates); kept only while asked for, so scripted runs can click a field.
    struct Item {
        std::string path;
        float x0, y0, x1, y1;
    };
    void recordItems(bool on) { record_ = on; }
    const std::vector<Item>& items() const { return items_; }

private:
    void drawTree(World& w);
    void drawObject(World& w);
    void drawTime(World& w);
    void queueGizmos(World& w);  // collider outlines and contact normals, as this frame's debug lines
    bool overPanel(float x, float y) const;  // window coordinates

    void* window_;
    std::unique_ptr<EditSet> edits_;
    std::string saveMessage_, where_;
    const void* whereFor_ = nullptr;
    const void* whereSource_ = nullptr;
    bool saveFailed_ = false;
    GameObject* selected_ = nullptr;
    std::string filter_, wanted_;
    std::vector<Item> items_;
    bool record_ = false;
    bool visible_ = false, paused_ = false, overlay_ = false, colliders_ = false, contacts_ = false;
    float scale_ = 1;
    int stepFrames_ = 0, stepPhysics_ = 0;
    int drawW_ = 0, drawH_ = 0;
    float mouseX_ = -1e9f, mouseY_ = -1e9f;
    bool mouseDown_ = false, mousePressed_ = false;
};

}  // namespace sf
