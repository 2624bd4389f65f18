#pragma once
// The main scene in-process with the built-in player, for the long-running checks.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/run_driver.h"
#include "encounter/LevelScript.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "reliability/game_process.h"

namespace rel {

class PlayedWorld {
public:
    explicit PlayedWorld(int levels) : run_(commandLine(levels), options(dir_)) {
        if (!run_.start()) throw std::runtime_error("the main scene did not start");
    }
    // `seed` writes into the (not yet created) data folder before the store opens; the log is captured.
    PlayedWorld(int levels, const std::function<void(const std::string& dataDir)>& seed)
        : run_(commandLine(levels), options(dir_)) {
        world().log().capture(true);
        seed(dir_ / "data");
        if (!run_.start()) throw std::runtime_error("the main scene did not start");
    }
    sf::World& world() { return run_.world(); }
    sf::Autoplay& player() { return *run_.player(); }
    // One frame through the game's own run driver; false once the player has finished (no frame ran).
    bool frame(float real = 1 / 60.0f) {
        const bool ran = run_.step(real);
        if (!player().error().empty()) throw std::runtime_error(player().error());
        return ran;
    }

private:
    static sf::CommandLine commandLine(int levels) {
        sf::CommandLine c;
        c.autoplay = true;
        c.levels = levels;
        return c;
    }
    static sf::WorldOptions options(const TempDir& d) {
        sf::WorldOptions o;
        o.dataDir = d / "data";
        return o;
    }
    TempDir dir_;
    sf::RunDriver run_;
};

// The first transform of the world with a non-finite part, or "" when all are finite.
inline std::string nonFiniteTransform(const sf::World& w) {
    auto bad = [](float v) { return !std::isfinite(v); };
    for (auto& o : w.objects()) {
        const sf::Transform& t = o->transform();
        const sf::Vec3 p = t.localPosition(), s = t.localScale();
        const sf::Quat q = t.localRotation();
        if (bad(p.x) || bad(p.y) || bad(p.z) || bad(s.x) || bad(s.y) || bad(s.z) || bad(q.x) || bad(q.y) ||
            bad(q.z) || bad(q.w))
            return o->path();
    }
    return {};
}

// Game time from the slap to the payout at rest, per flight, as the level script sees it.
class FlightWatch {
public:
    // Call after each frame; returns false once a flight has gone on for longer than `limit`.
    bool update(sf::World& w, float limit) {
        sf::LevelScript* l = sf::LevelScript::init.get();
        const bool slapped = l && l->Slapped;
        const bool atRest = slapped && l->CollectButton && l->CollectButton->activeSelf();
        const double now = w.time().timeExact();
        if (!flying_ && slapped && !atRest) {
            flying_ = true;
            start_ = now;
            level_ = l;
        } else if (flying_ && (level_.get() != l || atRest)) {
            flying_ = false;
            if (level_.get() == l) {
                longest_ = std::max(longest_, now - start_);
                ++flights_;
            }
        }
        return !flying_ || now - start_ <= limit;
    }
    int flights() const { return flights_; }
    double longest() const { return longest_; }
    double current(sf::World& w) const { return flying_ ? w.time().timeExact() - start_ : 0; }

private:
    bool flying_ = false;
    double start_ = 0, longest_ = 0;
    int flights_ = 0;
    sf::Ref<sf::LevelScript> level_;  // a level replaced mid-flight ends the watch without a figure
};

inline double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace rel
