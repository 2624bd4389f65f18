// Audio sources: the component side of playback; the voices live in the world's mixer.
#include "audio/mixer.h"

namespace sf {

// Forwards playback calls to the world's mixer and keeps no voice state here: enabling may start
// the clip, and disabling fades out whatever the source started.
void AudioSource::describe(TypeInfo<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute)
        .field("duck", &AudioSource::duck);
    t.method("Play", &AudioSource::play).method("Stop", &AudioSource::stop);
}
SF_COMPONENT(AudioSource);

void AudioSource::play() {
    AudioMixer& m = world().service<AudioMixer>();
    // Only the previous main voice fades out; one-shots keep sounding under the restarted clip.
    m.stop(*this, true);
    m.start(*this, clip, 1.0f, true);
}

void AudioSource::stop() {
    // Passing false fades one-shots too. Without a mixer there is nothing to stop.
    if (auto* m = world().findService<AudioMixer>()) m->stop(*this, false);
}

void AudioSource::playOneShot(const Asset<AudioClip>& c, float volumeScale) {
    world().service<AudioMixer>().start(*this, c, volumeScale, false);
}

bool AudioSource::isPlaying() const {
    auto* m = world().findService<AudioMixer>();
    // A voice already fading out does not count.
    return m && m->isPlaying(*this);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) play();
}

void AudioSource::OnDisable() {
    stop();
}

}  // namespace sf
