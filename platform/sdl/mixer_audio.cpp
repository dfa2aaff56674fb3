// SDL audio output of the mixer.
#include "platform/sdl/mixer_audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/ui/ui.h"

namespace platform {

// Plays the game's mixer through an SDL device and decodes WAV files for it. The mixer is given
// DecodeWav to read clips with. Open starts the device, whose own thread then calls Pull for each
// block of sound; Close stops that thread before it clears the mixer.
MixerAudio::MixerAudio() : mixer_(&MixerAudio::DecodeWav) {}

MixerAudio::~MixerAudio() {
    Close();
}

// Failure comes back as text in d.error with no samples; nothing is thrown for a bad WAV.
Mixer::Decoded MixerAudio::DecodeWav(const std::string& path) {
    Mixer::Decoded d;
    std::string full = (std::filesystem::path(SpriteCache::AssetsDir()) / path).string();
    SDL_AudioSpec wav;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(full.c_str(), &wav, &buf, &len)) {
        d.error = full + ": " + SDL_GetError();
        return d;
    }
    SDL_AudioCVT cvt;
    // The rate is the same on both sides, so only the sample format and the channel count change.
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, 1, wav.freq) < 0) {
        d.error = full + ": " + SDL_GetError();
        SDL_FreeWAV(buf);
        return d;
    }
    // SDL converts in place, so the buffer must hold the largest intermediate size, which is
    // len_mult times the input.
    std::vector<Uint8> bytes(static_cast<size_t>(len) * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(bytes.data(), buf, len);
    SDL_FreeWAV(buf);
    cvt.buf = bytes.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        d.error = full + ": " + SDL_GetError();
        return d;
    }
    // len_cvt is set only by a conversion. 4000 bytes of 16-bit stereo become 2000 bytes, hence
    // 1000 samples.
    int out = cvt.needed ? cvt.len_cvt : cvt.len;
    d.samples.resize(static_cast<size_t>(out) / 2);
    std::memcpy(d.samples.data(), bytes.data(), d.samples.size() * 2);
    d.sampleRate = wav.freq;
    return d;
}

// Runs on SDL's audio thread. A frame is two 16-bit samples, so 4096 bytes ask for 1024 frames.
void MixerAudio::Pull(void* self, Uint8* stream, int len) {
    auto* a = static_cast<MixerAudio*>(self);
    int frames = len / static_cast<int>(2 * sizeof(int16_t));
    a->mono_.resize(static_cast<size_t>(frames));
    a->mixer_.Render(a->mono_.data(), frames);
    auto* out = reinterpret_cast<int16_t*>(stream);
    for (int i = 0; i < frames; ++i) {
        auto s = static_cast<int16_t>(std::lrint(a->mono_[static_cast<size_t>(i)] * 32767.0f));
        out[2 * i] = out[2 * i + 1] = s;
    }
}

bool MixerAudio::Open(std::string* error) {
    if (device_) return true;
    // Remembers whether audio was started here, so that Close leaves a subsystem begun elsewhere
    // running.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (error) *error = std::string("no audio: ") + SDL_GetError();
            return false;
        }
        ownsAudioSubsystem_ = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = Mixer::kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &MixerAudio::Pull;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the device
    if (!device_) {
        if (error) *error = std::string("no audio device: ") + SDL_GetError();
        if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsAudioSubsystem_ = false;
        return false;
    }
    // SDL opens devices paused; without this Pull is never called.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void MixerAudio::Close() {
    if (device_) SDL_CloseAudioDevice(device_);  // waits for the callback to return
    device_ = 0;
    mixer_.Clear();
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsAudioSubsystem_ = false;
}

}  // namespace platform
