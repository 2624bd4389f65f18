// Soak: the built-in player plays many levels in one world. Memory stays flat after the first 100
// levels, the live object count does not grow, no transform goes non-finite, and every flight is
// at rest within 30 s of game time. 150 levels by default (about 30 s); SLAPFLY_SOAK_LEVELS=2000
// for the full soak (scripts/bench runs it), SLAPFLY_SOAK_REPORT=FILE writes the figures as JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "reliability/played_world.h"

namespace rel {
namespace {

constexpr int kWarmLevels = 100;
constexpr float kFlightLimit = 30;

int soakLevels() {
    const char* e = std::getenv("SLAPFLY_SOAK_LEVELS");
    return e && std::atoi(e) > kWarmLevels ? std::atoi(e) : 150;
}

TEST(Soak, ManyLevelsKeepMemoryObjectsAndTransformsSaneAndEveryFlightComesToRest) {
    const int levels = soakLevels();
    const auto t0 = std::chrono::steady_clock::now();
    PlayedWorld p(levels);
    sf::World& w = p.world();
    FlightWatch flights;
    double rssWarm = 0;
    size_t objectsWarm = 0, objectsLater = 0;
    size_t seen = 0;
    int64_t frames = 0;
    // No level takes a minute of frames; a stuck one fails here instead of hanging the run.
    const int64_t maxFrames = int64_t(levels) * 60 * 60;
    while (!p.player().finished()) {
        p.frame();
        ++frames;
        ASSERT_LT(frames, maxFrames) << "stuck after " << p.player().levels().size() << " levels";
        const std::string bad = nonFiniteTransform(w);
        ASSERT_EQ(bad, "") << "non-finite transform at frame " << frames;
        ASSERT_TRUE(flights.update(w, kFlightLimit))
            << "a flight has not come to rest after " << flights.current(w) << " s, level "
            << p.player().levels().size();
        if (p.player().levels().size() == seen) continue;
        seen = p.player().levels().size();
        // Sampled at the same moment of every level: right after its payout was collected.
        if (seen <= size_t(kWarmLevels))
            objectsWarm = std::max(objectsWarm, w.objectCount());
        else
            objectsLater = std::max(objectsLater, w.objectCount());
        if (seen == size_t(kWarmLevels)) rssWarm = residentMb();
    }
    const double rssEnd = residentMb();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf(
        "soak: %d levels, %lld frames, %.1f s of game time in %.1f s; resident %.1f MB after %d levels, %.1f "
        "MB "
        "at the end; objects %zu then %zu; %d flights, longest %.2f s\n",
        levels, static_cast<long long>(frames), w.time().timeExact(), wall, rssWarm, kWarmLevels, rssEnd,
        objectsWarm, objectsLater, flights.flights(), flights.longest());
    EXPECT_LT(rssEnd, rssWarm * 1.05);
    EXPECT_LE(objectsLater, objectsWarm);
    EXPECT_GE(flights.flights(), levels);
    EXPECT_LE(flights.longest(), kFlightLimit);
    if (const char* f = std::getenv("SLAPFLY_SOAK_REPORT")) {
        std::ofstream(f) << "{\"levels\": " << levels << ", \"frames\": " << frames
                         << ", \"game_seconds\": " << w.time().timeExact() << ", \"wall_seconds\": " << wall
                         << ", \"rss_mb_after_100_levels\": " << rssWarm << ", \"rss_mb_at_end\": " << rssEnd
                         << ", \"objects_first_100_max\": " << objectsWarm
                         << ", \"objects_later_max\": " << objectsLater
                         << ", \"flights\": " << flights.flights()
                         << ", \"longest_flight_s\": " << flights.longest() << "}\n";
    }
}

}  // namespace
}  // namespace rel
