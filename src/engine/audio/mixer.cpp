// The software mixer: fixed voice pool, linear-interpolated pitch, real-time pacing per frame.
#include "audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "data/assets.h"

namespace sf {

namespace {

float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// `Asset<AudioClip>` fields load through the world's mixer, which decodes each file once.
const bool clipLoaderRegistered = [] {
    registerAssetLoader(typeid(AudioClip), [](World& w, const std::string& rel) -> std::shared_ptr<void> {
        return w.service<AudioMixer>().loadClip(rel);
    });
    // Sounds already playing finish with the clip they hold.
    registerAssetReloader([](World& w, const std::string& rel) {
        AudioMixer* m = w.findService<AudioMixer>();
        return m && m->reloadClip(rel);
    });
    return true;
}();

}  // namespace

AudioMixer::AudioMixer(World& w) : world_(w) {
    (void)clipLoaderRegistered;
    order = 1000;  // after every other end-of-frame hook, so sounds they start are in this frame's mix
    if (!w.options().headless) output_ = openAudioDevice(w.log());
}

AudioMixer::~AudioMixer() = default;

bool AudioMixer::reloadClip(const std::string& relPath) {
    return reloadCached(clips_, relPath, [&] { loadClip(relPath); });
}

std::shared_ptr<AudioClip> AudioMixer::loadClip(const std::string& relPath) {
    if (auto it = clips_.find(relPath); it != clips_.end()) return it->second;
    auto clip = AudioClip::loadWav(world_.contentPath(relPath), "content/" + relPath);
    clips_.emplace(relPath, clip);
    return clip;
}

void AudioMixer::setOutput(std::unique_ptr<AudioOutput> out) {
    output_ = std::move(out);
}

void AudioMixer::startRecording(const std::string& path) {
    recorder_.reset();  // finish a previous file before a new one may overwrite it
    recorder_ = openWavRecorder(path);
}

std::string AudioMixer::stopRecording() {
    std::string error = recorder_ ? recorder_->close() : std::string();
    recorder_.reset();
    return error;
}

// ---------------------------------------------------------------------------------------------
// Voices

bool AudioMixer::owns(const Voice& v, const AudioSource& s) const {
    return v.clip && v.release == 0 && v.slot == s.slot() && v.gen == s.generation();
}

void AudioMixer::start(const AudioSource& s, const Asset<AudioClip>& asset, float volumeScale, bool main) {
    AudioClip* c = asset.get();
    if (!c) return;
    const float pitch = finiteOr(s.pitch, 0);
    if (onPlay) onPlay(onPlayCtx, c->name(), s.volume * volumeScale, pitch);
    if (c->frames() == 0) return;
    // A free voice, else one that is fading out, else the oldest.
    Voice* v = nullptr;
    for (Voice& x : voices_)
        if (!x.clip) {
            v = &x;
            break;
        }
    if (!v)
        for (Voice& x : voices_)
            if (x.release > 0) {
                v = &x;
                break;
            }
    // Else the oldest that does not loop, so a music bed is never the one cut off.
    if (!v)
        for (Voice& x : voices_)
            if (!x.loop && (!v || x.seq < v->seq)) v = &x;
    if (!v) {
        v = &voices_[0];
        for (Voice& x : voices_)
            if (x.seq < v->seq) v = &x;
    }
    v->clip = asset.shared();
    v->source = &s;
    v->slot = s.slot();
    v->gen = s.generation();
    v->pos = pitch < 0 ? static_cast<double>(c->frames() - 1) : 0.0;
    v->scale = std::max(0.0f, finiteOr(volumeScale, 0));
    v->gain = 0;
    v->pitch = pitch;
    v->release = 0;
    v->loop = false;
    v->main = main;
    v->duck = std::min(0.0f, finiteOr(s.duck, 0));
    v->seq = ++seq_;
}

void AudioMixer::stop(const AudioSource& s, bool mainOnly) {
    for (Voice& v : voices_)
        if (owns(v, s) && (!mainOnly || v.main)) {
            v.release = kReleaseFrames;
            v.source = nullptr;
        }
}

bool AudioMixer::isPlaying(const AudioSource& s) const {
    for (const Voice& v : voices_)
        if (owns(v, s)) return true;
    return false;
}

int AudioMixer::playingVoices() const {
    int n = 0;
    for (const Voice& v : voices_)
        if (v.clip && v.release == 0) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Mixing

void AudioMixer::mixVoice(Voice& v, float* out, int frames, float env0, float env1) {
    const AudioClip& c = *v.clip;
    const float* d = c.samples();
    const int64_t len = c.frames();
    const bool stereo = c.channels() == 2;
    float gain = v.gain, pitch = v.pitch;
    bool loop = v.loop;
    if (v.release == 0) {
        if (!Object::alive(v.slot, v.gen)) {
            v.release = kReleaseFrames;  // the source went away without stopping: fade what it played
        } else {
            const AudioSource& s = *v.source;
            gain = s.mute ? 0.0f : std::clamp(finiteOr(s.volume, 0), 0.0f, 1.0f) * v.scale;
            pitch = finiteOr(s.pitch, 0);
            loop = v.main && s.loop;
            v.gain = gain;
            v.pitch = pitch;
            v.loop = loop;
            v.duck = std::min(0.0f, finiteOr(s.duck, 0));
        }
    }
    // Pitch 0 holds the voice where it is, silent.
    if (pitch == 0) {
        if (v.release > 0 && (v.release -= std::min(v.release, frames)) == 0) v.clip.reset();
        return;
    }
    const double step = pitch;
    const double flen = static_cast<double>(len);
    double pos = v.pos;
    // A ducking voice's gain ramps across the chunk from the depth at its start to the depth at its end.
    float g0 = gain, dg = 0;
    if (v.duck < 0) {
        g0 = gain * std::pow(10.0f, v.duck * env0 / 20);
        dg = (gain * std::pow(10.0f, v.duck * env1 / 20) - g0) / static_cast<float>(frames);
    }
    for (int i = 0; i < frames; ++i) {
        if (pos >= flen || pos < 0) {
            if (!loop) {
                v.clip.reset();
                return;
            }
            pos = std::fmod(pos, flen);
            if (pos < 0) pos += flen;
        }
        float g = g0;
        if (dg != 0) g += dg * static_cast<float>(i);
        if (v.release > 0) {
            if (--v.release == 0) {
                v.clip.reset();
                return;
            }
            g *= static_cast<float>(v.release) / kReleaseFrames;
        }
        const int64_t i0 = static_cast<int64_t>(pos);
        const int64_t i1 = i0 + 1 < len ? i0 + 1 : (loop ? 0 : len - 1);
        const float f = static_cast<float>(pos - static_cast<double>(i0));
        if (stereo) {
            const float l0 = d[2 * i0], r0 = d[2 * i0 + 1];
            out[2 * i] += (l0 + (d[2 * i1] - l0) * f) * g;
            out[2 * i + 1] += (r0 + (d[2 * i1 + 1] - r0) * f) * g;
        } else {
            const float s0 = d[i0];
            const float s = (s0 + (d[i1] - s0) * f) * g;
            out[2 * i] += s;
            out[2 * i + 1] += s;
        }
        pos += step;
    }
    // Ended exactly at the block's end: not playing any more from now on.
    if (!loop && (pos >= flen || pos < 0)) v.clip.reset();
    v.pos = pos;
}

void AudioMixer::mix(float* out, int frames) {
    // In chunks no longer than a block, so ducking moves at the same pace however much is asked for.
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, kBlockFrames);
        mixChunk(out + 2 * done, n);
        done += n;
    }
}

