// The game's own mixer: every audio source's clips mixed into one mono stream at 44.1 kHz. A
// device pulls the stream from its own thread (platform/sdl), a headless run pulls 735 samples
// (1/60 s) after every frame, so a scripted run mixes the same samples every time.
//
// Nothing it mixes starts or stops with a jump: a clip fades in over its first 5 ms and out over
// its last 5 ms, a clip that a new play replaces or a stop ends fades out over 5 ms, and a change
// of volume or mute moves there within 5 ms. The sum passes a soft limiter that never exceeds
// kCeiling.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace platform {

class Mixer : public AudioBackend {
  public:
    static constexpr int kRate = 44100;
    static constexpr int kFrameSamples = kRate / 60;  // one frame of 1/60 s: 735
    static constexpr int kFadeSamples = 221;          // 5 ms, rounded up
    static constexpr float kCeiling = 0.885f;         // -1.06 dBFS
    // Mono PCM of a clip's file, at its own rate; empty (with the reason) when it cannot be read.
    struct Decoded {
        std::vector<int16_t> samples;
        int sampleRate = kRate;
        std::string error;
    };
    using Decoder = std::function<Decoded(const std::string& path)>;

    // decode reads the clips that name a file (none: such clips play nothing).
    explicit Mixer(Decoder decode = {});

    void Play(AudioSource& source) override;
    void Stop(AudioSource& source) override;
    void Apply(AudioSource& source) override;
    bool IsPlaying(const AudioSource& source) const override;

    // Writes the next n samples of the mix to out, in [-kCeiling, kCeiling].
    void Render(float* out, int n);
    // Stops everything at once (the device is gone).
    void Clear();
    // Voices sounding or fading, and file clips kept decoded (for tests).
    size_t Voices() const;
    size_t KeptFiles() const;

    // The soft limiter alone: the identity up to its knee, then bending towards kCeiling.
    static float Limit(float x);

  private:
    struct Pcm {
        std::vector<int16_t> samples;
        int sampleRate = kRate;
    };
    struct Voice {
        const AudioSource* source = nullptr;  // identity only: the source may be gone
        std::weak_ptr<Component> owner;
        AudioClip clip;  // keeps a streamed clip alive while it sounds
        std::shared_ptr<const Pcm> file;
        const std::vector<int16_t>* pcm = nullptr;  // the clip's or the file's samples
        double pos = 0, step = 1;
        uint64_t streamed = 0;  // samples of a stream played
        bool loop = false;
        float gain = 0, target = 0;
        int faded = 0;       // samples of the fade-in done
        int fadingOut = -1;  // samples left of a fade-out; -1: none
        bool Done() const { return fadingOut == 0; }
    };
    std::shared_ptr<const Pcm> FileOf(const AudioClip& clip);
    static float TargetOf(const AudioSource& source);
    float Next(Voice& v);

    Decoder decode_;
    mutable std::mutex mu_;  // the device's thread renders while the game's thread plays
    std::vector<Voice> voices_;
    struct Kept {
        std::weak_ptr<const AudioClipData> clip;
        std::shared_ptr<const Pcm> pcm;  // null: the file could not be read
    };
    std::map<uint64_t, Kept> files_;  // the game's thread's alone: the device's never reads it
};

// A WAV file image of mono 16-bit PCM.
std::string MakeWav(const std::vector<int16_t>& samples, int sampleRate);
// Float samples in [-1, 1] as 16-bit PCM.
std::vector<int16_t> ToPcm16(const std::vector<float>& samples);

}  // namespace platform
