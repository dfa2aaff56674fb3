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
    platform::AudioClip audioClipStoneDrop;  // a stone lands after a fall
    // The move clip's pitch is spread by up to this many cents either way, so that a run of
    // steps does not repeat one sound; drawn from the engine's seeded generator.
    int moveSpreadCents = 60;
    // Markers on the two switches, shown while that channel is off.
    platform::Ref<platform::GameObject> SoundOff, MusicOff;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Starts the clip on the effect channel, fading out what it played: the latest call wins.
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
