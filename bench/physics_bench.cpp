// The ragdoll flight of bench/ragdoll-flight.txt, through the engine's frame path and,
// for the floor, as the same world in bare Bullet.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "engine/physics/bullet_heap.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "support/alloc_counter.h"

namespace {

// CPU time of the calling thread alone, in microseconds, so time spent preempted or in other
// threads stays out of the step figures.
double cpuMicros() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec * 1e-3;
}
// Elapsed time on a steady clock. The start point is arbitrary, so only the difference of two
// readings means anything.
double wallMicros() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// Linux gives ru_maxrss in kilobytes, hence the 1024. It is the peak of the whole process and
// never falls, so a benchmark that runs later also reports what an earlier one reached.
double peakRssMb() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}
// Takes a copy so that sorting leaves the caller's samples in order. An even count yields the
// upper of the two middle values: {1, 2, 3, 4} gives v[2] = 3.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Step in game seconds, time scale, the pelvis speed that counts as rest, and the limit in game
// seconds: 20 / 0.0016 is about 12,500 steps.
constexpr float kStep = 0.0016f, kScale = 0.8f, kRest = 0.05f, kMaxFlight = 20;
constexpr int kWarmupSteps = 50;  // contacts and solver pools reach their size on landing, not here

// One object collects several flights: the samples, times and heap counts add up, while
// startupMicros and stepsToRest are overwritten and so describe the last flight.
struct Figures {
    std::vector<double> stepMicros;
    double startupMicros = 0, flightCpuMicros = 0, simSeconds = 0;
    uint64_t steadyAllocs = 0, steadySteps = 0;
    uint64_t bulletRequests = 0, bulletSystem = 0;  // Bullet's allocation calls, and those the pool passed on
    int stepsToRest = 0;
};

// Heap use around one step: operator new of this thread, and Bullet's own allocator.
struct HeapMark {
    // The initialisers take the snapshot, so constructing a HeapMark just before the step starts
    // the count.
    long news = sf::test::allocations();
    uint64_t bullet = sf::bullet_heap::requests(), system = sf::bullet_heap::systemAllocations();
    // Adds what was counted since construction. Call it before storing the step's time, because
    // growing stepMicros allocates too and would be charged to the step.
    void addTo(Figures& f, int steps) const {
        f.steadyAllocs += sf::test::allocations() - news;
        f.bulletRequests += sf::bullet_heap::requests() - bullet;
        f.bulletSystem += sf::bullet_heap::systemAllocations() - system;
        f.steadySteps += steps;
    }
};

void report(benchmark::State& state, const Figures& f) {
    state.counters["us_per_step_median"] = median(f.stepMicros);
    state.counters["us_per_step_best"] =
        f.stepMicros.empty() ? 0 : *std::min_element(f.stepMicros.begin(), f.stepMicros.end());
    state.counters["steps_to_rest"] = f.stepsToRest;
    state.counters["startup_us"] = f.startupMicros;
    state.counters["cpu_ms_per_sim_s"] = f.simSeconds > 0 ? f.flightCpuMicros / 1000 / f.simSeconds : 0;
    // A flight that ends within the warm-up has no steady steps; the rate is then 0 instead of a
    // division by zero.
    auto perStep = [&](uint64_t n) { return f.steadySteps ? static_cast<double>(n) / f.steadySteps : 0; };
    state.counters["allocs_per_step"] = perStep(f.steadyAllocs);
    state.counters["bullet_allocs_per_step"] = perStep(f.bulletRequests);
    state.counters["bullet_system_allocs_per_step"] = perStep(f.bulletSystem);
    state.counters["peak_rss_mb"] = peakRssMb();
}

// ---------------------------------------------------------------------------------------------
// Through the engine: scene data, World::frame, components, transform sync, contact dispatch.

// One flight through the engine, from loading the scene to rest.
void engineFlight(Figures& f) {
    // Startup runs from here, world creation and scene load included, to the end of the first
    // frame that ran a physics step.
    const double t0 = wallMicros();
    auto w = std::make_unique<sf::World>();
    w->loadScene("scenes/bench_ragdoll.json");
    sf::Rigidbody* pelvis = w->find("pelvis")->getComponent<sf::Rigidbody>();
    w->time().setTimeScale(kScale);
    w->time().setFixedDeltaTime(kStep);
    pelvis->addForce({0, 25, 25}, sf::ForceMode::Impulse);
    // Real time to pass per frame so that the scaled time equals one fixed step: 0.0016 / 0.8 =
    // 0.002 s, and 0.002 * 0.8 = 0.0016. The steps actually run are still read back after each
    // frame.
    const float real = kStep / kScale;
    int steps = 0;
    bool first = true;
    const double c0 = cpuMicros();
    while (w->time().time() < kMaxFlight) {
        const bool steady = steps >= kWarmupSteps;
        const HeapMark heap;
        const double s0 = cpuMicros();
        w->frame(real);
        const double s1 = cpuMicros();
        const int n = w->time().physicsStepsThisFrame();
        // The whole frame's allocations are charged, even if it ran no step; only n goes into the
        // divisor.
        if (steady) heap.addTo(f, n);
        if (first && n > 0) {
            f.startupMicros = wallMicros() - t0;
            first = false;
        }
        // The sample is the whole frame's cost shared among its steps. A frame without a step
        // gives no sample, but its CPU time still counts in flightCpuMicros.
        if (n > 0) f.stepMicros.push_back((s1 - s0) / n);
        steps += n;
        // At least two steps must have run before a slow pelvis can end the flight.
        if (pelvis->velocity().magnitude() <= kRest && steps > 1) break;
    }
    f.flightCpuMicros += cpuMicros() - c0;
    f.simSeconds += steps * kStep;
    f.stepsToRest = steps;
}

