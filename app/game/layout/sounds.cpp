// Sound: the effect and music sources under the audio manager, and which clip of the sound banks
// fills which of its fields.
#include "app/game/layout/screens.h"
#include "platform/audio/synth.h"
#include "screens/audio_manager.h"

using namespace platform;

namespace layout {

namespace {

struct ClipBinding {
    const char* clip;  // the clip's name in sounds/effects.json
    AudioClip AudioManager::*field;
    float gain;  // its level in the mix
};

// Every level of the mix in one table. The banks write their tones near full scale; these gains
// set where each sits: the music at an RMS of about -20 dBFS, every effect's peak above the
// music's, their sum under the limiter's ceiling (docs/sound.md has the measures).
constexpr float kMusicVolume = 1.0f;
constexpr ClipBinding kEffects[] = {
    {"click", &AudioManager::audioClipClick, 0.55f},  {"move", &AudioManager::audioClipMove, 0.6f},
    {"drop", &AudioManager::audioClipWormDrop, 0.7f}, {"eat", &AudioManager::audioClipEat, 0.6f},
    {"thorn", &AudioManager::audioClipThorn, 0.6f},   {"finish", &AudioManager::audioClipFinish, 0.55f},
    {"win", &AudioManager::audioClipWin, 0.55f},      {"lose", &AudioManager::audioClipLose, 0.55f},
    {"gem", &AudioManager::audioClipGem, 0.5f},       {"stone", &AudioManager::audioClipStoneDrop, 0.5f},
};

}  // namespace

void BindSounds(Engine& e, AudioManager* audio) {
    GameObject* owner = &audio->gameObject();
    auto* sound = Node(e, "audioSound", owner)->AddComponent<AudioSource>();
    auto* music = Node(e, "audioMusic", owner)->AddComponent<AudioSource>();
    audio->audioSound = sound;
    audio->audioMusic = music;
    // The one loop, made as it plays: the game only mutes and unmutes it.
    for (const AudioClip& c : LoadSoundBank("sounds/music.json"))
        if (c->name == "music") music->clip = c;
    music->loop = true;
    music->playOnAwake = true;
    music->volume = kMusicVolume;
    std::map<std::string, float> gains;
    for (const ClipBinding& b : kEffects) gains[b.clip] = b.gain;
    for (const AudioClip& c : LoadSoundBank("sounds/effects.json", gains))
        for (const ClipBinding& b : kEffects)
            if (c->name == b.clip) {
                audio->*b.field = c;
                break;
            }
}

}  // namespace layout
