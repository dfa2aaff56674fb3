// Sound effects on one channel.
#include "screens/audio_manager.h"

#include <cmath>

#include "levels/info_player.h"
#include "platform/core/engine.h"

using namespace platform;

// Awake points this at the latest manager and OnDestroy clears it, so Click does nothing while it
// is null.
AudioManager* AudioManager::instance = nullptr;

void AudioManager::Awake() {
    instance = this;
}

void AudioManager::Start() {
    ApplyMusic();
    ApplySound();
}

// Any value but 0 means off: a stored 2 reads as off, and the next toggle writes 0.
void AudioManager::ApplyMusic() {
    bool off = InfoPlayer::SettingMusic != 0;
    if (GameObject* marker = MusicOff.get()) marker->SetActive(off);
    if (AudioSource* music = audioMusic.get()) music->SetMute(off);
}

void AudioManager::ApplySound() {
    bool off = InfoPlayer::SettingSound != 0;
    if (GameObject* marker = SoundOff.get()) marker->SetActive(off);
    if (AudioSource* sound = audioSound.get()) sound->SetMute(off);
}

void AudioManager::SettingMusic() {
    InfoPlayer::SettingMusic = InfoPlayer::SettingMusic == 0 ? 1 : 0;
    InfoPlayer::SetInt("SettingMusic", InfoPlayer::SettingMusic);
    ApplyMusic();
    PlaySound(audioClipClick);
}

void AudioManager::SettingSound() {
    InfoPlayer::SettingSound = InfoPlayer::SettingSound == 0 ? 1 : 0;
    InfoPlayer::SetInt("SettingSound", InfoPlayer::SettingSound);
    // The mute is set before the click plays, so switching sound on is heard and switching it off
    // is silent.
    ApplySound();
    PlaySound(audioClipClick);
}

void AudioManager::OnDestroy() {
    // A newer manager may have taken over in its Awake; an older one destroyed later must leave
    // that pointer alone.
    if (instance == this) instance = nullptr;
}

void AudioManager::PlaySound(const platform::AudioClip& _audioClip) {
    auto* source = audioSound.get();
    if (!source || !_audioClip) return;
    source->clip = _audioClip;
    // The source is shared, so without this reset a move's detuned pitch would carry over to the
    // next clip.
    source->pitch = 1;
    if (_audioClip == audioClipMove && moveSpreadCents > 0) {
        int cents = engine().RandomRange(-moveSpreadCents, moveSpreadCents + 1);
        // 1200 cents make an octave, a factor of 2: 100 cents give about 1.059, -100 about 0.944.
        source->pitch = std::exp2(static_cast<float>(cents) / 1200.0f);
    }
    source->Play();
}

void AudioManager::Click() {
    if (instance) instance->PlaySound(instance->audioClipClick);
}
