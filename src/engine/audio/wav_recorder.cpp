// Records the mix to a 32-bit float stereo WAV file.
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "audio/mixer.h"
#include "engine/core/out_file.h"

namespace sf {

namespace {

static_assert(std::endian::native == std::endian::little, "WAV data is written as in memory");

class WavRecorder final : public AudioOutput {
public:
    WavRecorder(std::FILE* f, const std::string& path) : out_(f, "the audio recording", path), f_(f) {
        header();
    }
    ~WavRecorder() override { close(); }
    std::string close() override {
        if (out_.get()) header();
        return out_.close();
    }
    void write(const float* interleaved, int frames) override {
        out_.write(interleaved, sizeof(float) * static_cast<size_t>(frames) * 2);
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
        // Flushed first: a seek discards what the stream could not write, and its error with it.
        out_.flush();
        const long end = std::ftell(f_);
        std::fseek(f_, 0, SEEK_SET);
        out_.write(h, sizeof h);
        out_.flush();
        if (end > 0) std::fseek(f_, end, SEEK_SET);
    }
    OutFile out_;
    std::FILE* f_;
    uint32_t frames_ = 0;
    int sinceHeader_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> openWavRecorder(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write the audio recording " + path + ": " + std::strerror(errno));
    return std::make_unique<WavRecorder>(f, path);
}

}  // namespace sf
