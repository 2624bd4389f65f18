// Audio clips: WAV decoding, resampling to 48 kHz, bad files, and loading through scene data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio_test_support.h"

namespace sf {
namespace {

using test::WavDir;

// Describes a WAV file for wav() to build. The defaults give a well-formed 48 kHz mono 16-bit
// header, so a test changes just the fields it is about.
struct WavShape {
    uint16_t tag = 1, channels = 1, bits = 16;
    uint32_t rate = 48000;
    // Interleaved when there are two channels, and written as 16-bit values whatever `bits`
    // declares.
    std::vector<int16_t> samples;
    int blockAlign = -1;    // -1: channels × 2
    int dataSizeDelta = 0;  // declared data size minus the real one
    bool fmt = true, data = true, extensible = false;
};

// WAV numbers are little-endian, so the low byte goes first; put32 likewise writes the low half
// first.
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(v & 0xff), b.push_back(v >> 8);
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xffff), put16(b, v >> 16);
}
void tag4(std::vector<uint8_t>& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}

std::vector<uint8_t> wav(const WavShape& s) {
    std::vector<uint8_t> b;
    tag4(b, "RIFF");
    // The RIFF size isn't known yet; it is filled in once the whole file is built.
    put32(b, 0);
    tag4(b, "WAVE");
    tag4(b, "LIST");  // a chunk the decoder must skip
    // Chunks are padded to an even length, so a declared size of 3 is followed by 4 bytes. A
    // decoder that ignores the padding would read the next tag one byte early.
    put32(b, 3);
    b.insert(b.end(), {'a', 'b', 'c', 0});
    if (s.fmt) {
        tag4(b, "fmt ");
        // The extensible form is 40 bytes: the basic 16, a 2-byte extension size and the 22 bytes
        // it announces.
        put32(b, s.extensible ? 40 : 16);
        // 0xFFFE says the real format tag is in the sub-format further down.
        put16(b, s.extensible ? 0xFFFE : s.tag);
        put16(b, s.channels);
        put32(b, s.rate);
        const uint16_t align = s.blockAlign >= 0 ? uint16_t(s.blockAlign) : uint16_t(s.channels * s.bits / 8);
        put32(b, s.rate * align);
        put16(b, align);
        put16(b, s.bits);
        if (s.extensible) {
            // The 22 bytes are valid bits (2), channel mask (4) and the sub-format GUID (16).
            put16(b, 22);
            put16(b, s.bits);
            put32(b, 0);
            put16(b, s.tag);  // sub-format GUID: tag, then the fixed tail
            b.insert(b.end(), {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71});
        }
    }
    if (s.data) {
        tag4(b, "data");
        put32(b, uint32_t(int(s.samples.size() * 2) + s.dataSizeDelta));
        for (int16_t v : s.samples) put16(b, uint16_t(v));
    }
    // The size excludes the "RIFF" tag and the size field itself, 8 bytes together.
    const uint32_t riff = uint32_t(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);
    return b;
}

TEST(AudioClip, DecodesMonoAndStereoPcm) {
    WavDir d;
    WavShape mono;
    // Samples are divided by 32768, so 16384 gives 0.5 and -32768 gives exactly -1. 32767 falls
    // just short of 1, hence the tolerance below.
    mono.samples = {16384, -32768, 0, 32767};
    auto m = AudioClip::loadWav(d.file("sounds/Beep.wav", wav(mono)));
    EXPECT_EQ(m->name(), "Beep");
    EXPECT_EQ(m->channels(), 1);
    ASSERT_EQ(m->frames(), 4);
    EXPECT_FLOAT_EQ(m->samples()[0], 0.5f);
    EXPECT_FLOAT_EQ(m->samples()[1], -1.0f);
    EXPECT_NEAR(m->samples()[3], 1.0f, 1e-4);

    WavShape stereo;
    stereo.channels = 2;
    stereo.extensible = true;
    // Opposite signs on the two sides would reveal swapped or merged channels. Four samples make
    // two frames.
    stereo.samples = {8192, -8192, 8192, -8192};
    auto s = AudioClip::loadWav(d.file("sounds/Wide.wav", wav(stereo)));
    EXPECT_EQ(s->channels(), 2);
    ASSERT_EQ(s->frames(), 2);
    EXPECT_FLOAT_EQ(s->samples()[0], 0.25f);
    EXPECT_FLOAT_EQ(s->samples()[1], -0.25f);
}

