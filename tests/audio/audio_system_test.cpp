// The game's sound player: choosing a pooled source, the sound table, its log lines, scene data.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "audio/AudioSystem.h"
#include "audio_test_support.h"

namespace sf {

// Builds a sound player with a chosen pool size (a private setting) and an optional own source.
struct AudioSystemTest : ::testing::Test {
    World w;
    std::vector<std::string> played;  // clip names, from the mixer's play hook
    Asset<AudioClip> longClip = test::constantClip("Long", 10.0f);

    // The play hook receives its state through a context pointer, so the lambda captures nothing
    // and reaches `played` through ctx. Log capture lets tests count and compare lines.
    AudioSystemTest() {
        w.log().capture(true);
        auto& m = w.service<AudioMixer>();
        m.onPlayCtx = &played;
        m.onPlay = [](void* ctx, const std::string& clip, float, float) {
            static_cast<std::vector<std::string>*>(ctx)->push_back(clip);
        };
    }
    // The object stays inactive until SrsCount and the optional own source are in place, because
    // activation builds the pool from them. Calling this again adds another player to the same
    // world; voices of earlier ones go on.
    AudioSystem& make(int32_t srsCount = 5, bool ownSource = false) {
        GameObject& go = w.createObject("Sound Player");
        go.setActive(false);
        if (ownSource) go.addComponent<AudioSource>();
        auto& s = go.addComponent<AudioSystem>();
        s.SrsCount = srsCount;
        go.setActive(true);
        return s;
    }
    // Gives -1 for a source outside the pool, which matches no expected index.
    static int indexOf(const AudioSystem& s, const Ref<AudioSource>& src) {
        for (size_t i = 0; i < s.AudioSrs.size(); ++i)
            if (s.AudioSrs[i].get() == src.get()) return int(i);
        return -1;
    }
    // Volume and pitch default to 1 here, unlike a plain audio{}, whose zeros make it inaudible.
    static audio entry(std::string name, Asset<AudioClip> clip, float volume = 1, float pitch = 1) {
        audio a;
        a.Name = std::move(name);
        a.Clip = std::move(clip);
        a.Volume = volume;
        a.Pitch = pitch;
        return a;
    }
};

TEST_F(AudioSystemTest, CreationPublishesAndBuildsThePool) {
    auto& s = make();
    // The latest player to be created is reachable through the static `init`.
    EXPECT_EQ(AudioSystem::init.get(), &s);
    ASSERT_TRUE(s.SrsHoulder);
    EXPECT_EQ(s.SrsHoulder->name, "Audio Source Holder");
    EXPECT_EQ(s.SrsHoulder->transform().parent(), &s.transform());
    ASSERT_EQ(s.AudioSrs.size(), 5u);
    for (auto& src : s.AudioSrs) EXPECT_EQ(&src->gameObject(), s.SrsHoulder.get());
    EXPECT_FALSE(s.AS) << "no source of its own";
}

TEST_F(AudioSystemTest, PicksTheLastIdleSourceElseKeepsThePreviousOne) {
    struct Case {
        const char* what;
        std::vector<int> busy;
        int expect;
    };
    // In the second row sources 0 and 3 are idle, and the later one is chosen. Its label counts
    // sources from one, while `busy` and `expect` count from zero.
    for (const Case& c : std::vector<Case>{
             {"all idle", {}, 4}, {"1 and 4 idle", {1, 2, 4}, 3}, {"only the first idle", {1, 2, 3, 4}, 0}}) {
        SCOPED_TRACE(c.what);
        auto& s = make();
        // Playing directly on a pooled source makes it busy without going through the player's own
        // choice.
        for (int i : c.busy) s.AudioSrs[size_t(i)]->playOneShot(longClip);
        s.PlaySound(longClip, 1, 1);
        EXPECT_EQ(indexOf(s, s.AS), c.expect);
        EXPECT_TRUE(s.AS->isPlaying());
    }

    // Filling the pool walks it from the end; once all are busy the last one used plays again.
    auto& s = make();
    // Voices from the three cases are still sounding, 1 + 4 + 5 = 10 of them, since the clip lasts
    // 10 seconds and no frame has run. Only the difference is checked.
    const int before = w.service<AudioMixer>().playingVoices();
    std::vector<int> used;
    // Five plays use up sources 4 down to 0. The sixth finds none idle and stays on source 0,
    // giving it volume 0.1 × 6 = 0.6 and pitch 1.5.
    for (int i = 0; i < 6; ++i) {
        s.PlaySound(longClip, 0.1f * float(i + 1), 1.0f + 0.1f * float(i));
        used.push_back(indexOf(s, s.AS));
    }
    EXPECT_EQ(used, (std::vector<int>{4, 3, 2, 1, 0, 0}));
    EXPECT_FLOAT_EQ(s.AS->volume, 0.6f);
    EXPECT_FLOAT_EQ(s.AS->pitch, 1.5f);
    // The sixth play overlaps the fifth on the same source and doesn't cut it off, so there are
    // six voices on five sources.
    EXPECT_EQ(w.service<AudioMixer>().playingVoices() - before, 6);
}

TEST_F(AudioSystemTest, WithoutPooledSourcesUsesItsOwnOrLogsEveryPlay) {
    auto& own = make(0, true);
    EXPECT_TRUE(own.AudioSrs.empty());
    own.PlaySound(longClip, 1, 1);
    // The second play finds the only source busy and must still sound.
    own.PlaySound(longClip, 1, 1);
    EXPECT_EQ(own.AS.get(), own.getComponent<AudioSource>());
    EXPECT_EQ(played.size(), 2u);

    auto& none = make(0, false);
    none.Audios = {entry("Slap", longClip)};
    // The four calls go through four overloads: name alone, index, clip, and name with volume and
    // pitch. Each one must log the missing source by itself.
    none.PlaySound("Slap");
    none.PlaySound(0, 1, 1);
    none.PlaySound(longClip, 1, 1);
    none.PlaySound("Slap", 1, 1);
    EXPECT_EQ(w.log().count("NO AUDIO SOURCE"), 4u);
    EXPECT_EQ(w.log().count("NO CLIP"), 0u) << "the source check comes first";
    // Still the two plays of `own`; the player without a source added none.
    EXPECT_EQ(played.size(), 2u);
}

TEST_F(AudioSystemTest, SoundTableLookups) {
    auto a = test::constantClip("A", 0.1f), b = test::constantClip("B", 0.1f),
         c = test::constantClip("C", 0.1f);
    // A null `clip` means nothing may play and a null `log` means nothing may be logged. The
    // function member lets each row pick its own overload.
    struct Case {
        const char* what;
        std::function<void(AudioSystem&)> play;
        const char* clip;
        const char* log;
    };
    const std::vector<Case> cases = {
        {"name, other casing, later entry wins", [](AudioSystem& s) { s.PlaySound("nAnI"); }, "B", nullptr},
        {"name with volume and pitch", [](AudioSystem& s) { s.PlaySound("NANI", 1, 1); }, "B", nullptr},
        {"index", [](AudioSystem& s) { s.PlaySound(2, 1, 1); }, "C", nullptr},
        {"index equal to the count", [](AudioSystem& s) { s.PlaySound(3, 1, 1); }, nullptr, "NO CLIP"},
        {"negative index", [](AudioSystem& s) { s.PlaySound(-1, 1, 1); }, nullptr, "NO CLIP"},
        {"unknown name alone", [](AudioSystem& s) { s.PlaySound("Nope"); }, nullptr, "NO CLIP"},
        {"unknown name with volume and pitch is silent", [](AudioSystem& s) { s.PlaySound("Nope", 1, 1); },
         nullptr, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto& s = make();
        // The first two names differ only in casing, so a name finds the later one, while an index
        // still tells them apart: 2 is "Slap".
        s.Audios = {entry("Nani", a), entry("NANI", b), entry("Slap", c)};
        // Cleared after the player is built, so what is compared below comes from the one call.
        // Whole lists are compared, so an extra play or log line fails too.
        played.clear();
        w.log().clearLines();
        k.play(s);
        EXPECT_EQ(played, k.clip ? std::vector<std::string>{k.clip} : std::vector<std::string>{});
        EXPECT_EQ(w.log().lines(), k.log ? std::vector<std::string>{k.log} : std::vector<std::string>{});
    }
}

TEST_F(AudioSystemTest, VolumeAndPitchComeFromTheEntryOrTheArguments) {
    auto& s = make();
    std::vector<float> heard;
    w.service<AudioMixer>().setOutput(std::make_unique<test::Capture>(&heard));
    // A sample value of 0.8 at entry volume 0.5 should reach the output as 0.4. The second entry
    // keeps its default volume and pitch and gets only a name and a clip.
    s.Audios = {entry("Coins", test::constantClip("Coins", 1.0f, 0.8f), 0.5f, 2.0f), audio{}};
    s.Audios[1].Name = "New";
    s.Audios[1].Clip = test::constantClip("New", 1.0f, 0.8f);

    s.PlaySound("coins");
    EXPECT_FLOAT_EQ(s.AS->volume, 0.5f);
    EXPECT_FLOAT_EQ(s.AS->pitch, 2.0f);
    w.frame(0.01f);
    EXPECT_FLOAT_EQ(heard[0], 0.4f);
    // With the frame above this makes 50 × 0.01 = 0.5 seconds, just what a one second clip lasts
    // at pitch 2.
    w.runFrames(49, 0.01f);
    EXPECT_FALSE(s.AS->isPlaying()) << "pitch 2 halves the second";

    // Explicit arguments replace the entry's 0.5 and 2 and don't multiply them.
    s.PlaySound("Coins", 0.25f, 1.0f);
    EXPECT_FLOAT_EQ(s.AS->volume, 0.25f);
    EXPECT_FLOAT_EQ(s.AS->pitch, 1.0f);

    // An entry left at its defaults (volume 0, pitch 0) is inaudible.
    auto& quiet = make();
    quiet.Audios = s.Audios;
    quiet.PlaySound("New");
    // The first player's last sound would otherwise still be in the mix and hide whether the new
    // one is silent.
    s.AS->stop();
    heard.clear();
    w.frame(0.01f);
    for (float v : heard) ASSERT_EQ(v, 0.0f);
}

TEST_F(AudioSystemTest, LoadsFromSceneDataAndPlaysByMessage) {
    test::WavDir d;
    d.text("scenes/s.json", R"({"objects": [{"id": "snd", "name": "Sound", "components": [
        {"type": "AudioSystem", "Audios": [
            {"Name": "Nani", "Clip": "sounds/Nani.wav", "Volume": 1, "Pitch": 1},
            {"Name": "Slap", "Clip": "sounds/Slap.wav", "Volume": 0.8, "Pitch": 1.1}]}]}]})");
    std::filesystem::create_directories(std::filesystem::path(d.path()) / "sounds");
    // Clip paths in the scene are relative to the content folder, so the shipped sounds are copied
    // into the temporary one.
    for (const char* n : {"Nani", "Slap"})
        std::filesystem::copy_file(std::string(SLAPFLY_CONTENT_DIR) + "/sounds/" + n + ".wav",
                                   std::filesystem::path(d.path()) / "sounds" / (std::string(n) + ".wav"));
    WorldOptions o;
    o.contentDir = d.path();
    // The content folder is a construction option, so this test needs a world of its own beside
    // the fixture's.
    World sw(o);
    std::vector<float> heard;
    sw.service<AudioMixer>().setOutput(std::make_unique<test::Capture>(&heard));
    auto roots = sw.loadScene("scenes/s.json");
    ASSERT_TRUE(AudioSystem::init);
    EXPECT_EQ(World::findType("AudioSystem")->published, &AudioSystem::init);
    ASSERT_EQ(AudioSystem::init->Audios.size(), 2u);
    EXPECT_EQ(AudioSystem::init->Audios[1].Clip->name(), "Slap");

    // The message finds the method by its name and passes one argument. The lower-case name must
    // still match "Slap" and take volume 0.8 from its entry.
    roots[0]->sendMessage("PlaySound", Arg("slap"));
    EXPECT_FLOAT_EQ(AudioSystem::init->AS->volume, 0.8f);
    EXPECT_TRUE(AudioSystem::init->AS->isPlaying());
    // Samples reach the output only when a frame is mixed, so one has to run before looking for
    // the peak.
    sw.frame(1 / 60.f);
    float peak = 0;
    for (float v : heard) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.1f) << "the slap is in the mix";
}

}  // namespace sf
