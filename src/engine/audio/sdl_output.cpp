// The SDL audio device, fed from the main thread through a single-producer single-consumer ring.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "audio/mixer.h"

namespace sf {

namespace {

class SdlOutput final : public AudioOutput {
public:
    // 8192 frames (170 ms, a power of two so the wrapping counters stay exact) of room; more than kMaxQueued
    // waiting is dropped to keep latency bounded.
    static constexpr uint32_t kCapacity = 8192;
    static constexpr uint32_t kMaxQueued = 4096;

    SdlOutput() : ring_(kCapacity * 2) {}
    ~SdlOutput() override {
        if (dev_) SDL_CloseAudioDevice(dev_);
        if (dev_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(std::string& err) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            err = SDL_GetError();
            return false;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = AudioClip::kRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 512;
        want.callback = &SdlOutput::pull;
        want.userdata = this;
        // No change flags: SDL converts to whatever the device really takes.
        dev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!dev_) {
            err = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        SDL_PauseAudioDevice(dev_, 0);
        return true;
    }

    void write(const float* in, int frames) override {
        const uint32_t w = write_.load(std::memory_order_relaxed);
        const uint32_t r = read_.load(std::memory_order_acquire);
        const uint32_t queued = w - r;
        if (queued >= kMaxQueued) return;  // the device fell behind: drop rather than grow the delay
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(frames), kCapacity - queued);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t at = ((w + i) % kCapacity) * 2;
            ring_[at] = in[2 * i];
            ring_[at + 1] = in[2 * i + 1];
        }
        write_.store(w + n, std::memory_order_release);
    }

private:
    static void SDLCALL pull(void* self, Uint8* stream, int bytes) {
        auto& o = *static_cast<SdlOutput*>(self);
        auto* out = reinterpret_cast<float*>(stream);
        const uint32_t want = static_cast<uint32_t>(bytes) / (2 * sizeof(float));
        const uint32_t r = o.read_.load(std::memory_order_relaxed);
        const uint32_t w = o.write_.load(std::memory_order_acquire);
        const uint32_t n = std::min(want, w - r);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t at = ((r + i) % kCapacity) * 2;
            out[2 * i] = o.ring_[at];
            out[2 * i + 1] = o.ring_[at + 1];
        }
        // An underrun plays silence.
        std::memset(out + 2 * n, 0, (want - n) * 2 * sizeof(float));
        o.read_.store(r + n, std::memory_order_release);
    }

    std::vector<float> ring_;
    std::atomic<uint32_t> write_{0}, read_{0};
    SDL_AudioDeviceID dev_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> openAudioDevice(Log& log) {
    auto out = std::make_unique<SdlOutput>();
    std::string err;
    if (out->open(err)) return out;
    log.alert("audio: no sound device (" + err + "); the game goes on without sound");
    return nullptr;
}

}  // namespace sf