void BM_RagdollFlight_Engine(benchmark::State& state) {
    // Comes before the first world is built, so that Bullet's objects are created and freed
    // through the allocator whose counters HeapMark reads.
    sf::bullet_heap::install();
    Figures f;
    for (auto _ : state) engineFlight(f);
    report(state, f);
}
BENCHMARK(BM_RagdollFlight_Engine)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---------------------------------------------------------------------------------------------
// Bare Bullet: the same numbers read from the workload file, stepped the same way.

struct RawWorld {
    // Declaration order matters: the world keeps pointers to the four members above it, and the
    // shapes, bodies and joints below it are destroyed before it, joints first and shapes last.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    std::vector<std::pair<std::string, btRigidBody*>> named;
    btRigidBody* pelvis = nullptr;

    // Mass 0 makes a static body, which keeps zero inertia. The transform is set before the body
    // joins the world, since Bullet computes its broadphase bounds on insertion. The shape stays
    // owned by the caller and must outlive the body.
    btRigidBody* add(btCollisionShape* s, float mass, const btTransform& t, float friction,
                     float restitution) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) s->calculateLocalInertia(mass, inertia);
        auto b = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, s, inertia));
        b->setWorldTransform(t);
        b->setFriction(friction);
        b->setRestitution(restitution);
        world.addRigidBody(b.get());
        bodies.push_back(std::move(b));
        return bodies.back().get();
    }

    explicit RawWorld(const std::string& file) {
        std::ifstream in(file);
        if (!in) throw std::runtime_error("cannot read " + file);
        std::string line;
        // Defaults until the file overrides them. Friction, restitution and sleep values are
        // copied into each body as its line is read, so they must come before the bodies they are
        // meant for; the cone limits are used after the loop, so their last values apply to every
        // joint.
        float fr = 0.5f, rest = 0, lin = 0.2f, ang = 0.2f, soft = 1, bias = 0.3f, relax = 1;
        struct J {
            std::string a, b;
            btVector3 p, t;
            float swing, twist;
        };
        std::vector<J> js;
        while (std::getline(in, line)) {
            // Drops a trailing comment; without a '#', find returns npos and the line stays whole.
            // Lines left blank are skipped below.
            line = line.substr(0, line.find('#'));
            std::istringstream s(line);
            std::string k;
            if (!(s >> k)) continue;
            if (k == "gravity") {
                float x, y, z;
                s >> x >> y >> z;
                world.setGravity({x, y, z});
            } else if (k == "pair_friction") {
                s >> fr;
                // Bullet multiplies the friction of the two touching bodies, so each gets the
                // square root: a pair value of 0.36 gives 0.6 on each side, and 0.6 * 0.6 = 0.36.
                fr = std::sqrt(fr);
            } else if (k == "pair_restitution")
                s >> rest;
            else if (k == "sleep")
                s >> lin >> ang >> gDeactivationTime;
            else if (k == "cone_limit")
                s >> soft >> bias >> relax;
            else if (k == "body") {
                std::string name, kind;
                s >> name >> kind;
                float m, x, y, z;
                if (kind == "box") {
                    // Half extents, as btBoxShape expects.
                    float hx, hy, hz;
                    s >> hx >> hy >> hz >> m >> x >> y >> z;
                    shapes.push_back(std::make_unique<btBoxShape>(btVector3(hx, hy, hz)));
                } else {
                    // Bullet's capsule height is the distance between the centres of its end
                    // spheres: r = 0.1 and h = 0.3 stand 0.5 tall along Y.
                    float r, h;
                    s >> r >> h >> m >> x >> y >> z;
                    shapes.push_back(std::make_unique<btCapsuleShape>(r, h));
                }
                btRigidBody* b = add(shapes.back().get(), m,
                                     btTransform(btQuaternion::getIdentity(), {x, y, z}), fr, rest);
                b->setSleepingThresholds(lin, ang);
                b->setDamping(0, 0);
                named.push_back({name, b});
                if (name == "pelvis") pelvis = b;
            } else if (k == "joint") {
                J j;
                float px, py, pz, tx, ty, tz;
                s >> j.a >> j.b >> px >> py >> pz >> tx >> ty >> tz >> j.swing >> j.twist;
                j.p = {px, py, pz};
                j.t = {tx, ty, tz};
                // Joints are only collected here and built once all bodies exist, so a joint line
                // may come before the bodies it names.
                js.push_back(j);
            } else if (k == "plane") {
                float nx, ny, nz, d;
                s >> nx >> ny >> nz >> d;
                shapes.push_back(std::make_unique<btStaticPlaneShape>(btVector3(nx, ny, nz), d));
                add(shapes.back().get(), 0, btTransform::getIdentity(), fr, rest);
            } else if (k == "sbox") {
                float x, y, z, hx, hy, hz, yaw;
                s >> x >> y >> z >> hx >> hy >> hz >> yaw;
                shapes.push_back(std::make_unique<btBoxShape>(btVector3(hx, hy, hz)));
                add(shapes.back().get(), 0, btTransform(btQuaternion(btVector3(0, 1, 0), yaw), {x, y, z}), fr,
                    rest);
            }
        }
        // Returns the first body of that name. Planes and static boxes are not in the list, so a
        // joint cannot refer to them.
        auto find = [&](const std::string& n) {
            for (auto& e : named)
                if (e.first == n) return e.second;
            throw std::runtime_error("no body " + n);
        };
        for (const J& j : js) {
            btRigidBody* a = find(j.a);
            btRigidBody* b = find(j.b);
            // Builds a world-space joint frame whose X axis, the twist axis of a cone-twist
            // constraint, follows t. For t = (0, 2, 0), x = (0, 1, 0) and z = x cross y = (1, 0,
            // 0). The axes are orthonormal only if t has no Z part. The matrix takes rows, so the
            // three axes are passed as its columns.
            btVector3 x = j.t.normalized(), y(0, 0, 1), z = x.cross(y);
            btTransform frame(btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()),
                              j.p);
            // The same world frame is expressed in each body's local space, so the joint starts
            // without error at the bodies' initial poses.
            auto c = std::make_unique<btConeTwistConstraint>(*a, *b, a->getWorldTransform().inverse() * frame,
                                                             b->getWorldTransform().inverse() * frame);
            // The same swing limit on both axes makes the cone round.
            c->setLimit(j.swing, j.swing, j.twist, soft, bias, relax);
            // The flag turns off collisions between the two linked bodies.
            world.addConstraint(c.get(), true);
            joints.push_back(std::move(c));
        }
    }
    // The world holds plain pointers and outlives the bodies and joints, so they are taken out
    // before the members are destroyed. Joints go first because they refer to the bodies.
    ~RawWorld() {
        for (auto& j : joints) world.removeConstraint(j.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
};

// The same flight in bare Bullet (over the same allocator as the engine's).
void rawFlight(Figures& f) {
    const double t0 = wallMicros();
    auto raw = std::make_unique<RawWorld>(std::string(SLAPFLY_BENCH_DIR) + "/ragdoll-flight.txt");
    raw->pelvis->applyCentralImpulse({0, 25, 25});
    int steps = 0;
    const double c0 = cpuMicros();
    while (steps * kStep < kMaxFlight) {
        const bool steady = steps >= kWarmupSteps;
        const HeapMark heap;
        const double s0 = cpuMicros();
        // With the time passed equal to the fixed step and one substep allowed, each call advances
        // exactly one step, which is why 1 is charged below.
        raw->world.stepSimulation(kStep, 1, kStep);
        const double s1 = cpuMicros();
        if (steady) heap.addTo(f, 1);
        if (steps == 0) f.startupMicros = wallMicros() - t0;
        f.stepMicros.push_back(s1 - s0);
        ++steps;
        if (raw->pelvis->getLinearVelocity().length() <= kRest && steps > 1) break;
    }
    f.flightCpuMicros += cpuMicros() - c0;
    f.simSeconds += steps * kStep;
    f.stepsToRest = steps;
}

void BM_RagdollFlight_RawBullet(benchmark::State& state) {
    sf::bullet_heap::install();
    Figures f;
    for (auto _ : state) rawFlight(f);
    report(state, f);
}
BENCHMARK(BM_RagdollFlight_RawBullet)->Unit(benchmark::kMillisecond)->Iterations(20);

// What the engine adds over Bullet, as a ratio: the two flights alternate, so a change of load
// on a shared machine hits both sides alike.
void BM_RagdollFlight_EngineOverBullet(benchmark::State& state) {
    // Separate figures for each side, both over the same counted allocator.
    sf::bullet_heap::install();
    Figures e, r;
    for (auto _ : state) {
        engineFlight(e);
        rawFlight(r);
    }
    const double me = median(e.stepMicros), mr = median(r.stepMicros);
    state.counters["engine_us_per_step_median"] = me;
    state.counters["bullet_us_per_step_median"] = mr;
    state.counters["engine_over_bullet"] = mr > 0 ? me / mr : 0;
    // CPU time is divided by each side's own simulated time, so flights of different length
    // compare fairly: 30 ms over 3 s against 20 ms over 2.5 s is 10 / 8 = 1.25.
    state.counters["engine_over_bullet_cpu_per_sim_s"] =
        r.flightCpuMicros > 0 ? (e.flightCpuMicros / e.simSeconds) / (r.flightCpuMicros / r.simSeconds) : 0;
}
BENCHMARK(BM_RagdollFlight_EngineOverBullet)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
