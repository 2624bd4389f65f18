#pragma once
// Transforms: an object's place in the scene tree, its local pose and the world pose derived from it.
// Every GameObject has one (`gameObject().transform()`); positions in metres, angles in degrees.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/enum_names.h"
#include "platform/math.h"

namespace sf {

enum class Space : int32_t { World = 0, Self = 1 };
SF_ENUM_NAMES(Space, World, Self)

class Transform : public Component {
public:
    Vec3 localPosition() const { return lpos_; }
    void setLocalPosition(Vec3 p);
    Quat localRotation() const { return lrot_; }
    void setLocalRotation(Quat q);
    // Angles set through this read back exactly as set while the rotation is not changed otherwise.
    Vec3 localEulerAngles() const;
    void setLocalEulerAngles(Vec3 e);
    Vec3 localScale() const { return lscale_; }
    void setLocalScale(Vec3 s);

    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
    Vec3 lossyScale() const;
    void setPositionAndRotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    void translate(Vec3 d, Space s = Space::Self);
    void rotate(Vec3 eulerDeg, Space s = Space::Self);
    void lookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::up());
    void lookAt(const Transform& t, Vec3 worldUp = Vec3::up()) { lookAt(t.position(), worldUp); }

    Vec3 transformPoint(Vec3 p) const;
    Vec3 inverseTransformPoint(Vec3 p) const;
    Vec3 transformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 inverseTransformDirection(Vec3 d) const { return rotation().inverse() * d; }
    Vec3 transformVector(Vec3 v) const;
    Mat4 localToWorldMatrix() const;

    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world placement is kept, else the local one.
    void setParent(Transform* p, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform& child(size_t i) const;
    const std::vector<Transform*>& children() const { return children_; }
    // Finds a descendant by a path of names ("Arm/Hand").
    Transform* find(std::string_view path) const;
    bool isChildOf(const Transform& t) const;
    int siblingIndex() const;

    // Set on every write to this transform or an ancestor; the physics sync clears it.
    bool movedByCode() const { return moved_; }
    void clearMoved() { moved_ = false; }
    // Writes a world pose without marking it moved (physics write-back).
    void setWorldPoseFromPhysics(Vec3 p, Quat q);
    // The same, given the parent's world pose when nothing above has scale: no walk up the tree.
    void setWorldPoseFromPhysics(Vec3 p, Quat q, Vec3 parentPosition, Quat parentRotation);

private:
    friend class World;
    friend class GameObject;
    void markMoved();
    Vec3 lpos_;
    Quat lrot_;
    Vec3 lscale_ = Vec3::one();
    Vec3 eulerHint_;
    bool hintValid_ = false;
    bool moved_ = true;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace sf
