// Kinematic character movement: walking, gravity, held jumps and land detection.
#include "platform/character.h"

#include <algorithm>
#include <cmath>

namespace sf {

// Moves a character once per fixed step and tells subscribers about jumps and landings.
// FixedUpdate turns input into a horizontal velocity, applies the jump or gravity, moves the
// position, then asks groundBelow whether the feet follow, leave or reach the ground. The answer
// is kept in grounded_, which picks the walking or airborne branch on the next step, so Start has
// to set it first. The ground comes from one probe per World, or from the flat groundHeight when
// no probe is set. CharacterEvent lets its callbacks add and remove subscribers while it is being
// raised.
SF_COMPONENT(CharacterMovement);

void CharacterMovement::describe(TypeInfo<CharacterMovement>& t) {
    t.field("movementSpeed", &CharacterMovement::movementSpeed)
        .field("airControlRate", &CharacterMovement::airControlRate)
        .field("jumpSpeed", &CharacterMovement::jumpSpeed)
        .field("jumpDuration", &CharacterMovement::jumpDuration)
        .field("gravity", &CharacterMovement::gravity)
        .field("turnSpeed", &CharacterMovement::turnSpeed)
        .field("turnTowardMovement", &CharacterMovement::turnTowardMovement)
        .field("groundHeight", &CharacterMovement::groundHeight)
        .field("cameraTransform", &CharacterMovement::cameraTransform);
}

// ---------------------------------------------------------------------------------------------
// Events

void CharacterEvent::add(Fn fn, void* ctx) {
    for (auto& s : subs_)
        if (s.fn == fn && s.ctx == ctx) return;
    subs_.push_back({fn, ctx});
}

// Clears the entry instead of erasing it at once, because a raise further up the stack is walking
// subs_ by index and erasing would shift the entries it has yet to call.
void CharacterEvent::remove(Fn fn, void* ctx) {
    for (auto& s : subs_)
        if (s.fn == fn && s.ctx == ctx) s.fn = nullptr;  // compacted when no raise is running
    if (raising_ == 0)
        subs_.erase(std::remove_if(subs_.begin(), subs_.end(), [](const Sub& s) { return !s.fn; }),
                    subs_.end());
}

size_t CharacterEvent::size() const {
    return static_cast<size_t>(
        std::count_if(subs_.begin(), subs_.end(), [](const Sub& s) { return s.fn != nullptr; }));
}

void CharacterEvent::raise(Vec3 v) {
    // Counts nested raises, so the list is compacted only when the outermost one ends. If the
    // first of three callbacks removes the second, slot 1 becomes null and is skipped, and the
    // third still runs.
    ++raising_;
    const size_t n = subs_.size();  // those added meanwhile wait for the next raise
    try {
        // The entry is copied before the call because the callback may add a subscriber, and
        // growing subs_ can move its elements.
        for (size_t i = 0; i < n; ++i)
            if (Sub s = subs_[i]; s.fn) s.fn(s.ctx, v);
    } catch (...) {
        // Without this the count would stay above zero after a throw, and cleared entries would
        // never be compacted again.
        --raising_;
        throw;
    }
    if (--raising_ == 0)
        subs_.erase(std::remove_if(subs_.begin(), subs_.end(), [](const Sub& s) { return !s.fn; }),
                    subs_.end());
}

// ---------------------------------------------------------------------------------------------
// Ground probe

namespace {
struct GroundService final : Service {
    explicit GroundService(World&) {}
    GroundProbe probe = nullptr;
    void* ctx = nullptr;
};
constexpr float kSkin = 0.5f;      // the probe starts this far above the feet
constexpr float kStepDown = 0.3f;  // a walker follows ground this far below without falling
}  // namespace

void CharacterMovement::setGroundProbe(World& w, GroundProbe probe, void* ctx) {
    auto& s = w.service<GroundService>();
    s.probe = probe;
    s.ctx = ctx;
}

bool CharacterMovement::groundBelow(Vec3 origin, float maxDistance, float& y) const {
    if (auto* s = world().findService<GroundService>(); s && s->probe)
        return s->probe(s->ctx, origin, maxDistance, y);
    // Flat ground: from origin.y 1.5 with groundHeight 1, a maxDistance of 0.5 just reaches it.
    // Ground above the origin counts as found too.
    y = groundHeight;
    return origin.y - groundHeight <= maxDistance;
}

// ---------------------------------------------------------------------------------------------
// Movement

void CharacterMovement::setInput(Component& owner, ICharacterInput& in) {
    inputOwner_ = &owner;
    input_ = &in;
}

ICharacterInput* CharacterMovement::input() {
    return inputOwner_ ? input_ : nullptr;
}

void CharacterMovement::Start() {
    // An input given through setInput before Start is kept; otherwise the first component that
    // implements ICharacterInput is used.
    if (!inputOwner_)
        for (auto& c : gameObject().components())
            if (auto* in = dynamic_cast<ICharacterInput*>(c.get())) {
                setInput(*c, *in);
                break;
            }
    float y;
    const Vec3 p = transform().position();
    grounded_ = groundBelow(p + Vec3::up() * kSkin, kSkin + 1e-4f, y) && p.y <= y + 1e-4f;
}

void CharacterMovement::FixedUpdate() {
    const float dt = time().deltaTime();
    // Written as a negation so that a NaN step is skipped along with zero and negative ones.
    if (!(dt > 0)) return;
    ICharacterInput* in = input();
    float h = in ? in->horizontal() : 0.0f, v = in ? in->vertical() : 0.0f;
    const bool jumpHeld = in && in->jump();
    if (!std::isfinite(h)) h = 0;
    if (!std::isfinite(v)) v = 0;

    Vec3 right = Vec3::right(), forward = Vec3::forward();
    if (cameraTransform) {
        Vec3 f = cameraTransform->forward(), r = cameraTransform->right();
        f.y = 0;
        r.y = 0;
        // A camera looking straight up or down has almost no horizontal forward left to normalize,
        // so the world axes stay in use.
        if (f.sqrMagnitude() > 1e-8f && r.sqrMagnitude() > 1e-8f) {
            forward = f.normalized();
            right = r.normalized();
        }
    }
    Vec3 move = right * h + forward * v;
    // Only longer input is shortened: (1, 1) would otherwise walk about 1.41 times too fast, while
    // a half-pushed stick keeps its half speed.
    if (move.sqrMagnitude() > 1) move = move.normalized();
    const Vec3 desired = move * movementSpeed;

    // One press gives one jump: holding the button through a landing does not start another until
    // a step sees it released.
    if (!jumpHeld) jumpLocked_ = false;
    Vec3 horiz{velocity_.x, 0, velocity_.z};
    bool jumped = false;
    if (grounded_) {
        horiz = desired;
        if (jumpHeld && !jumpLocked_) {
            jumped = jumping_ = jumpLocked_ = true;
            jumpTime_ = 0;
            grounded_ = false;
            velocity_.y = jumpSpeed;
        } else {
            velocity_.y = 0;
        }
    } else {
        horiz = Vec3::moveTowards(horiz, desired, airControlRate * movementSpeed * dt);
        if (jumping_) {
            jumpTime_ += dt;
            // With jumpDuration 0.5 and dt 0.25, the takeoff step and the next one rise at
            // jumpSpeed; the one after reaches 0.5, ends the jump and applies gravity at once.
            if (!jumpHeld || jumpTime_ >= jumpDuration)
                jumping_ = false;
            else
                velocity_.y = jumpSpeed;
        }
        if (!jumping_) velocity_.y -= gravity * dt;
    }
    velocity_.x = horiz.x;
    velocity_.z = horiz.z;

    Transform& tr = transform();
    const Vec3 from = tr.position();
    Vec3 p = from + velocity_ * dt;
    bool landed = false;
    Vec3 impact;
    float gy;
    // Starting above the higher of the two heights covers the whole fall: from 2 down to 1 the
    // probe starts at 2.5 and reaches 1.5 down, so ground passed within the step is still found.
    const float top = std::max(from.y, p.y) + kSkin;
    if (grounded_) {
        // Follow the ground down small steps; past them the walker falls.
        if (groundBelow({p.x, top, p.z}, top - p.y + kStepDown, gy))
            p.y = gy;
        else
            grounded_ = false;
    } else if (velocity_.y <= 0 && groundBelow({p.x, top, p.z}, top - p.y, gy)) {
        p.y = gy;
        impact = velocity_;
        velocity_.y = 0;
        grounded_ = true;
        jumping_ = false;
        landed = true;
    }
    tr.setPosition(p);

    if (turnTowardMovement && horiz.sqrMagnitude() > 1e-6f)
        tr.setRotation(Quat::rotateTowards(tr.rotation(), Quat::lookRotation(horiz), turnSpeed * dt));

    // Raised last, so callbacks see the final position, rotation and grounded_ state. The landing
    // passes the saved impact because velocity_.y is already zero.
    if (jumped) onJump.raise(velocity_);
    if (landed) onLand.raise(impact);
}

}  // namespace sf
