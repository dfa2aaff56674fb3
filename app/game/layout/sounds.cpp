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
};

constexpr ClipBinding kEffects[] = {
    {"click", &AudioManager::audioClipClick},   {"move", &AudioManager::audioClipMove},
    {"drop", &AudioManager::audioClipWormDrop}, {"eat", &AudioManager::audioClipEat},
    {"thorn", &AudioManager::audioClipThorn},   {"finish", &AudioManager::audioClipFinish},
    {"win", &AudioManager::audioClipWin},       {"lose", &AudioManager::audioClipLose},
    {"gem", &AudioManager::audioClipGem},
};

}  // namespace

void BindSounds(Engine& e, AudioManager* audio) {
    GameObject* owner = &audio->gameObject();
    auto* sound = Node(e, "audioSound", owner)->AddComponent<AudioSource>();
    auto* music = Node(e, "audioMusic", owner)->AddComponent<AudioSource>();
    audio->audioSound = sound;
    audio->audioMusic = music;
    for (const AudioClip& c : LoadSoundBank("sounds/music.json"))
        if (c->name == "music") music->clip = c;
    music->loop = true;
    music->playOnAwake = true;
    music->volume = 0.6f;
    for (const AudioClip& c : LoadSoundBank("sounds/effects.json"))
        for (const ClipBinding& b : kEffects)
            if (c->name == b.clip) {
                audio->*b.field = c;
                break;
            }
}

}  // namespace layout
