/*
 * Plays one-shot sounds by index, clip or name through a pool of sources that Awake creates on a
 * holder object. Each PlaySound has GetAudioSource point AS at an idle pool source and
 * CheckAudioSource confirm that AS is set, and writes volume and pitch to AS just before playing.
 * The overloads share AS, which keeps its value from one play to the next.
 */
#include "audio/AudioSystem.h"

#include <cctype>

namespace sf {

namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // tolower needs the unsigned char cast: a plain char above 127 may be negative, which is
    // undefined there.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The whole table is walked, so the last entry with the name wins.
const audio* findByName(const std::vector<audio>& table, const std::string& name) {
    const audio* found = nullptr;
    for (const audio& a : table)
        if (sameIgnoringCase(name, a.Name)) found = &a;
    return found;
}

}  // namespace

void audio::describe(Fields<audio>& f) {
    f.field("Name", &audio::Name)
        .field("Clip", &audio::Clip)
        .field("Volume", &audio::Volume)
        .field("Pitch", &audio::Pitch);
}

void AudioSystem::describe(TypeInfo<AudioSystem>& t) {
    t.field("Audios", &AudioSystem::Audios)
        .field("AS", &AudioSystem::AS)
        .field("SrsHoulder", &AudioSystem::SrsHoulder)
        .field("AudioSrs", &AudioSystem::AudioSrs);
    // The cast picks the name-only overload out of the four, since &AudioSystem::PlaySound alone
    // is ambiguous.
    t.method("PlaySound", static_cast<void (AudioSystem::*)(const std::string&)>(&AudioSystem::PlaySound));
    t.published(AudioSystem::init);
}
SF_COMPONENT(AudioSystem);

void AudioSystem::Awake() {
    init = this;
    AS = getComponent<AudioSource>();
    SrsHoulder = &world().createObject("Audio Source Holder", &transform());
    AudioSrs.clear();
    // A negative count cast straight to size_t would be a huge reservation, so it becomes 0 and
    // the loop adds nothing.
    AudioSrs.reserve(static_cast<size_t>(SrsCount > 0 ? SrsCount : 0));
    for (int32_t i = 0; i < SrsCount; ++i) AudioSrs.push_back(&SrsHoulder->addComponent<AudioSource>());
}

void AudioSystem::GetAudioSource() {
    // There is no break, so the last idle source wins: with sources 1 and 3 idle, AS becomes 3.
    // When all are playing, AS keeps its earlier source and the new sound goes there.
    for (const Ref<AudioSource>& s : AudioSrs)
        if (!s->isPlaying()) AS = s;
}

bool AudioSystem::CheckAudioSource() {
    if (AS) return false;
    if (auto* own = getComponent<AudioSource>()) {
        AS = own;
        return false;
    }
    debugLog("NO AUDIO SOURCE");
    return true;
}

void AudioSystem::PlaySound(int32_t SoundIndex, float Volume, float Pitch) {
    GetAudioSource();
    if (CheckAudioSource()) return;
    if (SoundIndex < 0 || static_cast<size_t>(SoundIndex) >= Audios.size()) {
        debugLog("NO CLIP");
        return;
    }
    AS->volume = Volume;
    AS->pitch = Pitch;
    AS->playOneShot(Audios[static_cast<size_t>(SoundIndex)].Clip);
}

void AudioSystem::PlaySound(const Asset<AudioClip>& Clip, float Volume, float Pitch) {
    GetAudioSource();
    if (CheckAudioSource()) return;
    AS->volume = Volume;
    AS->pitch = Pitch;
    AS->playOneShot(Clip);
}

void AudioSystem::PlaySound(const std::string& Clip, float Volume, float Pitch) {
    GetAudioSource();
    if (CheckAudioSource()) return;
    const audio* a = findByName(Audios, Clip);
    // An unknown name ends quietly here, while the name-only overload logs it.
    if (!a) return;
    AS->volume = Volume;
    AS->pitch = Pitch;
    AS->playOneShot(a->Clip);
}

void AudioSystem::PlaySound(const std::string& Clip) {
    GetAudioSource();
    if (CheckAudioSource()) return;
    const audio* a = findByName(Audios, Clip);
    if (!a) {
        debugLog("NO CLIP");
        return;
    }
    AS->volume = a->Volume;
    AS->pitch = a->Pitch;
    AS->playOneShot(a->Clip);
}

}  // namespace sf
