// The audio device: SDL's audio output, fed from its own thread by the game's mixer
// (platform/audio/mixer.h), 44.1 kHz, the mono mix on both channels. Clips that name a file are
// read as WAV under the assets folder.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/audio/mixer.h"

namespace platform {

class MixerAudio {
  public:
    MixerAudio();
    ~MixerAudio();
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // Opens the audio device; false (with the reason) when there is none. The mixer may take
    // plays before (the app opens the device after its first frame, which finding a device can
    // delay by a tenth of a second): they sound once the device pulls.
    bool Open(std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return device_ != 0; }
    // The backend the game plays through.
    Mixer& Mix() { return mixer_; }

    // A WAV file under the assets folder as mono 16-bit PCM at its own rate.
    static Mixer::Decoded DecodeWav(const std::string& path);

  private:
    static void Pull(void* self, Uint8* stream, int len);

    Mixer mixer_;
    SDL_AudioDeviceID device_ = 0;
    bool ownsAudioSubsystem_ = false;
    std::vector<float> mono_;  // the device thread's buffer
};

}  // namespace platform
