// The audio output: SDL2_mixer, one mixer channel per audio source, so that a source's Play stops
// only what that source played. Clips come from WAV/OGG files under the assets folder or from
// mono 16-bit PCM made in memory.
#pragma once

#include <SDL_mixer.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace platform {

class MixerAudio : public AudioBackend {
  public:
    MixerAudio() = default;
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // Opens the audio device; false (with the reason) when there is none. Plays asked for before
    // the first Open start once it succeeds (so the app may open the device after its first
    // frame, which finding a device can delay by a tenth of a second), and are dropped if it fails.
    bool Open(std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return open_; }

    void Play(AudioSource& source) override;
    void Stop(AudioSource& source) override;
    void Apply(AudioSource& source) override;
    bool IsPlaying(const AudioSource& source) const override;

    // For tests: the channel a source plays on (-1: none yet), what it last played, and how many
    // channels are sounding.
    int ChannelOf(const AudioSource& source) const;
    uint64_t ClipOn(int channel) const;
    int PlayingChannels() const;
    // The clips converted for the mixer and kept: those whose clip is gone are freed once they
    // are not sounding, so that scenes that make their clips anew do not add up.
    size_t KeptChunks() const { return chunks_.size(); }

    // A WAV file image of mono 16-bit PCM, which the mixer converts to the device's format.
    static std::string MakeWav(const std::vector<int16_t>& samples, int sampleRate);

  private:
    // The SDL2_mixer functions used, from the library loaded at the first Open.
    struct Library {
        decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
        decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
        decltype(&::Mix_Init) Init = nullptr;
        decltype(&::Mix_Quit) Quit = nullptr;
        decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
        decltype(&::Mix_LoadWAV) LoadWAV = nullptr;
        decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
        decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
        decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
        decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
        decltype(&::Mix_Volume) Volume = nullptr;
        decltype(&::Mix_Playing) Playing = nullptr;
    };
    static const Library* Load(std::string* error);
    struct Channel {
        std::weak_ptr<Component> owner;
        const AudioSource* raw = nullptr;
        uint64_t clip = 0;
    };
    int ChannelFor(AudioSource& source);
    Mix_Chunk* ChunkFor(const AudioClip& clip);
    void FreeChunksOfGoneClips();

    struct Waiting {
        std::weak_ptr<Component> owner;
        AudioSource* raw;
    };
    const Library* mix_ = nullptr;
    bool open_ = false;
    bool tried_ = false;  // Open was called once, whatever came of it
    std::vector<Waiting> waiting_;
    bool ownsAudioSubsystem_ = false;
    std::vector<Channel> channels_;
    struct Kept {
        Mix_Chunk* chunk;
        std::weak_ptr<const AudioClipData> clip;
    };
    std::map<uint64_t, Kept> chunks_;
    std::set<uint64_t> failed_;
};

}  // namespace platform
