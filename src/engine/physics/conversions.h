#pragma once
// Between our math types and Bullet's, and the poses Bullet objects take from transforms.
#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "platform/engine.h"
#include "platform/physics.h"

namespace sf {

inline btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 sfv(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat sfq(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline Vec3 absv(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// World pose of a transform, without its scale.
inline btTransform pose(const Transform& t) {
    return btTransform(bt(t.rotation()), bt(t.position()));
}

// World pose of a collider's shape: its transform with the (scaled) centre offset.
inline btTransform shapePose(const Collider& c, Vec3 center) {
    const Transform& t = c.transform();
    Quat r = t.rotation();
    Vec3 p = t.position() + r * Vec3::scale(t.lossyScale(), center);
    return btTransform(bt(r), bt(p));
}

}  // namespace sf
