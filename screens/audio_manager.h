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

    void Awake() override;
    void OnDestroy() override;

    // Starts the clip on the effect channel, stopping what it played: the latest call wins.
    void PlaySound(const platform::AudioClip& _audioClip);
};
