// Particle systems: emitted, aged and moved each frame on scaled (or unscaled) time.
#include <algorithm>
#include <cmath>

#include "platform/render.h"

namespace sf {

namespace {

// Steps every enabled particle system after the frame's routines.
class ParticleService final : public Service {
public:
    explicit ParticleService(World& w) : w_(w) { systems.reserve(64); }
    std::vector<Ref<ParticleSystem>> systems;
    Random random{0xC0FFEE};  // its own source, so effects never shift the game's random sequence
    void animate() override {
        const Time& t = w_.time();
        // A reference that no longer resolves is overwritten by the last entry and the index stays
        // put, so the system moved into the gap is still stepped this frame. The list therefore
        // keeps no fixed order.
        for (size_t i = 0; i < systems.size();) {
            ParticleSystem* s = systems[i].get();
            if (!s) {
                systems[i] = systems.back();
                systems.pop_back();
                continue;
            }
            s->simulate(s->useUnscaledTime ? t.unscaledDeltaTime() : t.deltaTime());
            ++i;
        }
    }

private:
    World& w_;
};

// A maximum at or below the minimum means a fixed value and draws no random number: lo 2 with hi 0
// gives 2.
float pick(Random& r, float lo, float hi) {
    return hi > lo ? r.range(lo, hi) : lo;
}

}  // namespace

void ParticleSystem::Burst::describe(Fields<Burst>& f) {
    f.field("time", &Burst::time).field("count", &Burst::count);
}

void ParticleSystem::describe(TypeInfo<ParticleSystem>& t) {
    describeBase(t);
    t.field("duration", &ParticleSystem::duration)
        .field("looping", &ParticleSystem::looping)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("useUnscaledTime", &ParticleSystem::useUnscaledTime)
        .field("startDelay", &ParticleSystem::startDelay)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("startLifetimeMax", &ParticleSystem::startLifetimeMax)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startSpeedMax", &ParticleSystem::startSpeedMax)
        .field("startSize", &ParticleSystem::startSize)
        .field("startSizeMax", &ParticleSystem::startSizeMax)
        .field("startColor", &ParticleSystem::startColor)
        .field("startColors", &ParticleSystem::startColors)
        .field("gravityModifier", &ParticleSystem::gravityModifier)
        .field("drag", &ParticleSystem::drag)
        .field("rateOverTime", &ParticleSystem::rateOverTime)
        .field("bursts", &ParticleSystem::bursts)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("shape", &ParticleSystem::shape)
        .field("shapeRadius", &ParticleSystem::shapeRadius)
        .field("shapeAngle", &ParticleSystem::shapeAngle)
        .field("simulationSpace", &ParticleSystem::simulationSpace)
        .field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .field("sizeOverLifetimeEnd", &ParticleSystem::sizeOverLifetimeEnd);
}
SF_COMPONENT(ParticleSystem);

void ParticleSystem::OnEnable() {
    Renderer::OnEnable();
    world().service<ParticleService>().systems.emplace_back(this);
    if (playOnAwake) play();
}

// Leaves both the renderer registry and the stepping list, then drops live particles, so enabling
// again starts empty.
void ParticleSystem::OnDisable() {
    Renderer::OnDisable();
    auto& v = world().service<ParticleService>().systems;
    v.erase(
        std::remove_if(v.begin(), v.end(), [this](const Ref<ParticleSystem>& r) { return r.get() == this; }),
        v.end());
    stop(true);
}

void ParticleSystem::Prepare() {
    // The clamp comes before the cast because a negative cap turned into size_t would ask for a
    // huge buffer.
    particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
}

// A paused system resumes where it was, without restarting its cycle. One that has finished
// emitting but still has live particles starts a new cycle beside them.
void ParticleSystem::play() {
    if (paused_) {
        paused_ = false;
        return;
    }
    if (playing_ && emitting_) return;
    // By time, equal times kept in order; by hand, as std::stable_sort takes a buffer from the heap.
    for (size_t i = 1; i < bursts.size(); ++i)
        for (size_t k = i; k > 0 && bursts[k].time < bursts[k - 1].time; --k)
            std::swap(bursts[k], bursts[k - 1]);
    particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    time_ = 0;
    emitCarry_ = 0;
    nextBurst_ = 0;
    // The delay is set here and not where the cycle wraps, so a looping system waits once per
    // start, not once per loop.
    delayLeft_ = startDelay;
    playing_ = emitting_ = true;
}

// Without clearAll, emission ends but live particles go on ageing, since simulate() checks only
// the pause flag before moving them. Stopping also lifts a pause.
void ParticleSystem::stop(bool clearAll) {
    playing_ = emitting_ = paused_ = false;
    if (clearAll) clear();
}

void ParticleSystem::pause() {
    // An idle, empty system cannot be paused; if it could, the next play() would only lift the
    // pause and start nothing.
    if (playing_ || !particles_.empty()) paused_ = true;
}

void ParticleSystem::clear() {
    particles_.clear();
}

// Works whether or not the system is playing. Requests beyond the cap are dropped, not queued:
// with 95 alive and a cap of 100, emit(10) adds 5.
void ParticleSystem::emit(int32_t n) {
    if (particles_.capacity() < static_cast<size_t>(std::max(0, maxParticles)))
        particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    for (int32_t i = 0; i < n && particleCount() < maxParticles; ++i) spawn();
}

// Does not check the cap itself, so new particles should come through emit().
void ParticleSystem::spawn() {
    Random& r = world().service<ParticleService>().random;
    Vec3 pos, dir;
    switch (shape) {
        case Shape::Sphere: {
            dir = r.insideUnitSphere().normalized();
            // A zero vector has no direction to normalise, so up stands in and the particle still
            // moves.
            if (dir.sqrMagnitude() == 0) dir = Vec3::up();
            // The cube root spreads positions evenly through the ball's volume; a plain random
            // radius would crowd the centre. A draw of 0.125 lands at half the radius, which
            // encloses an eighth of the volume.
            pos = dir * (shapeRadius * std::cbrt(r.value()));
            break;
        }
        case Shape::Cone: {
            // The square root does the same for the disc's area: a draw of 0.25 lands at half the
            // radius.
            float a = r.range(0.0f, 2.0f * mathf::PI), d = std::sqrt(r.value());
            Vec2 disc{std::cos(a) * d, std::sin(a) * d};
            float spread = std::sin(shapeAngle * mathf::Deg2Rad), up = std::cos(shapeAngle * mathf::Deg2Rad);
            pos = {disc.x * shapeRadius, disc.y * shapeRadius, 0};
            // The lean grows with distance from the axis: the centre goes straight along local z,
            // the rim tilts by the full shapeAngle. At 30 degrees, a point halfway out leans about
            // 16.
            dir = Vec3{disc.x * spread, disc.y * spread, up}.normalized();
            break;
        }
        case Shape::Point:
        default: {
            dir = r.insideUnitSphere().normalized();
            if (dir.sqrMagnitude() == 0) dir = Vec3::up();
            break;
        }
    }
    Particle p;
    // Kept above zero because currentColor() and currentSize() divide by it.
    p.lifetime = std::max(1e-3f, pick(r, startLifetime, startLifetimeMax));
    float speed = pick(r, startSpeed, startSpeedMax);
    p.size = pick(r, startSize, startSizeMax);
    p.color = startColors.empty()
                  ? startColor
                  : startColors[static_cast<size_t>(r.range(0, static_cast<int32_t>(startColors.size())))];
    // World particles are placed once and ignore later moves of the emitter; local ones are
    // carried through the transform whenever worldPosition() is asked.
    if (simulationSpace == SimulationSpace::World) {
        p.position = transform().transformPoint(pos);
        p.velocity = transform().rotation() * dir * speed;
    } else {
        p.position = pos;
        p.velocity = dir * speed;
    }
    particles_.push_back(p);
}

// Existing particles move before new ones are emitted, so a newcomer gets its first ageing on the
// next step. The negated test also turns away a NaN step.
void ParticleSystem::simulate(float dt) {
    if (paused_ || !(dt > 0)) return;
    // Age and move what is alive; gravity acts in world space.
    Vec3 g{0, -9.81f * gravityModifier, 0};
    // Local velocities are in the emitter's own axes, so gravity is turned into them; otherwise a
    // tilted emitter would tilt the fall.
    if (simulationSpace == SimulationSpace::Local && gravityModifier != 0)
        g = transform().inverseTransformDirection(g);
    // Clamped so a long step stops a particle instead of reversing it: drag 5 over 0.3 s would
    // give -0.5 and becomes 0.
    const float keep = drag > 0 ? std::max(0.0f, 1.0f - drag * dt) : 1.0f;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap and is handled next at the same index, so removal is
            // cheap but order is lost.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity += g * dt;
        p.velocity *= keep;
        p.position += p.velocity * dt;
        ++i;
    }
    // Emit along the cycle, wrapping when it loops.
    if (emitting_) {
        if (delayLeft_ > 0) {
            delayLeft_ -= dt;
            if (delayLeft_ > 0) return;
            // Only the time left after the delay counts towards emission: 0.1 s of delay and a
            // 0.25 s step leave 0.15 s.
            dt = -delayLeft_;
            delayLeft_ = 0;
        }
        const float len = std::max(duration, 1e-3f);
        float t = time_ + dt;
        // Each pass covers the rest of one cycle. The limit bounds the work when a long step meets
        // a very short duration; time beyond it is dropped.
        for (int guard = 0; guard < 1000; ++guard) {
            const float end = std::min(t, len);
            // A burst timed exactly at the duration fires as the cycle closes; one timed later
            // never fires. This relies on the sorting done in play().
            while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= end &&
                   (bursts[nextBurst_].time < len || t >= len)) {
                emit(bursts[nextBurst_].count);
                ++nextBurst_;
            }
            // Fractions carry over so low rates still add up: 10 per second over 0.25 s gives 2.5,
            // emitting 2 and keeping 0.5, and the next such step emits 3.
            emitCarry_ += rateOverTime * (end - time_);
            if (emitCarry_ >= 1) {
                const int n = static_cast<int>(emitCarry_);
                emitCarry_ -= static_cast<float>(n);
                emit(n);
            }
            time_ = end;
            if (t < len) break;
            if (!looping) {
                emitting_ = false;
                break;
            }
            // With a duration of 1, time 0.75 and a step of 0.5, the first pass covers 0.25 and
            // the next cycle begins with the other 0.25.
            t -= len;
            time_ = 0;
            nextBurst_ = 0;
        }
    }
    // Playing outlasts emitting until the last particle has died.
    if (!emitting_ && particles_.empty()) playing_ = false;
}

