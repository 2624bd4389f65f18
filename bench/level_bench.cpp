// A real level of the main scene, headless at 60 fps, from the first frame to the flight at rest,
// played by the built-in player: CPU time per played second and per frame, split by frame phase;
// the flight (fixed step 0.0016) on its own; heap allocations per frame in each part of the level,
// its first frames included (only the level's build is left out), ours (operator new) apart from
// Bullet's and SQLite's own. Also the level template load: parse and check once, then each
// instantiation.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <sqlite3.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/run_driver.h"
#include "encounter/LevelScript.h"
#include "engine/core/frame_timing.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "support/alloc_counter.h"

namespace {

std::atomic<long> bulletAllocs{0}, sqliteAllocs{0};
sqlite3_mem_methods sqliteDefault;

void* countedBullet(size_t n) {
    bulletAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
void* countedSqlite(int n) {
    sqliteAllocs.fetch_add(1, std::memory_order_relaxed);
    return sqliteDefault.xMalloc(n);
}
void* countedSqliteRealloc(void* p, int n) {
    sqliteAllocs.fetch_add(1, std::memory_order_relaxed);
    return sqliteDefault.xRealloc(p, n);
}

// Bullet and SQLite allocate with malloc, which operator new's counter cannot see; both must be set
// before either library allocates.
void countLibraryAllocations() {
    btAlignedAllocSetCustom(countedBullet, std::free);
    sqlite3_config(SQLITE_CONFIG_GETMALLOC, &sqliteDefault);
    sqlite3_mem_methods m = sqliteDefault;
    m.xMalloc = countedSqlite;
    m.xRealloc = countedSqliteRealloc;
    sqlite3_config(SQLITE_CONFIG_MALLOC, &m);
}

double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

namespace sf {
namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1 / 60.0f;
// The frames that build the level and fill its pools (the pooler makes one object a frame) may
// allocate; every frame after them counts, each part's first one (its beat) included.
constexpr int kBuild = 30;
constexpr int kRestFrames = 240;  // the level left at rest, untouched, after the payout shows

enum Part { Walk, Await, Flight, Rest, Parts };
const char* const kPartNames[Parts] = {"walk", "await_slap", "flight", "rest"};

Part partOf(const World& w) {
    const LevelScript* l = LevelScript::init.get();
    if (l && l->Slapped) return l->CollectButton && l->CollectButton->activeSelf() ? Rest : Flight;
    return const_cast<World&>(w).time().timeScale() < 1 ? Await : Walk;
}

struct PartFigures {
    long frames = 0, counted = 0, ours = 0, bullet = 0, sqlite = 0;
};

// Counts what World::frame costs, and nothing of the player's looking around it.
class Measure : public RunBackend {
public:
    void beforeFrame(World&) override {
        a0 = test::allocations(), b0 = bulletAllocs.load(), s0 = sqliteAllocs.load();
        c0 = cpuSeconds();
    }
    bool afterFrame(World&, bool) override {
        cpu = cpuSeconds() - c0;
        return true;
    }
    long a0 = 0, b0 = 0, s0 = 0;
    double c0 = 0, cpu = 0;
};

// Level `index` (0: the first bench level, 1: the first walking level) on a fresh store.
void playLevel(benchmark::State& state, int index) {
    FrameTiming timing;
    PartFigures parts[Parts];
    double cpu = 0, flightCpu = 0, flightGame = 0;
    long frames = 0, flightSteps = 0;
    CommandLine cl;
    cl.autoplay = true;
    cl.levels = 1;
    for (auto _ : state) {
        state.PauseTiming();
        char tmpl[] = "/tmp/level_bench-XXXXXX";
        const std::string dir = mkdtemp(tmpl);
        if (index > 0) {
            Log log;
            Settings::open(dir, log)->setInt("Level", index);
        }
        WorldOptions o;
        o.dataDir = dir;
        Measure m;
        auto run = std::make_unique<RunDriver>(cl, o, &m);
        if (!run->start()) state.SkipWithError("the main scene did not start");
        World& w = run->world();
        setFrameTiming(w, &timing);
        Part last = Parts;
        int inLevel = 0, atRest = 0;
        state.ResumeTiming();
        while (atRest < kRestFrames && frames < 60 * 60 * 10) {
            // At rest the level is left alone; during its build the player waits, so PLAY and all
            // that follows fall in counted frames.
            run->holdPlayer(last == Rest || inLevel < kBuild);
            const int64_t steps0 = timing.steps;
            if (!run->step(kFrame)) break;
            const double c = m.cpu;
            const Part p = partOf(w);
            last = p;
            PartFigures& f = parts[p];
            ++f.frames;
            if (inLevel++ >= kBuild) {
                ++f.counted;
                f.ours += test::allocations() - m.a0;
                f.bullet += bulletAllocs.load() - m.b0;
                f.sqlite += sqliteAllocs.load() - m.s0;
            }
            cpu += c;
            ++frames;
            if (p == Flight) {
                flightCpu += c;
                flightSteps += timing.steps - steps0;
                flightGame += w.time().deltaTime();
            }
            if (p == Rest) ++atRest;
        }
        state.PauseTiming();
        if (atRest < kRestFrames) state.SkipWithError("the level did not come to rest");
        run.reset();
        fs::remove_all(dir);
        state.ResumeTiming();
    }
    const double played = double(frames) * kFrame;
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["cpu_ms_per_played_s"] = cpu * 1e3 / played;
    state.counters["cpu_us_per_frame"] = cpu * 1e6 / double(frames);
    const std::pair<const char*, FramePhase> phases[] = {{"physics_step", FramePhase::PhysicsStep},
                                                         {"step_callbacks", FramePhase::FixedCallbacks},
                                                         {"step_routines", FramePhase::StepRoutines},
                                                         {"callbacks", FramePhase::Callbacks},
                                                         {"routines", FramePhase::Routines},
                                                         {"engine", FramePhase::Engine},
                                                         {"destroy", FramePhase::Destroy}};
    for (auto& [name, ph] : phases)
        state.counters[std::string("us_per_frame_") + name] = timing.seconds(ph) * 1e6 / double(frames);
    state.counters["physics_steps_per_frame"] = double(timing.steps) / double(frames);
    state.counters["flight_us_per_step"] = flightSteps ? flightCpu * 1e6 / double(flightSteps) : 0;
    state.counters["flight_steps"] = double(flightSteps) / double(state.iterations());
    state.counters["flight_cpu_ms_per_game_s"] = flightGame > 0 ? flightCpu * 1e3 / flightGame : 0;
    for (int p = 0; p < Parts; ++p) {
        const PartFigures& f = parts[p];
        const double n = f.counted ? double(f.counted) : 1;
        const std::string k = kPartNames[p];
        state.counters["frames_" + k] = double(f.frames) / double(state.iterations());
        state.counters["allocs_per_frame_" + k] = double(f.ours) / n;
        state.counters["bullet_allocs_per_frame_" + k] = double(f.bullet) / n;
        state.counters["sqlite_allocs_per_frame_" + k] = double(f.sqlite) / n;
    }
}

void BM_Level_Bench(benchmark::State& s) {
    playLevel(s, 0);
}
void BM_Level_Walking(benchmark::State& s) {
    playLevel(s, 1);
}
BENCHMARK(BM_Level_Bench)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Level_Walking)->Unit(benchmark::kMillisecond)->Iterations(3);

const char* const kLevels[] = {"bench_park", "bench_plaza", "walk_beach", "walk_street", "walk_sunset"};

// Reading, parsing and checking a level template (the first use of it in a world).
void BM_LevelTemplate_Parse(benchmark::State& state) {
    const std::string path = std::string("templates/levels/") + kLevels[state.range(0)] + ".json";
    state.SetLabel(kLevels[state.range(0)]);
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<World>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(w->loadTemplate(path));
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LevelTemplate_Parse)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// One instantiation of a parsed level, creation and activation callbacks included, as a level starts.
void BM_LevelTemplate_Instantiate(benchmark::State& state) {
    const std::string path = std::string("templates/levels/") + kLevels[state.range(0)] + ".json";
    state.SetLabel(kLevels[state.range(0)]);
    World w;
    Prefab p = w.loadTemplate(path);
    size_t objects = 0;
    long allocs = 0;
    for (auto _ : state) {
        const long a0 = test::allocations();
        GameObject& root = w.instantiate(p);
        state.PauseTiming();
        allocs = test::allocations() - a0;
        objects = w.objectCount();
        w.destroy(root);
        w.frame(kFrame);
        state.ResumeTiming();
    }
    state.counters["objects"] = double(objects);
    state.counters["allocs"] = double(allocs);  // operator new calls of the last one
}
BENCHMARK(BM_LevelTemplate_Instantiate)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Tearing a level down at its end: the destroy and the frame that frees its tree, as CLAIM or RETRY does.
void BM_LevelTemplate_Destroy(benchmark::State& state) {
    const std::string path = std::string("templates/levels/") + kLevels[state.range(0)] + ".json";
    state.SetLabel(kLevels[state.range(0)]);
    World w;
    Prefab p = w.loadTemplate(path);
    for (auto _ : state) {
        state.PauseTiming();
        GameObject& root = w.instantiate(p);
        w.frame(kFrame);
        state.ResumeTiming();
        w.destroy(root);
        w.frame(kFrame);
    }
}
// A fixed count: the untimed instantiation per iteration costs ten times the timed part.
BENCHMARK(BM_LevelTemplate_Destroy)->DenseRange(0, 4)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sf

int main(int argc, char** argv) {
    countLibraryAllocations();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
