// Sound in the browser: the mixer's blocks go into a ring buffer in wasm memory that a Web Audio
// processor pulls from. Browsers start audio only after a user gesture, so the first tap resumes it.
#include <emscripten/emscripten.h>

#include <memory>
#include <vector>

#include "engine/audio/mixer.h"
#include "platform/log.h"

namespace {

// JS inside EM_JS is not C++: the formatter would break it.
// clang-format off
// Returns 0 when the page has no Web Audio. The ring is `frames` stereo float frames; the two
// indices (read, write) are int32 slots at `indices`, counted in frames, owned by the JS side (read)
// and the C++ side (write).
EM_JS(int, js_audio_open, (float* ring, int frames, int* indices), {
    var AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return 0;
    var ctx;
    try {
        ctx = new AC({sampleRate : 48000});
    } catch (e) {
        return 0;
    }
    var node = ctx.createScriptProcessor(1024, 0, 2);
    node.onaudioprocess = function(ev) {
        var l = ev.outputBuffer.getChannelData(0), r = ev.outputBuffer.getChannelData(1);
        var heap = HEAPF32, idx = HEAP32, base = ring >> 2, at = indices >> 2;
        var read = idx[at], write = idx[at + 1];
        for (var i = 0; i < l.length; ++i) {
            if (read == write) {
                l[i] = 0;
                r[i] = 0;
                continue;
            }
            l[i] = heap[base + 2 * read];
            r[i] = heap[base + 2 * read + 1];
            read = (read + 1) % frames;
        }
        idx[at] = read;
    };
    node.connect(ctx.destination);
    var unlock = function() {
        if (ctx.state != "running") ctx.resume();
    };
    [ "touchstart", "touchend", "mousedown", "keydown" ].forEach(
        function(e) { window.addEventListener(e, unlock, {capture : true, passive : true}); });
    Module.slapflyAudio = ctx;
    return 1;
});
// clang-format on

class WebAudioOutput final : public sf::AudioOutput {
public:
    static constexpr int kFrames = 48000 / 4;  // a quarter second of slack between frames

    bool open() { return js_audio_open(ring_.data(), kFrames, indices_) != 0; }

    void write(const float* interleaved, int frames) override {
        int w = indices_[1];
        for (int i = 0; i < frames; ++i) {
            int next = (w + 1) % kFrames;
            if (next == indices_[0]) break;  // full: the device is not pulling (suspended tab); drop
            ring_[2 * w] = interleaved[2 * i];
            ring_[2 * w + 1] = interleaved[2 * i + 1];
            w = next;
        }
        indices_[1] = w;
    }

private:
    std::vector<float> ring_ = std::vector<float>(2 * kFrames);
    int indices_[2] = {0, 0};
};

}  // namespace

namespace sf {

std::unique_ptr<AudioOutput> openAudioDevice(Log& log) {
    auto out = std::make_unique<WebAudioOutput>();
    if (out->open()) return out;
    log.write("audio: this browser has no Web Audio; the game goes on without sound");
    return nullptr;
}

}  // namespace sf
