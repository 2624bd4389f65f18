// Audio: cost of mixing one 60 Hz frame (800 stereo frames at 48 kHz; the time column is per frame)
// by voice count, against a baseline that only sums pre-resampled mono samples; heap allocations per
// PlaySound and per mixed frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "audio/AudioSystem.h"
#include "engine/audio/mixer.h"
#include "support/alloc_counter.h"

namespace sf {
namespace {

constexpr int kFrameFrames = AudioClip::kRate / 60;

struct NullOutput final : AudioOutput {
    void write(const float* b, int) override { benchmark::DoNotOptimize(b); }
};

Asset<AudioClip> noise(int channels, float seconds) {
    std::vector<float> s(size_t(seconds * AudioClip::kRate) * size_t(channels));
    uint32_t x = 12345;
    for (float& v : s) v = float(int32_t(x = x * 1664525u + 1013904223u)) / 2147483648.0f;
    return Asset<AudioClip>(AudioClip::fromSamples("Noise", channels, AudioClip::kRate, s));
}

// args: voices, channels, pitch × 100.
void BM_MixFrame(benchmark::State& state) {
    const int voices = int(state.range(0)), channels = int(state.range(1));
    World w;
    auto& m = w.service<AudioMixer>();
    auto& src = w.createObject("S").addComponent<AudioSource>();
    src.pitch = float(state.range(2)) / 100.0f;
    src.loop = true;
    src.clip = noise(channels, 2.0f);
    for (int i = 0; i < voices; ++i) src.playOneShot(src.clip, 0.1f);
    std::vector<float> out(kFrameFrames * 2);
    int64_t n = 0;
    for (auto _ : state) {
        m.mix(out.data(), kFrameFrames);
        benchmark::DoNotOptimize(out.data());
        // One-shots that end are started again so the voice count holds.
        if (++n % 64 == 0)
            while (m.playingVoices() < voices) src.playOneShot(src.clip, 0.1f);
    }
}
BENCHMARK(BM_MixFrame)
    ->ArgNames({"voices", "ch", "pitch%"})
    ->Args({1, 1, 100})
    ->Args({8, 1, 100})
    ->Args({8, 1, 137})
    ->Args({8, 2, 137})
    ->Args({32, 1, 137})
    ->Args({64, 1, 137});

// The floor: summing N mono voices already at the output rate, no interpolation, no bookkeeping.
void BM_MixFrameBaseline(benchmark::State& state) {
    const int voices = int(state.range(0));
    auto clip = noise(1, 2.0f);
    std::vector<float> out(kFrameFrames * 2);
    int64_t pos = 0;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < voices; ++v) {
            const float* d = clip->samples() + (pos + v * 997) % (clip->frames() - kFrameFrames);
            for (int i = 0; i < kFrameFrames; ++i) {
                out[2 * i] += d[i] * 0.1f;
                out[2 * i + 1] += d[i] * 0.1f;
            }
        }
        pos = (pos + kFrameFrames) % clip->frames();
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixFrameBaseline)->ArgName("voices")->Arg(1)->Arg(8)->Arg(32)->Arg(64);

// The game's path: a sound by name through the sound player's pool, with the frame's mix in between.
void BM_PlaySoundAllocations(benchmark::State& state) {
    World w;
    auto& m = w.service<AudioMixer>();
    m.setOutput(std::make_unique<NullOutput>());
    GameObject& go = w.createObject("Sound");
    auto& s = go.addComponent<AudioSystem>();
    const char* names[] = {"Nani", "RedEyes", "Slap", "Click", "Whoosh", "Coins", "Land", "Win", "Lose"};
    for (const char* n : names) {
        audio a;
        a.Name = n;
        a.Clip = Asset<AudioClip>(m.loadClip(std::string("sounds/") + n + ".wav"));
        a.Volume = 1;
        a.Pitch = 1;
        s.Audios.push_back(a);
    }
    w.frame(1 / 60.f);  // warm-up: first frame, first plays
    for (int i = 0; i < 200; ++i) {
        s.PlaySound(names[i % 9]);
        m.frameEnd();
    }
    long playAllocs = 0, frameAllocs = 0;
    int64_t plays = 0, frames = 0;
    for (auto _ : state) {
        long a0 = sf::test::allocations();
        s.PlaySound(names[plays % 9]);
        s.PlaySound(std::string("slap"));
        s.PlaySound(2, 0.5f, 1.2f);
        long a1 = sf::test::allocations();
        m.frameEnd();  // one frame's real time, mixed and delivered
        long a2 = sf::test::allocations();
        playAllocs += a1 - a0;
        frameAllocs += a2 - a1;
        plays += 3;
        ++frames;
    }
    state.counters["allocs_per_play"] = double(playAllocs) / double(plays);
    state.counters["allocs_per_frame"] = double(frameAllocs) / double(frames);
    state.counters["voices"] = m.playingVoices();
}
BENCHMARK(BM_PlaySoundAllocations);

// A whole headless world frame with the sound player busy and the mix recorded.
void BM_WorldFrameWithSound(benchmark::State& state) {
    char path[] = "/tmp/audio_bench-XXXXXX";
    const int fd = mkstemp(path);
    World w;
    auto& m = w.service<AudioMixer>();
    m.startRecording(path);
    auto& s = w.createObject("Sound").addComponent<AudioSystem>();
    s.Audios.resize(1);
    s.Audios[0].Name = "Whoosh";
    s.Audios[0].Clip = Asset<AudioClip>(m.loadClip("sounds/Whoosh.wav"));
    s.Audios[0].Volume = 0.5f;
    s.Audios[0].Pitch = 1;
    for (int i = 0; i < 120; ++i) {
        if (i % 10 == 0) s.PlaySound("Whoosh");
        w.frame(1 / 60.f);
    }
    long allocs = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        if (frames % 10 == 0) s.PlaySound("Whoosh");
        long a0 = sf::test::allocations();
        w.frame(1 / 60.f);
        allocs += sf::test::allocations() - a0;
        ++frames;
    }
    m.stopRecording();
    if (fd >= 0) close(fd);
    std::remove(path);
    state.counters["allocs_per_frame"] = double(allocs) / double(frames);
}
BENCHMARK(BM_WorldFrameWithSound);

}  // namespace
}  // namespace sf

BENCHMARK_MAIN();
