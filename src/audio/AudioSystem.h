#pragma once
// The game's sound player: a table of named sounds played through a fixed pool of audio sources.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"

namespace sf {

// One named sound of the table; a new entry is silent (volume 0, pitch 0) until the scene sets it.
class audio {
public:
    std::string Name;  // matched without regard to letter case
    Asset<AudioClip> Clip;
    float Volume = 0;  // used when the sound is played by name alone
    float Pitch = 0;
    static void describe(Fields<audio>& f);
};

class AudioSystem final : public Component {
public:
    static inline Ref<AudioSystem> init;     // published on creation
    std::vector<audio> Audios;               // index = position
    Ref<AudioSource> AS;                     // the source the next sound uses
    Ref<GameObject> SrsHoulder;              // carries the pooled sources; created and owned by this
    std::vector<Ref<AudioSource>> AudioSrs;  // the pool, in creation order

    void PlaySound(int32_t SoundIndex, float Volume, float Pitch);
    void PlaySound(const Asset<AudioClip>& Clip, float Volume, float Pitch);
    void PlaySound(const std::string& Clip, float Volume, float Pitch);
    void PlaySound(const std::string& Clip);  // with the entry's own volume and pitch

    static void describe(TypeInfo<AudioSystem>& t);

private:
    friend struct AudioSystemTest;
    int32_t SrsCount = 5;

    void Awake() override;
    void GetAudioSource();
    bool CheckAudioSource();  // true: no source anywhere, the play is abandoned
};

}  // namespace sf