TEST(AudioClip, ResamplesToTheMixerRateKeepingLengthAndLevel) {
    struct Case {
        uint32_t rate;
        size_t frames;
        int64_t expect;
    };
    // Expected frames are the duration at 48 kHz: 4410 frames at 44100 Hz last 0.1 s and become
    // 4800, and a single frame at 8000 Hz becomes 6.
    for (const Case c :
         {Case{22050, 22050, 48000}, Case{44100, 4410, 4800}, Case{96000, 9600, 4800}, Case{8000, 1, 6}}) {
        WavDir d;
        WavShape s;
        s.rate = c.rate;
        s.samples.assign(c.frames, 8192);
        auto clip = AudioClip::loadWav(d.file("a.wav", wav(s)));
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(clip->frames(), c.expect);
        EXPECT_EQ(clip->sourceRate(), int(c.rate));
        EXPECT_NEAR(clip->length(), double(c.frames) / c.rate, 1.0 / 48000);
        // Every sample is checked, ends included. A filter that took the missing neighbours at the
        // ends as silence would sag there.
        for (int64_t i = 0; i < clip->frames(); ++i) ASSERT_FLOAT_EQ(clip->samples()[i], 0.25f) << i;
    }
}

// Amplitude of the `hz` component of a 48 kHz mono clip (Goertzel over the whole clip).
double level(const AudioClip& c, double hz) {
    // Correlates the clip with a cosine and a sine of the wanted frequency. The result is exact
    // only for whole periods, which holds in the test below: its clips last 0.1 s and its
    // frequencies are multiples of 10 Hz.
    const double w = 2 * std::acos(-1.0) * hz / AudioClip::kRate;
    double re = 0, im = 0;
    for (int64_t i = 0; i < c.frames(); ++i) {
        re += c.samples()[i] * std::cos(w * double(i));
        im -= c.samples()[i] * std::sin(w * double(i));
    }
    // Summing a sine of amplitude A over N frames gives A × N / 2, so 2 / N turns the sum back
    // into A.
    return 2 * std::sqrt(re * re + im * im) / double(c.frames());
}

TEST(AudioClip, ResamplingKeepsTheBandAndLeavesNoImagesOrSeams) {
    // Whole periods of a sine at 22050 Hz, as a looping bed would have: the tone passes, its image
    // mirrored about the source rate does not, and the ends join the way the tone goes on.
    for (const double hz : {440.0, 2200.0, 6610.0}) {
        SCOPED_TRACE(hz);
        // 2205 samples are 0.1 s, which holds 44, 220 or 661 whole periods of the three tones.
        std::vector<float> s(22050 / 10);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = float(0.5 * std::sin(2 * std::acos(-1.0) * hz * double(i) / 22050));
        auto c = AudioClip::fromSamples("Tone", 1, 22050, s);
        ASSERT_EQ(c->frames(), 4800);
        EXPECT_NEAR(level(*c, hz), 0.5, 0.5 * 0.02);
        // A ratio of 0.003 is about -50.5 dB relative to the tone.
        EXPECT_LT(level(*c, 22050 - hz), 0.5 * 0.003) << "image above -50 dB";
        double worst = 0;
        // The level checks above average over the clip, so this one compares sample by sample with
        // the ideal sine and catches a local error or a phase shift.
        for (int64_t i = 0; i < c->frames(); ++i)
            worst = std::max(worst, std::fabs(c->samples()[i] -
                                              0.5 * std::sin(2 * std::acos(-1.0) * hz * double(i) / 48000)));
        EXPECT_LT(worst, 0.5 * 0.03) << "worst error, ends included";
    }
}

TEST(AudioClip, BadFilesNameTheFileAndTheFault) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    WavShape ok;
    ok.samples.assign(100, 1);
    // Changes a copy of the good shape, so no case inherits a fault from another.
    auto with = [&](auto change) {
        WavShape s = ok;
        change(s);
        return wav(s);
    };
    std::vector<uint8_t> cut = wav(ok);
    // The data chunk comes last and holds 100 × 2 = 200 bytes, so cutting 51 leaves the 149 named
    // in the message.
    cut.resize(cut.size() - 51);
    std::vector<Case> cases = {
        {"empty", {}, "not a WAV file"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, "not a WAV file"},
        {"truncated", cut, "truncated: chunk \"data\" declares 200 bytes but only 149 remain"},
        {"half frame", with([](WavShape& s) {
             // 101 samples take 202 bytes, which don't divide into 4-byte stereo frames.
             s.channels = 2;
             s.samples.resize(101);
         }),
         "not a whole number of 4-byte frames"},
        {"float", with([](WavShape& s) {
             s.tag = 3;
             s.bits = 32;
         }),
         "unsupported format: 32-bit float (16-bit PCM only)"},
        {"adpcm in extensible", with([](WavShape& s) {
             // The tag ends up in the sub-format, so the decoder has to look past 0xFFFE to name
             // the format.
             s.tag = 2;
             s.extensible = true;
         }),
         "unsupported format: ADPCM"},
        {"8-bit", with([](WavShape& s) { s.bits = 8; }), "unsupported format: 8-bit PCM"},
        {"24-bit", with([](WavShape& s) { s.bits = 24; }), "unsupported format: 24-bit PCM"},
        {"surround", with([](WavShape& s) {
             // 96 samples are 16 whole frames of six channels, so only the channel count is at
             // fault.
             s.channels = 6;
             s.samples.resize(96);
         }),
         "6 channels (mono or stereo only)"},
        {"rate 0", with([](WavShape& s) { s.rate = 0; }), "bad sample rate 0"},
        {"block align", with([](WavShape& s) { s.blockAlign = 3; }), "bad block align 3"},
        {"no fmt", with([](WavShape& s) { s.fmt = false; }), "no \"fmt \" chunk"},
        {"no data", with([](WavShape& s) { s.data = false; }), "no \"data\" chunk"},
    };
    WavDir d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = d.file("sounds/Bad.wav", c.bytes);
        try {
            // The second argument is the name shown in errors, so messages give the content path
            // and not the temporary one.
            AudioClip::loadWav(path, "content/sounds/Bad.wav");
            ADD_FAILURE() << "loaded";
        } catch (const LoadError& e) {
            const std::string m = e.what();
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            EXPECT_EQ(m.rfind("content/sounds/Bad.wav: ", 0), 0u) << m;
            EXPECT_NE(m.find(c.message), std::string::npos) << m;
        }
    }
    // A file that can't be opened raises the same error type as one that can't be decoded.
    EXPECT_THROW(AudioClip::loadWav((std::filesystem::path(d.path()) / "missing.wav").string()), LoadError);
}

