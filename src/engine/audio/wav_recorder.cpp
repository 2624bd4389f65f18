// Records the mix to a 32-bit float stereo WAV file.
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "audio/mixer.h"

namespace sf {

namespace {

static_assert(std::endian::native == std::endian::little, "WAV data is written as in memory");

class WavRecorder final : public AudioOutput {
public:
    WavRecorder(std::FILE* f) : f_(f) { header(); }
    ~WavRecorder() override {
        header();
        std::fclose(f_);
    }
    void write(const float* interleaved, int frames) override {
        std::fwrite(interleaved, sizeof(float), static_cast<size_t>(frames) * 2, f_);
        frames_ += static_cast<uint32_t>(frames);
        // Sizes are brought up to date every second, so a run that dies still leaves a playable file.
        if ((sinceHeader_ += frames) >= AudioClip::kRate) header();
    }

private:
    void header() {
        sinceHeader_ = 0;
        const uint32_t data = frames_ * 8;
        unsigned char h[58];
        auto put32 = [&](int at, uint32_t v) { std::memcpy(h + at, &v, 4); };
        auto put16 = [&](int at, uint16_t v) { std::memcpy(h + at, &v, 2); };
        std::memcpy(h, "RIFF", 4);
        put32(4, 50 + data);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(16, 18);
        put16(20, 3);  // IEEE float
        put16(22, 2);
        put32(24, AudioClip::kRate);
        put32(28, AudioClip::kRate * 8);
        put16(32, 8);
        put16(34, 32);
        put16(36, 0);
        std::memcpy(h + 38, "fact", 4);
        put32(42, 4);
        put32(46, frames_);
        std::memcpy(h + 50, "data", 4);
        put32(54, data);
        const long end = std::ftell(f_);
        std::fseek(f_, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, f_);
        if (end > 0) std::fseek(f_, end, SEEK_SET);
        std::fflush(f_);
    }
    std::FILE* f_;
    uint32_t frames_ = 0;
    int sinceHeader_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> openWavRecorder(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write the audio recording " + path + ": " + std::strerror(errno));
    return std::make_unique<WavRecorder>(f);
}

}  // namespace sf
