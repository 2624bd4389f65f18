#pragma once
// The main scene in-process with the built-in player, for the long-running checks.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "encounter/LevelScript.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "reliability/game_process.h"

namespace rel {

class PlayedWorld {
public:
    explicit PlayedWorld(int levels) : world_(options(dir_)), player_(world_, levels) {
        world_.loadScene("scenes/main.json");
    }
    sf::World& world() { return world_; }
    sf::Autoplay& player() { return player_; }
    void frame(float real = 1 / 60.0f) {
        player_.beforeFrame();
        world_.frame(real);
    }

private:
    static sf::WorldOptions options(const TempDir& d) {
        sf::WorldOptions o;
        o.dataDir = d / "data";
        return o;
    }
    TempDir dir_;
    sf::World world_;
    sf::Autoplay player_;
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
