// The mixer and audio sources: levels and lengths in the mixed buffer, playing state, recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "audio_test_support.h"

namespace sf {
namespace {

using test::constantClip;

struct MixerTest : ::testing::Test {
    World w;
    AudioMixer& mixer = w.service<AudioMixer>();
    AudioSource& src = w.createObject("Speaker").addComponent<AudioSource>();
    std::vector<float> buf;

    // Mixes `frames` frames and returns them, interleaved.
    const std::vector<float>& mix(int frames) {
        buf.assign(size_t(frames) * 2, -9.0f);
        mixer.mix(buf.data(), frames);
        return buf;
    }
    // Frames of the last mix whose left channel is not silent.
    int soundingFrames() const {
        int n = 0;
        for (size_t i = 0; i < buf.size(); i += 2) n += buf[i] != 0.0f;
        return n;
    }
};

TEST_F(MixerTest, OneShotLevelsAddAndFollowTheSourceVolume) {
    auto one = constantClip("One", 0.01f, 1.0f);  // 480 frames
    src.volume = 0.5f;
    src.playOneShot(one);
    mix(100);
    for (int i = 0; i < 200; ++i) ASSERT_FLOAT_EQ(buf[size_t(i)], 0.5f) << i;

    // A second one-shot overlaps the first; a scale multiplies the source volume.
    src.playOneShot(one, 0.5f);
    mix(100);
    EXPECT_FLOAT_EQ(buf[0], 0.75f);
    // Volume belongs to the source: both voices follow a change.
    src.volume = 1.0f;
    mix(100);
    EXPECT_FLOAT_EQ(buf[0], 1.5f) << "the mix buffer itself is not clipped";
    src.mute = true;
    mix(100);
    EXPECT_FLOAT_EQ(buf[0], 0.0f);
    EXPECT_TRUE(src.isPlaying()) << "muted voices go on";
    src.mute = false;
    // The first voice ends 480 frames in, the second 100 frames later.
    mix(100);
    EXPECT_FLOAT_EQ(buf[2 * 79], 1.5f);
    EXPECT_FLOAT_EQ(buf[2 * 80], 0.5f);
    EXPECT_FLOAT_EQ(buf[2 * 99], 0.5f);
    mix(100);
    EXPECT_EQ(soundingFrames(), 80);
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(mixer.playingVoices(), 0);
}

TEST_F(MixerTest, PitchResamplesAndScalesTheDuration) {
    struct Case {
        float pitch;
        int sounding;
    };
    for (const Case c : {Case{1, 1000}, Case{2, 500}, Case{0.5f, 2000}, Case{1.5f, 667}, Case{-1, 1000}}) {
        SCOPED_TRACE(c.pitch);
        src.pitch = c.pitch;
        src.playOneShot(constantClip("K", 1000.0f / 48000, 0.25f));
        mix(3000);
        EXPECT_EQ(soundingFrames(), c.sounding);
        EXPECT_FLOAT_EQ(buf[0], 0.25f) << "a constant clip stays constant under interpolation";
        EXPECT_FALSE(src.isPlaying());
    }
}

TEST_F(MixerTest, InterpolatesBetweenSamplesAndKeepsStereoApart) {
    Asset<AudioClip> ramp(AudioClip::fromSamples("Ramp", 2, 48000, {0, 1, 1, -1, 0, 1}));
    src.pitch = 0.5f;
    src.playOneShot(ramp);
    mix(6);
    const float left[] = {0, 0.5f, 1, 0.5f, 0, 0}, right[] = {1, 0, -1, 0, 1, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(buf[2 * i], left[i]) << i;
        EXPECT_FLOAT_EQ(buf[2 * i + 1], right[i]) << i;
    }
}

TEST_F(MixerTest, PlayRestartsTheClipLoopsAndStopEndsEverything) {
    src.clip = constantClip("Main", 0.01f, 0.5f);  // 480 frames
    src.playOneShot(constantClip("Shot", 0.02f, 0.25f));
    src.play();
    mix(400);
    src.play();  // restarts the clip; the one-shot goes on
    mix(400);
    EXPECT_FLOAT_EQ(buf[2 * 399], 0.75f);
    src.loop = true;
    mix(2000);
    EXPECT_FLOAT_EQ(buf[2 * 1999], 0.5f) << "looping clip outlives the one-shot";
    src.stop();
    EXPECT_FALSE(src.isPlaying());
    mix(AudioMixer::kReleaseFrames + 10);
    EXPECT_LT(buf[0], 0.5f) << "a stop fades out";
    EXPECT_GT(buf[0], 0.0f);
    EXPECT_FLOAT_EQ(buf[2 * AudioMixer::kReleaseFrames], 0.0f);
    EXPECT_EQ(mixer.playingVoices(), 0);
}

TEST_F(MixerTest, SourcesGoingAwayStopTheirSound) {
    src.playOneShot(constantClip("Long", 1.0f));
    src.gameObject().setActive(false);
    EXPECT_FALSE(src.isPlaying());
    auto& other = w.createObject("Other").addComponent<AudioSource>();
    other.playOneShot(constantClip("Long", 1.0f));
    w.destroy(other.gameObject());
    w.frame(1 / 60.f);
    EXPECT_EQ(mixer.playingVoices(), 0);

    // playOnAwake plays the clip whenever the source becomes active.
    src.clip = constantClip("Loop", 0.1f);
    src.gameObject().setActive(true);
    EXPECT_TRUE(src.isPlaying());
}

TEST_F(MixerTest, StealsTheOldestVoiceWhenAllAreInUse) {
    auto& loud = w.createObject("Loud").addComponent<AudioSource>();
    loud.playOneShot(constantClip("First", 1.0f));
    for (int i = 1; i < AudioMixer::kMaxVoices; ++i) src.playOneShot(constantClip("Rest", 1.0f));
    EXPECT_TRUE(loud.isPlaying());
    src.playOneShot(constantClip("OneMore", 1.0f));
    EXPECT_FALSE(loud.isPlaying());
    EXPECT_EQ(mixer.playingVoices(), AudioMixer::kMaxVoices);
}

TEST_F(MixerTest, AMusicBedLoopsSeamlesslyAndDucksUnderTheBeats) {
    auto& bed = w.createObject("Music").addComponent<AudioSource>();
    bed.clip = constantClip("Bed", 0.01f, 0.5f);  // 480 frames, so every mix below crosses many joins
    bed.loop = true;
    bed.duck = -10;
    bed.play();
    std::vector<float> heard;  // the left channel of every mix since the beat
    auto listen = [&](int frames) {
        mix(frames);
        for (size_t i = 0; i < buf.size(); i += 2) heard.push_back(buf[i]);
    };
    mix(4800);
    for (size_t i = 0; i < buf.size(); ++i)
        ASSERT_FLOAT_EQ(buf[i], 0.5f) << "alone it neither gaps nor ducks, " << i;

    // A beat of silent samples, so the mix shows the bed alone: down by 10 dB within the attack...
    const float down = 0.5f * std::pow(10.0f, -0.5f);
    src.playOneShot(constantClip("Beat", 0.2f, 0.0f));
    listen(9600);
    const int attack = int(AudioMixer::kDuckAttack * AudioMixer::kRate);
    EXPECT_NEAR(heard[0], 0.5f, 0.001f);
    EXPECT_NEAR(heard[size_t(attack) / 2], 0.5f * std::pow(10.0f, -0.25f), 0.002f) << "a steady fall in dB";
    EXPECT_NEAR(heard[size_t(attack + AudioMixer::kBlockFrames)], down, 1e-4f);
    EXPECT_NEAR(heard.back(), down, 1e-4f);
    // ...and back up over the release once it has ended, with no step anywhere on the way.
    const int release = int(AudioMixer::kDuckRelease * AudioMixer::kRate);
    listen(release / 2);
    EXPECT_NEAR(heard.back(), 0.5f * std::pow(10.0f, -0.25f), 0.01f);
    listen(release / 2 + AudioMixer::kBlockFrames);
    EXPECT_FLOAT_EQ(heard.back(), 0.5f);
    for (size_t i = 1; i < heard.size(); ++i) ASSERT_LT(std::fabs(heard[i] - heard[i - 1]), 3e-4f) << i;

    // Inaudible sounds and other ducking sources leave it alone; a full voice pool never steals it.
    src.mute = true;
    src.playOneShot(constantClip("Muted", 0.1f));
    auto& bed2 = w.createObject("Ambience").addComponent<AudioSource>();
    bed2.duck = -6;
    bed2.playOneShot(constantClip("Wind", 0.1f, 0.0f));
    mix(4800);
    for (size_t i = 0; i < buf.size(); ++i) ASSERT_FLOAT_EQ(buf[i], 0.5f) << i;
    for (int i = 0; i < AudioMixer::kMaxVoices; ++i) src.playOneShot(constantClip("Rest", 1.0f));
    EXPECT_TRUE(bed.isPlaying());
}

TEST(AudioFrames, IsPlayingFollowsRealTimeLengthAndPitch) {
    struct Case {
        float seconds, pitch;
        int framesPlaying;
    };  // at 60 frames per second
    for (const Case c : {Case{1, 1, 60}, Case{1, 2, 30}, Case{0.5f, 0.5f, 60}, Case{0.25f, 1, 15}}) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at pitch " << c.pitch);
        World w;
        auto& s = w.createObject("S").addComponent<AudioSource>();
        s.pitch = c.pitch;
        w.time().setTimeScale(0);  // a paused game still plays its sounds
        s.playOneShot(constantClip("C", c.seconds));
        w.runFrames(c.framesPlaying - 1, 1 / 60.f);
        EXPECT_TRUE(s.isPlaying());
        w.frame(1 / 60.f);
        EXPECT_FALSE(s.isPlaying());
    }
}

TEST(AudioFrames, PitchChangesApplyToWhatIsPlaying) {
    World w;
    auto& s = w.createObject("S").addComponent<AudioSource>();
    s.playOneShot(constantClip("C", 1.0f));
    w.runFrames(30, 1 / 60.f);
    s.pitch = 2;  // the second half now takes a quarter of a second
    w.runFrames(14, 1 / 60.f);
    EXPECT_TRUE(s.isPlaying());
    w.frame(1 / 60.f);
    EXPECT_FALSE(s.isPlaying());
}

TEST(AudioFrames, EachFrameDeliversItsRealTimeAndReportsEveryPlay) {
    World w;
    auto& m = w.service<AudioMixer>();
    std::vector<float> heard;
    m.setOutput(std::make_unique<test::Capture>(&heard));
    struct Play {
        std::string clip;
        float volume, pitch;
    };
    std::vector<Play> plays;
    m.onPlayCtx = &plays;
    m.onPlay = [](void* ctx, const std::string& clip, float volume, float pitch) {
        static_cast<std::vector<Play>*>(ctx)->push_back({clip, volume, pitch});
    };
    auto& s = w.createObject("S").addComponent<AudioSource>();
    s.volume = 0.5f;
    s.pitch = 1.25f;
    s.playOneShot(constantClip("Hit", 1.0f, 1.6f), 0.5f);
    s.playOneShot(Asset<AudioClip>{});  // no clip: nothing plays, nothing reported
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, "Hit");
    EXPECT_FLOAT_EQ(plays[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(plays[0].pitch, 1.25f);
    w.frame(1 / 60.f);
    w.frame(0.02f);
    w.frame(1.0f);  // clamped to the frame clock's 1/3 s
    EXPECT_EQ(heard.size(), size_t(800 + 960 + 16000) * 2);
    EXPECT_FLOAT_EQ(heard[0], 0.4f);
    EXPECT_FLOAT_EQ(heard[2 * 800 + 1], 0.4f);
}

TEST(AudioFrames, RecordsTheMixToAFloatWav) {
    test::WavDir d;
    const std::string path = (std::filesystem::path(d.path()) / "out.wav").string();
    {
        World w;
        w.service<AudioMixer>().startRecording(path);
        auto& s = w.createObject("S").addComponent<AudioSource>();
        s.playOneShot(constantClip("Loud", 0.01f, 3.0f));  // held to the limiter's ceiling in the file
        s.playOneShot(constantClip("Soft", 1.0f, -0.25f));
        w.runFrames(90, 1 / 60.f);
    }
    std::ifstream f(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(b.size(), 58u + 72000u * 8u);
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, &b[at], 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, &b[at], 2);
        return v;
    };
    auto sample = [&](size_t i) {
        float v;
        std::memcpy(&v, &b[58 + 4 * i], 4);
        return v;
    };
    EXPECT_EQ(std::string(&b[0], 4), "RIFF");
    EXPECT_EQ(u32(4), b.size() - 8);
    EXPECT_EQ(u16(20), 3);  // IEEE float
    EXPECT_EQ(u16(22), 2);
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u32(46), 72000u);
    EXPECT_EQ(std::string(&b[50], 4), "data");
    EXPECT_EQ(u32(54), 72000u * 8);
    float loudest = 0;
    for (size_t i = 0; i < 2 * 480; ++i) loudest = std::max(loudest, std::fabs(sample(i)));
    EXPECT_FLOAT_EQ(loudest, AudioMixer::kLimiterCeiling) << "never full scale, never a clipped sample";
    // Just after the peak the quiet clip is still ducked, then it comes back to its own level.
    EXPECT_GT(sample(2 * 480), -0.25f);
    EXPECT_LT(sample(2 * 480), 0.0f);
    EXPECT_NEAR(sample(2 * 24000), -0.25f, 0.002f);
    EXPECT_FLOAT_EQ(sample(2 * 48000), 0.0f);
}