Color ParticleSystem::currentColor(const Particle& p) const {
    Color c = p.color, k = colorOverLifetime.evaluate(p.age / p.lifetime);
    return {c.r * k.r, c.g * k.g, c.b * k.b, c.a * k.a};
}

float ParticleSystem::currentSize(const Particle& p) const {
    // Scales linearly from full size at birth: size 2 with an end factor of 0.5 is 1.5 at half its
    // life.
    return p.size * mathf::lerpUnclamped(1.0f, sizeOverLifetimeEnd, p.age / p.lifetime);
}

Vec3 ParticleSystem::worldPosition(const Particle& p) const {
    return simulationSpace == SimulationSpace::World ? p.position : transform().transformPoint(p.position);
}

Bounds ParticleSystem::bounds() const {
    if (particles_.empty()) return Bounds(transform().position(), Vec3{});
    // Seeded from a real particle, since a box begun at the origin would stretch to include it.
    Bounds b(worldPosition(particles_[0]), Vec3{});
    for (const Particle& p : particles_) {
        Vec3 c = worldPosition(p);
        float h = currentSize(p) * 0.5f;
        b.encapsulate(c - Vec3{h, h, h});
        b.encapsulate(c + Vec3{h, h, h});
    }
    return b;
}

}  // namespace sf
