#pragma once
// Rigid-body physics as the game sees it: bodies, colliders, joints, layers, contacts and ray
// casts. The simulation behind it lives in the engine; no library type shows here.
#include <cstdint>
#include <vector>

#include "platform/engine.h"

namespace sf {

class PhysicsSystem;  // engine side, one per world
class Rigidbody;

// How addForce / addTorque interpret their vector.
enum class ForceMode : int32_t {
    Force = 0,           // N, over the next physics step only
    Impulse = 1,         // N·s, at once
    VelocityChange = 2,  // m/s, at once, ignores mass
    Acceleration = 3,    // m/s², over the next physics step only, ignores mass
};
SF_ENUM_NAMES(ForceMode, Force, Impulse, VelocityChange, Acceleration)

// Bit flags of Rigidbody::constraints (world axes).
enum RigidbodyConstraints : int32_t {
    FreezeNone = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezePosition = 14,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezeRotation = 112,
    FreezeAll = 126,
};
SF_ENUM_NAMES(RigidbodyConstraints, FreezeNone, FreezePositionX, FreezePositionY, FreezePositionZ,
              FreezePosition, FreezeRotationX, FreezeRotationY, FreezeRotationZ, FreezeRotation, FreezeAll)

enum class CollisionDetectionMode : int32_t {
    Discrete = 0,
    Continuous = 1,  // swept-sphere sweeps for fast bodies (see Rigidbody::ccd*)
};
SF_ENUM_NAMES(CollisionDetectionMode, Discrete, Continuous)

// How the friction or bounciness of two touching colliders combine.
enum class CombineMode : int32_t { Average = 0, Multiply = 1, Minimum = 2, Maximum = 3 };
SF_ENUM_NAMES(CombineMode, Average, Multiply, Minimum, Maximum)

enum class QueryTriggerInteraction : int32_t { UseGlobal = 0, Ignore = 1, Collide = 2 };
SF_ENUM_NAMES(QueryTriggerInteraction, UseGlobal, Ignore, Collide)

// Surface of a collider. A body with several colliders uses the material of its first solid one.
struct PhysicMaterial {
    float friction = 0.6f;
    float bounciness = 0.0f;
    static void describe(Fields<PhysicMaterial>& f);
};

namespace Layers {
inline constexpr int32_t IgnoreRaycast = 2;
inline constexpr int32_t AllLayers = -1;
inline constexpr int32_t DefaultRaycastLayers = ~(1 << IgnoreRaycast);
}  // namespace Layers

// ---------------------------------------------------------------------------------------------
// Bodies

// A simulated body. Its colliders are those on its own object and on descendants that have no
// body of their own. The transform follows the body after every step; moving the transform from
// code teleports the body (kinematic bodies follow their transform).
class Rigidbody : public Component {
public:
    float mass = 1;             // kg, > 0
    float drag = 0;             // linear: v *= 1 - min(1, drag·h) each step
    float angularDrag = 0.05f;  // same rule for the angular velocity
    bool useGravity = true;
    bool isKinematic = false;
    int32_t constraints = FreezeNone;  // RigidbodyConstraints flags
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
    float ccdMotionThreshold = 0;        // m per step above which a sweep runs; 0: from the body's size
    float ccdSweptSphereRadius = 0;      // m; 0: from the body's size
    float sleepThreshold = 0.8f;         // m/s below which the body may fall asleep
    float sleepAngularThreshold = 1.0f;  // rad/s below which the body may fall asleep
    static void describe(TypeInfo<Rigidbody>& t);

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // rad/s, world axes
    void setAngularVelocity(Vec3 w);
    void addForce(Vec3 f, ForceMode mode = ForceMode::Force);
    void addRelativeForce(Vec3 f, ForceMode mode = ForceMode::Force);
    void addTorque(Vec3 t, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    Vec3 position() const;  // of the body (the transform until it joins the simulation)
    Quat rotation() const;
    // Kinematic bodies: the pose reached by the end of the next step (pushes what it meets).
    void movePosition(Vec3 p);
    void moveRotation(Quat q);
    bool isSleeping() const;
    void wakeUp();
    void sleep();

    ~Rigidbody() override;

private:
    friend class PhysicsSystem;
    void Prepare() override;
    void OnEnable() override;
    void OnDisable() override;
    PhysicsSystem* sys_ = nullptr;
    PhysicsSystem* expectedBy_ = nullptr;  // room made at Prepare, until it registers
    int32_t id_ = -1;
};

// ---------------------------------------------------------------------------------------------
// Colliders

class Collider : public Component {
public:
    bool isTrigger = false;
    PhysicMaterial material;
    // The body this collider moves with, or null when it is static.
    Rigidbody* attachedRigidbody() const;
    ~Collider() override;

protected:
    void Prepare() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    PhysicsSystem* sys_ = nullptr;
    PhysicsSystem* expectedBy_ = nullptr;
    int32_t id_ = -1;
};

class BoxCollider : public Collider {
public:
    Vec3 center;
    Vec3 size = Vec3::one();  // full edge lengths, before the transform's scale
    static void describe(TypeInfo<BoxCollider>& t);
};

class SphereCollider : public Collider {
public:
    Vec3 center;
    float radius = 0.5f;  // scaled by the largest axis of the transform's scale
    static void describe(TypeInfo<SphereCollider>& t);
};

class CapsuleCollider : public Collider {
public:
    Vec3 center;
    float radius = 0.5f;
    float height = 2;       // end to end, caps included (at least 2·radius)
    int32_t direction = 1;  // axis of the height: 0 x, 1 y, 2 z
    static void describe(TypeInfo<CapsuleCollider>& t);
};

// An infinite static plane through the object's position, facing its up axis.
class PlaneCollider : public Collider {
public:
    static void describe(TypeInfo<PlaneCollider>& t);
};

// ---------------------------------------------------------------------------------------------
// Joints: between the body on the joint's object and connectedBody (the world when unset).
// The frame is built when both bodies are simulated, from their poses at that moment.

class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    Vec3 anchor;         // in this object's local space
    Vec3 axis{1, 0, 0};  // local; the twist axis of a character joint, the hinge axis
    bool autoConfigureConnectedAnchor = true;
    Vec3 connectedAnchor;          // in connectedBody's local space (world space without one)
    bool enableCollision = false;  // between the two bodies
    int32_t solverIterations = 0;  // 0: the world's default
    ~Joint() override;

protected:
    void Prepare() override;
    void OnEnable() override;
    void OnDisable() override;
    friend class PhysicsSystem;
    PhysicsSystem* sys_ = nullptr;
    PhysicsSystem* expectedBy_ = nullptr;
    int32_t id_ = -1;
};

// Cone-twist joint for ragdoll limbs. Limits in degrees.
class CharacterJoint : public Joint {
public:
    Vec3 swingAxis{0, 1, 0};        // local; orthogonalised against axis
    float swing1Limit = 40;         // about swingAxis
    float swing2Limit = 40;         // about axis × swingAxis
    float twistLimit = 20;          // ± about axis
    float softness = 1.0f;          // fraction of the limit that moves freely
    float biasFactor = 0.3f;        // how hard a violated limit is pushed back
    float relaxationFactor = 1.0f;  // how much velocities into the limit are fought
    static void describe(TypeInfo<CharacterJoint>& t);
};

struct JointMotor {
    float targetVelocity = 0;  // degrees per second
    float force = 0;           // N·m
    static void describe(Fields<JointMotor>& f);
};

struct JointLimits {
    float min = 0, max = 0;  // degrees
    static void describe(Fields<JointLimits>& f);
};

class HingeJoint : public Joint {
public:
    bool useLimits = false;
    JointLimits limits;
    bool useMotor = false;
    JointMotor motor;
    static void describe(TypeInfo<HingeJoint>& t);
    float angle() const;  // degrees, of this body relative to the connected one
};

class FixedJoint : public Joint {
public:
    static void describe(TypeInfo<FixedJoint>& t);
};

// ---------------------------------------------------------------------------------------------
// Contacts. What a callback receives is valid during that callback only.

struct ContactPoint {
    Vec3 point;        // world
    Vec3 normal;       // from the other collider towards this one
    float separation;  // m, negative when penetrating
    Ref<Collider> thisCollider, otherCollider;
};

struct Collision {
    Ref<Collider> collider;  // the other collider
    Ref<GameObject> gameObject;
    Ref<Transform> transform;
    Ref<Rigidbody> rigidbody;  // the other's body; unset when it is static
    Vec3 relativeVelocity;     // the other's velocity minus this one's, at the first contact
    Vec3 impulse;              // N·s pushed along the normals this step
    int32_t contactCount = 0;
    const ContactPoint* contacts = nullptr;
    const ContactPoint& getContact(int32_t i) const;  // BadData when out of range
};

struct RaycastHit {
    Vec3 point, normal;
    float distance = 0;
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;
    Ref<Transform> transform;
};

// ---------------------------------------------------------------------------------------------
// World settings

struct LayerPair {
    int32_t a = 0, b = 0;
    static void describe(Fields<LayerPair>& f);
};

// Scene data for the physics of a world; applied when it is enabled.
class PhysicsSettings : public Component {
public:
    Vec3 gravity{0, -9.81f, 0};
    int32_t defaultSolverIterations = 10;
    bool queriesHitTriggers = true;
    CombineMode frictionCombine = CombineMode::Average;
    CombineMode bounceCombine = CombineMode::Average;
    float sleepTime = 2.0f;  // s a body stays below its thresholds before it sleeps
    std::vector<LayerPair> ignoreLayerCollisions;
    static void describe(TypeInfo<PhysicsSettings>& t);
    void apply();

private:
    void OnEnable() override;
};

// World-wide queries and settings.
class Physics {
public:
    // Nearest hit along dir (normalised here) within maxDistance on the layers of layerMask.
    static bool raycast(World& w, Vec3 origin, Vec3 dir, RaycastHit& hit, float maxDistance = 1e5f,
                        int32_t layerMask = Layers::DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static Vec3 gravity(World& w);
    static void setGravity(World& w, Vec3 g);
    static bool queriesHitTriggers(World& w);
    static void setQueriesHitTriggers(World& w, bool on);
    static void ignoreLayerCollision(World& w, int32_t a, int32_t b, bool ignore = true);
    static bool getIgnoreLayerCollision(World& w, int32_t a, int32_t b);
    static int32_t defaultSolverIterations(World& w);
    static void setDefaultSolverIterations(World& w, int32_t n);
    static void setCombineModes(World& w, CombineMode friction, CombineMode bounce);
    static void setSleepTime(World& w, float seconds);
};

}  // namespace sf
