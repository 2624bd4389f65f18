#pragma once
// The world's software mixer: every voice of every audio source, mixed to 48 kHz stereo float.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/engine.h"

namespace sf {

// Where mixed sound goes: interleaved stereo float frames at 48 kHz, written on the main thread.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void write(const float* interleaved, int frames) = 0;
    // Finishes the output; what went wrong on the way (a file's first write error), or "".
    virtual std::string close() { return {}; }
};

// The platform's sound device at 48 kHz stereo float (SDL on the desktop, Web Audio in a browser), fed
// through a ring buffer. Returns null after writing one log line when no device can be opened.
std::unique_ptr<AudioOutput> openAudioDevice(Log& log);
// A WAV file (32-bit float stereo, 48 kHz) that receives every block; its header is finished when the
// recorder is destroyed. Throws std::runtime_error naming the path when the file cannot be written.
std::unique_ptr<AudioOutput> openWavRecorder(const std::string& path);

// Time: sound advances by each frame's real (unscaled) time, clamped like the frame clock, so a
// paused game (time scale 0) keeps its UI sounds going and isPlaying() stays true to what is heard.
// Headless worlds mix the same way with no device, so playback state and recordings are exact.
// A desktop world opens the SDL device when the mixer is first used; headless never opens SDL audio.
class AudioMixer final : public Service {
public:
    static constexpr int kRate = AudioClip::kRate;
    static constexpr int kMaxVoices = 64;      // more at once steals the oldest
    static constexpr int kBlockFrames = 256;   // the frame's time is mixed and delivered in blocks of this
    static constexpr int kReleaseFrames = 96;  // stopped voices fade out over 2 ms instead of clicking
    // The master bus never reaches full scale: peaks above the ceiling are held to it.
    static constexpr float kLimiterCeiling = 0.95f;
    static constexpr float kLimiterRelease = 1.0f / (0.1f * kRate);  // per frame: back to unity in ~100 ms
    // Ducking (AudioSource::duck): fully down 50 ms after an effect starts, back up 0.5 s after the last
    // ends.
    static constexpr float kDuckAttack = 0.05f, kDuckRelease = 0.5f;  // seconds

    explicit AudioMixer(World& w);
    ~AudioMixer() override;

    // Mixes the frame's unscaled time and hands it to the device and the recorder.
    void frameEnd() override;
    // Mixes the next `frames` stereo frames into `out` (overwritten), advancing every voice.
    void mix(float* out, int frames);
    // How far ducking sources are down now: 0 = not at all, 1 = by their whole `duck`.
    float duckDepth() const { return duckEnv_; }

    // Voices (AudioSource calls these). `main` marks the source's own clip, which play() restarts.
    void start(const AudioSource& s, const Asset<AudioClip>& clip, float volumeScale, bool main);
    void stop(const AudioSource& s, bool mainOnly);
    bool isPlaying(const AudioSource& s) const;
    int playingVoices() const;  // voices still sounding, fading ones excluded

    // Writes everything mixed from now on to a WAV file; replaces a recording in progress.
    void startRecording(const std::string& path);
    // Finishes the file; its first write error, or "" when all of it was written.
    std::string stopRecording();
    bool recording() const { return recorder_ != nullptr; }
    // Replaces the device output (tests capture the frame's mix this way); null for none.
    void setOutput(std::unique_ptr<AudioOutput> out);

    // Decodes content/<relPath> once per world; throws LoadError naming the file.
    std::shared_ptr<AudioClip> loadClip(const std::string& relPath);
    // Decodes a clip again after its file changed; false when it was never loaded. Throws and keeps the
    // old clip when the new file does not decode.
    bool reloadClip(const std::string& relPath);

    // Called for every clip started through a source (effective volume, pitch), for the event trace.
    void (*onPlay)(void* ctx, const std::string& clip, float volume, float pitch) = nullptr;
    void* onPlayCtx = nullptr;

private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;  // null: free
        const AudioSource* source = nullptr;
        uint32_t slot = 0, gen = 0;  // the source's handle, checked before it is read
        double pos = 0;              // in clip frames
        float scale = 1;             // one-shot volume scale
        float gain = 0, pitch = 1;   // last values used, kept for the fade-out
        bool loop = false;
        int release = 0;  // > 0: fading out, detached from its source
        bool main = false;
        float duck = 0;    // the source's duck in dB, kept for the fade-out
        uint64_t seq = 0;  // start order, for stealing
    };
    bool owns(const Voice& v, const AudioSource& s) const;
    void mixChunk(float* out, int frames);
    void mixVoice(Voice& v, float* out, int frames, float env0, float env1);
    void deliver(const float* block, int frames);

    World& world_;
    Voice voices_[kMaxVoices];
    float block_[kBlockFrames * 2] = {};
    float limiterGain_ = 1;  // the master limiter's gain, carried across blocks
    float duckEnv_ = 0;      // ducking depth 0..1, carried across blocks
    double due_ = 0;         // frames of real time owed since the mixer started
    int64_t mixed_ = 0;      // frames mixed by frameEnd
    uint64_t seq_ = 0;
    std::unique_ptr<AudioOutput> output_;
    std::unique_ptr<AudioOutput> recorder_;
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips_;
};

}  // namespace sf
