// Audio clips: 16-bit PCM WAV decoding and the one-time resampling to the mixer's rate.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/audio.h"

namespace sf {

namespace {

uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string formatName(uint16_t tag) {
    switch (tag) {
        case 2:
            return "ADPCM";
        case 3:
            return "32-bit float";
        case 6:
            return "A-law";
        case 7:
            return "mu-law";
        case 0x55:
            return "MP3";
        default:
            return "format tag " + std::to_string(tag);
    }
}

double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 30; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// Band-limited resampling (Kaiser-windowed sinc, ~60 dB stop band) from `rate` to the mixer's rate;
// the clip keeps its duration to the nearest frame. Linear interpolation left images of the source's
// upper partials at 15-20 kHz, which is what made short clips sound harsh. The input is taken as
// periodic at its ends: looping clips join without a seam, and faded one-shots are silent there anyway.
std::vector<float> resample(std::vector<float> in, int channels, int rate, int64_t& outFrames) {
    const int64_t n = static_cast<int64_t>(in.size()) / channels;
    if (rate == AudioClip::kRate || n == 0) {  // the game's own clips ship at this rate
        outFrames = n;
        return in;
    }
    outFrames = (n * AudioClip::kRate + rate / 2) / rate;
    const double step = static_cast<double>(rate) / AudioClip::kRate;  // input frames per output frame
    const double scale = std::min(1.0, 1.0 / step);
    const double cutoff = 0.45 * scale;  // cycles per input frame: below both Nyquists
    const int half = static_cast<int>(std::ceil(10 / scale));
    const int taps = 2 * half;
    constexpr int kPhases = 1024;
    constexpr double kBeta = 5.6;
    // One row of taps per fractional position, each row summing to 1 so a constant stays exact. Built
    // once per source rate: every clip of the game shares one.
    thread_local int tableRate = 0;
    thread_local std::vector<double> table;
    if (tableRate != rate) {
        const double pi = std::acos(-1.0), i0Beta = besselI0(kBeta);
        table.assign(static_cast<size_t>((kPhases + 1) * taps), 0.0);
        for (int ph = 0; ph <= kPhases; ++ph) {
            double* row = &table[static_cast<size_t>(ph * taps)];
            double sum = 0;
            for (int m = 0; m < taps; ++m) {
                const double t = m - half + 1 - static_cast<double>(ph) / kPhases;
                const double x = 2 * cutoff * t;
                const double sinc = x == 0 ? 1.0 : std::sin(pi * x) / (pi * x);
                const double r = t / half;
                const double w = r * r < 1 ? besselI0(kBeta * std::sqrt(1 - r * r)) / i0Beta : 0.0;
                row[m] = sinc * w;
                sum += row[m];
            }
            for (int m = 0; m < taps; ++m) row[m] /= sum;
        }
        tableRate = rate;
    }
    std::vector<float> out(static_cast<size_t>(outFrames * channels));
    for (int64_t j = 0; j < outFrames; ++j) {
        const double p = static_cast<double>(j) * step;
        const int64_t i = static_cast<int64_t>(p);
        const int ph = static_cast<int>(std::lround((p - static_cast<double>(i)) * kPhases));
        const double* row = &table[static_cast<size_t>(ph * taps)];
        const int64_t first = i - half + 1;
        const bool inside = first >= 0 && first + taps <= n;
        for (int c = 0; c < channels; ++c) {
            double acc = 0;
            for (int m = 0; m < taps; ++m) {
                int64_t k = first + m;
                if (!inside) k = ((k % n) + n) % n;
                acc += row[m] * in[static_cast<size_t>(k * channels + c)];
            }
            out[static_cast<size_t>(j * channels + c)] = static_cast<float>(acc);
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, int channels, int rate,
                                                  std::vector<float> interleaved) {
    if (channels != 1 && channels != 2)
        throw BadData("audio clip \"" + name + "\": " + std::to_string(channels) +
                      " channels (mono or stereo only)");
    if (rate <= 0)
        throw BadData("audio clip \"" + name + "\": sample rate " + std::to_string(rate) +
                      " is not positive");
    if (interleaved.size() % static_cast<size_t>(channels) != 0)
        throw BadData("audio clip \"" + name + "\": sample count is not a whole number of frames");
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->name_ = std::move(name);
    c->channels_ = channels;
    c->sourceRate_ = rate;
    c->data_ = resample(std::move(interleaved), channels, rate, c->frames_);
    return c;
}

std::shared_ptr<AudioClip> AudioClip::loadWav(const std::string& file, const std::string& shownAs) {
    const std::string who = shownAs.empty() ? file : shownAs;
    auto fail = [&](const std::string& what) -> LoadError { return LoadError(who + ": " + what); };

    std::ifstream f(file, std::ios::binary);
    if (!f) throw fail("cannot open the sound file");
    // Read in blocks: a byte-wise stream iterator cost more than the whole decode. No size is asked
    // up front, so a pipe or a directory cannot claim one.
    constexpr size_t kBlock = 1 << 16;
    std::vector<uint8_t> b;
    for (size_t got = 0;;) {
        b.resize(got + kBlock);
        f.read(reinterpret_cast<char*>(b.data() + got), static_cast<std::streamsize>(kBlock));
        got += static_cast<size_t>(f.gcount());
        if (!f) {
            b.resize(got);
            break;
        }
    }
    if (f.bad()) throw fail("cannot read the sound file");

    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        throw fail("not a WAV file (no RIFF/WAVE header)");

    const uint8_t* fmt = nullptr;
    uint32_t fmtSize = 0;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint8_t* id = b.data() + at;
        const uint32_t size = u32(id + 4);
        const size_t body = at + 8;
        const std::string name(reinterpret_cast<const char*>(id), 4);
        if (size > b.size() - body) {
            if (name != "fmt " && name != "data") break;  // a cut-off trailer chunk costs nothing we need
            throw fail("truncated: chunk \"" + name + "\" declares " + std::to_string(size) +
                       " bytes but only " + std::to_string(b.size() - body) + " remain");
        }
        if (name == "fmt " && !fmt) {
            fmt = id + 8;
            fmtSize = size;
        } else if (name == "data" && !data) {
            data = id + 8;
            dataSize = size;
        }
        at = body + size + (size & 1u);
    }
    if (!fmt) throw fail("no \"fmt \" chunk");
    if (fmtSize < 16)
        throw fail("\"fmt \" chunk is " + std::to_string(fmtSize) + " bytes, at least 16 expected");
    if (!data) throw fail("no \"data\" chunk");

    uint16_t tag = u16(fmt);
    const uint16_t channels = u16(fmt + 2);
    const uint32_t rate = u32(fmt + 4);
    const uint16_t blockAlign = u16(fmt + 12);
    const uint16_t bits = u16(fmt + 14);
    if (tag == 0xFFFE) {  // WAVE_FORMAT_EXTENSIBLE: the real tag leads the sub-format GUID
        if (fmtSize < 40)
            throw fail("extensible \"fmt \" chunk is " + std::to_string(fmtSize) + " bytes, 40 expected");
        tag = u16(fmt + 24);
    }
    if (tag != 1) throw fail("unsupported format: " + formatName(tag) + " (16-bit PCM only)");
    if (bits != 16) throw fail("unsupported format: " + std::to_string(bits) + "-bit PCM (16-bit PCM only)");
    if (channels != 1 && channels != 2)
        throw fail("unsupported format: " + std::to_string(channels) + " channels (mono or stereo only)");
    if (rate == 0 || rate > 768000) throw fail("bad sample rate " + std::to_string(rate));
    if (blockAlign != channels * 2)
        throw fail("bad block align " + std::to_string(blockAlign) + " for " + std::to_string(channels) +
                   " channels of 16-bit samples");
    if (dataSize % blockAlign != 0)
        throw fail("truncated: \"data\" is " + std::to_string(dataSize) + " bytes, not a whole number of " +
                   std::to_string(blockAlign) + "-byte frames");

    std::vector<float> pcm(dataSize / 2);
    for (size_t i = 0; i < pcm.size(); ++i) {
        const auto v = static_cast<int16_t>(static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
        pcm[i] = static_cast<float>(v) * (1.0f / 32768.0f);
    }
    return fromSamples(std::filesystem::path(file).stem().string(), channels, static_cast<int>(rate),
                       std::move(pcm));
}

}  // namespace sf
