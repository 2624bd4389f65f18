// Every beat of a level of the main scene answers on screen and in sound in the same frame, and the
// payout's coins carry the purse label up to exactly what the purse holds.
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "encounter/LevelScript.h"
#include "engine/audio/mixer.h"
#include "flow/GameManager.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace sfe {
namespace {

using namespace sf;

class Beats : public ::testing::Test {
protected:
    std::unique_ptr<TempDir> data;
    std::unique_ptr<World> w;
    std::vector<std::string> playedThisFrame;

    // The beach boardwalk (trampolines) with a strong slap and a short best, so one flight meets
    // every beat.
    void open() {
        w.reset();
        data = std::make_unique<TempDir>();
        WorldOptions o;
        o.dataDir = data->path.string();
        w = std::make_unique<World>(o);
        w->log().capture(true);
        auto& mixer = w->service<AudioMixer>();
        mixer.onPlayCtx = this;
        mixer.onPlay = [](void* ctx, const std::string& clip, float, float) {
            static_cast<Beats*>(ctx)->playedThisFrame.push_back(clip);
        };
        w->loadScene("scenes/main.json");
        w->settings().setInt("Level", 2);
        w->settings().setInt("Slap", 7);
        w->settings().setFloat("bestS", 5);
        w->runFrames(3, 1 / 60.0f);
        ASSERT_EQ(LevelScript::init->scenario, Scenario::Walking);
        tapIn(*w, "PlayButton");  // the level waits under the main menu
    }
    GameManager& gm() { return *GameManager::inst; }
    LevelScript& level() { return *LevelScript::init; }

    // A pooled effect (named after its template, then its index) is on show.
    bool showing(const std::string& effect) {
        for (auto& o : w->objects())
            if (!o->destroyed() && o->activeInHierarchy() && o->name.rfind(effect, 0) == 0 &&
                o->name.size() > effect.size() &&
                std::isdigit(static_cast<unsigned char>(o->name[effect.size()])))
                return true;
        return false;
    }
    // Presses and releases over the middle of a shown control; the next frame takes the tap.
    void press(const char* name) {
        GameObject* go = visibleIn(*w, name);
        ASSERT_NE(go, nullptr) << name << " is not there to tap";
        Vec2 lo, size;
        RectTransform::of(*go)->screenRect(lo, size);
        w->input().press({lo.x + size.x / 2, lo.y + size.y / 2});
        w->input().release();
    }
    bool coinsFlying() {
        for (auto& c : gm().UI.PurseCoins)
            if (c->gameObject().activeInHierarchy()) return true;
        return false;
    }
};

TEST_F(Beats, EveryBeatIsSeenInTheFrameItIsHeard) {
    open();
    const float baseFov = gm().camControl.MainCam->fieldOfView;
    // What must be on screen in the frame a beat's sound is played.
    const std::map<std::string, std::function<bool()>> answer = {
        {"SlowMo",
         [&] {
             return gm().UI.SlowMotion->activeInHierarchy() && gm().camControl.MainCam->fieldOfView < baseFov;
         }},
        {"Slap", [&] { return showing("Hit") && gm().UI.Comment->gameObject().activeInHierarchy(); }},
        {"Whoosh", [&] { return showing("Launch") && level().CheaterGuyRagDoll->activeInHierarchy(); }},
        {"Boing", [&] { return showing("Boing"); }},
        {"Land", [&] { return showing("Dust"); }},
        {"NewBest", [&] { return gm().UI.NewBest->activeInHierarchy() && showing("Best"); }},
        // At rest the payout and its coin burst; at COLLECT the coins on their way to the purse.
        {"Coins",
         [&] { return (level().CollectButton->activeInHierarchy() && showing("Money")) || coinsFlying(); }},
    };
    std::map<std::string, int> heard;
    auto frame = [&] {
        playedThisFrame.clear();
        w->frame(1 / 60.0f);
        for (const std::string& s : playedThisFrame) {
            auto a = answer.find(s);
            if (a == answer.end()) continue;
            ++heard[s];
            EXPECT_TRUE(a->second()) << s << " was heard at frame " << w->time().frameCount()
                                     << " with nothing to see";
        }
    };
    auto until = [&](auto done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) frame();
        return done();
    };

    ASSERT_TRUE(until([&] { return visibleIn(*w, "SlapButton") && level().Power >= 0.95f; }, 20));
    EXPECT_FALSE(visibleIn(*w, "SlowMotion")) << "the tint must never take the SLAP! button's taps";
    press("SlapButton");
    frame();
    EXPECT_TRUE(showing("Hit"));
    EXPECT_FALSE(gm().UI.SlowMotion->activeInHierarchy());
    ASSERT_TRUE(until([&] { return visibleIn(*w, "CollectTap") != nullptr; }, 90)) << "never came to rest";
    ASSERT_GT(level().CurrentDist, 40) << "the flight must reach the first trampoline";
    press("CollectTap");
    frame();

    for (const char* beat : {"SlowMo", "Slap", "Whoosh", "Boing", "Land", "NewBest"})
        EXPECT_GE(heard[beat], 1) << beat << " was never heard";
    EXPECT_EQ(heard["Coins"], 2) << "once for the payout at rest, once for the coins to the purse";
    EXPECT_EQ(gm().camControl.MainCam->fieldOfView, baseFov) << "the slow motion's view stays narrow";
}

// COLLECT: the purse label starts from the old purse, only rises, and ends on the new one, while a
// purchase during the count still leaves it on the true purse.
TEST_F(Beats, PayoutCoinsCountThePurseUpToExactlyWhatItHolds) {
    for (bool spendMeanwhile : {false, true}) {
        SCOPED_TRACE(spendMeanwhile ? "a purchase during the count" : "a plain count");
        open();
        ASSERT_TRUE(waitIn(
            *w, [&] { return visibleIn(*w, "SlapButton") && level().Power >= 0.95f; }, 20));
        tapIn(*w, "SlapButton");
        ASSERT_TRUE(waitIn(
            *w, [&] { return visibleIn(*w, "CollectTap") != nullptr; }, 90));
        const int before = gm().Money;
        const int payout = level().CollectedMoney;
        ASSERT_GT(payout, 0);
        ASSERT_EQ(gm().UI.Money->text(), std::to_string(before));
        tapIn(*w, "CollectTap");
        const int bonus = gm().LevelMoney;
        EXPECT_EQ(gm().Money, before + payout + bonus);
        EXPECT_EQ(w->settings().getInt("Money"), before + payout + bonus)
            << "saved at once, not at the count's end";
        EXPECT_TRUE(coinsFlying());

        std::vector<int> shown{std::stoi(gm().UI.Money->text())};
        for (int i = 0; i < 120 && (coinsFlying() || shown.size() < 2); ++i) {
            if (spendMeanwhile && i == 20) gm().AddMoney(-25);
            w->frame(1 / 60.0f);
            shown.push_back(std::stoi(gm().UI.Money->text()));
        }
        EXPECT_FALSE(coinsFlying()) << "the coins never landed";
        EXPECT_EQ(shown.front(), before) << "the count starts from the purse before the payout";
        if (!spendMeanwhile) EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "the count went down";
        EXPECT_GT(
            std::count_if(shown.begin(), shown.end(), [&](int v) { return v > before && v < gm().Money; }), 3)
            << "no count-up, a jump";
        EXPECT_EQ(shown.back(), gm().Money);
        EXPECT_EQ(gm().Money, before + payout + bonus - (spendMeanwhile ? 25 : 0));
    }
}

}  // namespace
}  // namespace sfe