TEST(AudioFrames, RecordingToAnUnwritablePathIsAClearError) {
    World w;
    try {
        w.service<AudioMixer>().startRecording("/nonexistent-dir/x.wav");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-dir/x.wav"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace sf

namespace sf {
namespace {

// A desktop world opens the SDL device on first use; without one it plays on silently after one line.
TEST(AudioDevice, DesktopWorldsOpenTheDeviceOrGoOnSilently) {
    struct Case {
        const char* driver;
        size_t logLines;
    };
    for (const Case c : {Case{"dummy", 0}, Case{"no-such-driver", 1}}) {
        SCOPED_TRACE(c.driver);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        WorldOptions o;
        o.headless = false;
        World w(o);
        w.log().capture(true);
        auto& s = w.createObject("S").addComponent<AudioSource>();
        s.playOneShot(test::constantClip("C", 0.1f));
        w.runFrames(5, 1 / 60.f);
        EXPECT_TRUE(s.isPlaying());
        w.runFrames(1, 1 / 60.f);
        EXPECT_FALSE(s.isPlaying());
        ASSERT_EQ(w.log().lines().size(), c.logLines);
        if (c.logLines) {
            EXPECT_NE(w.log().lines()[0].find("audio: no sound device"), std::string::npos);
        }
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace sf