void AudioMixer::mixChunk(float* out, int frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    // Ducking sources go down while anything that does not duck is audible, and come back after.
    bool effects = false;
    for (const Voice& v : voices_) {
        if (!v.clip || v.release > 0 || !Object::alive(v.slot, v.gen)) continue;
        const AudioSource& s = *v.source;
        if (!(s.duck < 0) && !s.mute && s.volume > 0 && v.scale > 0 && s.pitch != 0) {
            effects = true;
            break;
        }
    }
    const float env0 = duckEnv_;
    const float rate = effects ? 1 / (kDuckAttack * kRate) : -1 / (kDuckRelease * kRate);
    duckEnv_ = std::clamp(env0 + rate * static_cast<float>(frames), 0.0f, 1.0f);
    for (Voice& v : voices_)
        if (v.clip) mixVoice(v, out, frames, env0, duckEnv_);
}

void AudioMixer::deliver(const float* block, int frames) {
    // What the speakers would play: the sum through the master limiter. A frame louder than the
    // ceiling pulls the gain down at once (no sample passes it), and the gain recovers over about
    // 100 ms, so loud overlaps duck smoothly instead of clipping and quiet passages pass untouched.
    float* b = block_;
    if (b != block) std::copy(block, block + 2 * frames, b);
    float g = limiterGain_;
    for (int i = 0; i < frames; ++i) {
        float l = finiteOr(b[2 * i], 0), r = finiteOr(b[2 * i + 1], 0);
        const float peak = std::max(std::fabs(l), std::fabs(r));
        if (peak * g > kLimiterCeiling) g = kLimiterCeiling / peak;
        b[2 * i] = l * g;
        b[2 * i + 1] = r * g;
        g += (1.0f - g) * kLimiterRelease;
    }
    limiterGain_ = g;
    if (output_) output_->write(b, frames);
    if (recorder_) recorder_->write(b, frames);
}

void AudioMixer::frameEnd() {
    due_ += static_cast<double>(world_.time().unscaledDeltaTime()) * kRate;
    int64_t owed = std::llround(due_) - mixed_;
    while (owed > 0) {
        const int n = static_cast<int>(std::min<int64_t>(owed, kBlockFrames));
        mix(block_, n);
        deliver(block_, n);
        mixed_ += n;
        owed -= n;
    }
}

}  // namespace sf
