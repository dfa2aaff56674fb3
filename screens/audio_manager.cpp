// Sound effects on one channel.
#include "screens/audio_manager.h"

AudioManager* AudioManager::instance = nullptr;

void AudioManager::Awake() { instance = this; }

void AudioManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void AudioManager::PlaySound(const platform::AudioClip& _audioClip) {
    auto* source = audioSound.get();
    if (!source || !_audioClip) return;
    source->clip = _audioClip;
    source->Play();
}
