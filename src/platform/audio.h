#pragma once
// Sound as the game sees it: clips decoded from WAV files and the audio sources that play them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace sf {

// A decoded sound: 32-bit float frames at the mixer's rate (48 kHz), mono or stereo. Immutable once
// made, shared (by `Asset<AudioClip>`) between everything that plays it. Data fields load it from
// "sounds/x.wav".
class AudioClip {
public:
    static constexpr int kRate = 48000;

    // Reads a 16-bit PCM WAV file (mono or stereo, any rate) and resamples it to 48 kHz once, here
    // (the game's own clips are 48 kHz already, so they are only decoded).
    // Throws LoadError naming the file (as `shownAs`, default `file`) and what is wrong with it.
    static std::shared_ptr<AudioClip> loadWav(const std::string& file, const std::string& shownAs = {});
    // A clip from interleaved samples in -1..1 at `rate` Hz (resampled to 48 kHz). Throws BadData when
    // `channels` is not 1 or 2, `rate` is not positive or the sample count is not a whole number of frames.
    static std::shared_ptr<AudioClip> fromSamples(std::string name, int channels, int rate,
                                                  std::vector<float> interleaved);

    const std::string& name() const { return name_; }  // the file's stem: "Nani" for sounds/Nani.wav
    float length() const { return static_cast<float>(static_cast<double>(frames_) / kRate); }  // seconds
    int channels() const { return channels_; }
    int64_t frames() const { return frames_; }  // at 48 kHz
    int frequency() const { return kRate; }
    int sourceRate() const { return sourceRate_; }         // the rate of the file it came from
    const float* samples() const { return data_.data(); }  // frames() × channels(), interleaved

private:
    AudioClip() = default;
    std::string name_;
    int channels_ = 1, sourceRate_ = kRate;
    int64_t frames_ = 0;
    std::vector<float> data_;
};

// Plays clips into the world's mixer. Volume, pitch and mute are read live, so a change also applies
// to whatever this source is still playing (its clip and its one-shots). Sound advances by real,
// unscaled time: a time scale of 0 does not hold it.
class AudioSource final : public Component {
public:
    Asset<AudioClip> clip;  // what play() plays
    float volume = 1;       // gain 0..1 (values outside are clamped when mixed)
    float pitch =
        1;  // playback rate: 2 plays an octave up in half the time; 0 holds; below 0 plays backwards
    bool loop = false;        // play() repeats `clip` until stop(); one-shots never loop
    bool playOnAwake = true;  // play() each time the source becomes active and enabled
    bool mute = false;        // silent, but playback goes on advancing
    // Decibels this source sinks by while any source that does not duck is sounding: 0 for effects,
    // about -10 for a music bed, so the beats come through. The mixer ramps it in and out smoothly.
    float duck = 0;
    static void describe(TypeInfo<AudioSource>& t);

    // Starts `clip` from its beginning; restarts it when it is already playing; one-shots go on.
    void play();
    // Stops everything this source plays, one-shots included.
    void stop();
    // Plays `c` once at volume × volumeScale without stopping what this source already plays.
    void playOneShot(const Asset<AudioClip>& c, float volumeScale = 1);
    // True while `clip` or any one-shot of this source is still sounding (follows length and pitch).
    bool isPlaying() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace sf
