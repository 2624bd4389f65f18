// The music bed as a player hears it in the main scene: one looping voice from the menu on, never
// restarted by the next level or a pause, and held down under the beats.
#include <string>

#include "e2e_fixture.h"
#include "engine/audio/mixer.h"
#include "platform/audio.h"

namespace sfe {
namespace {

using namespace sf;

TEST(MusicBed, PlaysFromTheMenuThroughLevelsAndAPauseAndDucksUnderTheBeats) {
    World w;
    w.loadScene("scenes/main.json");
    w.runFrames(3, 1 / 60.0f);
    GameObject* go = w.find("Music");
    ASSERT_NE(go, nullptr);
    AudioSource* bed = go->getComponent<AudioSource>();
    ASSERT_NE(bed, nullptr);
    EXPECT_TRUE(bed->isPlaying()) << "on from the menu";
    EXPECT_TRUE(bed->loop);
    auto& mixer = w.service<AudioMixer>();
    EXPECT_EQ(mixer.duckDepth(), 0.0f) << "the bed alone does not duck itself";

    // Every sound started from here on; the bed must not be among them.
    static int restarts;
    restarts = 0;
    mixer.onPlay = [](void*, const std::string& clip, float, float) { restarts += clip == "Music"; };

    // Level 1 (bench): the slap holds the bed fully down.
    tapIn(w, "PlayButton");
    tapIn(w, "SlapButton");
    ASSERT_TRUE(waitIn(
        w, [&] { return mixer.duckDepth() == 1.0f; }, 1))
        << "not ducked under the beats";
    ASSERT_TRUE(waitIn(w, [&] { return visibleIn(w, "CollectTap") != nullptr; })) << "never came to rest";
    tapIn(w, "CollectTap");
    tapIn(w, "ClaimButton");

    // Level 2 (walking), from its menu: a pause lets the bed go on, as it does the menu's own sounds.
    tapIn(w, "PlayButton");
    w.runFrames(30, 1 / 60.0f);
    tapIn(w, "PauseButton");
    ASSERT_EQ(w.time().timeScale(), 0.0f);
    w.runFrames(60, 1 / 60.0f);
    EXPECT_TRUE(bed->isPlaying());
    tapIn(w, "ResumeButton");
    w.runFrames(30, 1 / 60.0f);
    EXPECT_TRUE(bed->isPlaying());
    EXPECT_EQ(restarts, 0) << "a new level or a pause restarted the bed";
    mixer.onPlay = nullptr;
}

}  // namespace
}  // namespace sfe
