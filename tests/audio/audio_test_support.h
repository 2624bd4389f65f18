#pragma once
// Helpers shared by the audio tests: made-up clips, a capturing output and temporary folders.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "support/temp_dir.h"

namespace sf::test {

// A clip whose every sample is `value`, at 48 kHz so frames map one to one.
inline Asset<AudioClip> constantClip(std::string name, float seconds, float value = 1.0f, int channels = 1) {
    const size_t frames = static_cast<size_t>(seconds * AudioClip::kRate + 0.5f);
    return Asset<AudioClip>(AudioClip::fromSamples(std::move(name), channels, AudioClip::kRate,
                                                   std::vector<float>(frames * channels, value)));
}

// Keeps every block the mixer delivers in a frame.
struct Capture final : AudioOutput {
    std::vector<float>* out;
    explicit Capture(std::vector<float>* o) : out(o) {}
    void write(const float* b, int frames) override { out->insert(out->end(), b, b + 2 * frames); }
};

// A temporary folder with writers for the files an audio test makes.
struct WavDir : TempDir {
    std::string file(const std::string& rel, const std::vector<uint8_t>& bytes) const {
        auto p = std::filesystem::path(path()) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }
    std::string text(const std::string& rel, const std::string& s) const {
        return file(rel, std::vector<uint8_t>(s.begin(), s.end()));
    }
};

}  // namespace sf::test