TEST(AudioClip, TheGamesSoundsLoad) {
    for (const char* n : {"Nani", "RedEyes", "Slap", "Click", "Whoosh", "Coins", "Land", "Win", "Lose",
                          "Boing", "NewBest", "SlowMo"}) {
        SCOPED_TRACE(n);
        auto c = AudioClip::loadWav(std::string(SLAPFLY_CONTENT_DIR) + "/sounds/" + n + ".wav");
        EXPECT_EQ(c->name(), n);
        EXPECT_EQ(c->channels(), 1);
        EXPECT_GT(c->length(), 0.02f);
        EXPECT_LT(c->length(), 1.5f);
        EXPECT_EQ(c->sourceRate(), AudioClip::kRate)
            << "shipped at the mixer's rate: no resampling at start-up";
    }
    auto music = AudioClip::loadWav(std::string(SLAPFLY_CONTENT_DIR) + "/sounds/Music.wav");
    EXPECT_EQ(music->sourceRate(), AudioClip::kRate);
    // Twelve seconds, or 576000 frames; a single frame more or less would shift the loop.
    EXPECT_EQ(music->frames(), 12 * AudioClip::kRate) << "whole bars, so the loop keeps time";
}

// A component with a clip field, as game components declare them.
struct ClipHolder final : Component {
    Asset<AudioClip> Clip;
    // Ties the JSON key "Clip" to the member, so scene data can fill it.
    static void describe(TypeInfo<ClipHolder>& t) { t.field("Clip", &ClipHolder::Clip); }
};
// Registers the type under its name, which the "type" entries in the scenes below refer to.
SF_COMPONENT(ClipHolder);

TEST(AudioClip, AssetFieldsLoadFromContentPathsOnceAndReportBadFiles) {
    WavDir d;
    WavShape s;
    s.rate = 24000;
    // 240 frames at 24000 Hz last 0.01 s and become 480 at the mixer's rate.
    s.samples.assign(240, 100);
    d.file("sounds/Ok.wav", wav(s));
    d.file("sounds/Broken.wav", {'R', 'I', 'F', 'F'});
    // The two objects spell the same file differently, so sharing one clip requires the path to be
    // normalised before it is looked up.
    d.text("scenes/ok.json", R"({"objects": [
        {"id": "a", "name": "A", "components": [{"type": "ClipHolder", "Clip": "sounds/Ok.wav"}]},
        {"id": "b", "name": "B", "components": [{"type": "ClipHolder", "Clip": "sounds/../sounds/Ok.wav"}]}]})");
    d.text("scenes/bad.json", R"({"objects": [
        {"id": "a", "name": "A", "components": [{"type": "ClipHolder", "Clip": "sounds/Broken.wav"}]}]})");
    WorldOptions o;
    o.contentDir = d.path();
    World w(o);
    auto roots = w.loadScene("scenes/ok.json");
    auto* a = roots[0]->getComponent<ClipHolder>();
    auto* b = roots[1]->getComponent<ClipHolder>();
    ASSERT_TRUE(a->Clip);
    EXPECT_EQ(a->Clip->name(), "Ok");
    EXPECT_EQ(a->Clip->frames(), 480);
    EXPECT_EQ(a->Clip.get(), b->Clip.get()) << "one decode per file";
    try {
        w.loadScene("scenes/bad.json");
        ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
        // The message has to lead from the scene to the field to the sound file, so that a broken
        // asset can be traced to where it is used.
        const std::string m = e.what();
        EXPECT_NE(m.find("content/scenes/bad.json"), std::string::npos) << m;
        EXPECT_NE(m.find("Clip"), std::string::npos) << m;
        EXPECT_NE(m.find("content/sounds/Broken.wav: not a WAV file"), std::string::npos) << m;
    }
}

}  // namespace
}  // namespace sf
