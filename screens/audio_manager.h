// The single owner of sound: one effect channel, one music source and the roster of clips.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/object.h"

class AudioManager : public platform::Component {
  public:
    static AudioManager* instance;

    platform::Ref<platform::AudioSource> audioSound;
    platform::Ref<platform::AudioSource> audioMusic;
    platform::AudioClip audioClipClick, audioClipMove, audioClipWormDrop, audioClipEat, audioClipThorn,
        audioClipFinish, audioClipWin, audioClipLose, audioClipGem;
    // Markers on the two switches, shown while that channel is off.
    platform::Ref<platform::GameObject> SoundOff, MusicOff;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Starts the clip on the effect channel, stopping what it played: the latest call wins.
    void PlaySound(const platform::AudioClip& _audioClip);
    // The button click, when there is a sound owner.
    static void Click();
    // The two switches: each toggles, stores its value at once, applies it and clicks.
    void SettingSound();
    void SettingMusic();

  private:
    void ApplyMusic();
    void ApplySound();
};
