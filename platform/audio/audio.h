// Audio clips and audio sources. The output device is a backend; without one (headless, tests)
// every play is silent and recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace platform {

// A clip made as it plays (a song): sample i of it depends on i alone (up to rounding where the
// blocks asked for begin), so that it may start anywhere and two plays of it sound alike.
class SampleStream {
  public:
    virtual ~SampleStream() = default;
    // Samples before it repeats (a looping play goes on from sample 0 without a seam).
    virtual uint64_t Length() const = 0;
    // Writes samples from, from + 1, ... (taken modulo Length) to out, in [-1, 1], at 44.1 kHz.
    virtual void Render(uint64_t from, float* out, int n) const = 0;
};

struct AudioClipData {
    std::string name;
    std::string path;  // a WAV file under the assets folder, or empty
    int sampleRate = 44100;
    uint64_t id = 0;
    // Mono PCM at sampleRate, when made in memory; waits for them while they are being made.
    const std::vector<int16_t>& Samples() const { return making.valid() ? making.get() : samples; }

    std::vector<int16_t> samples;
    std::shared_future<std::vector<int16_t>> making;  // samples made on a thread of their own
    std::shared_ptr<const SampleStream> stream;       // made as it plays, instead of samples
    float gain = 1;                                   // its level in the mix
};
using AudioClip = std::shared_ptr<const AudioClipData>;

AudioClip MakeClip(std::string name, std::vector<int16_t> samples, int sampleRate = 44100);
// A clip whose samples are made on a thread of its own (at once where there are no threads):
// a game's sounds need not hold up its first frame, and a play waits for them only if they are
// still being made.
AudioClip MakeClipLater(std::string name, std::function<std::vector<int16_t>()> make, int sampleRate = 44100);
AudioClip ClipFromFile(std::string name, std::string path);
AudioClip ClipFromStream(std::string name, std::shared_ptr<const SampleStream> stream);

class AudioSource;

// Where sound goes. The default backend plays nothing.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual void Play(AudioSource& source) = 0;  // starts the source's clip, stopping what it played
    virtual void Stop(AudioSource& source) = 0;
    virtual void Apply(AudioSource& source) = 0;  // mute or volume changed
    virtual bool IsPlaying(const AudioSource& source) const = 0;
};

// The backend in use, and the record of every clip started (for tests and the scripted runner).
class Audio {
  public:
    // The backend in use (platform/services); nullptr: silent.
    static AudioBackend* Backend();
    // Names of the clips started since the last take, the latest kPlayedKept of them.
    static std::vector<std::string> TakePlayed();
    static void RecordPlay(const std::string& name);
    static constexpr size_t kPlayedKept = 4096;
};

class AudioSource : public Component {
  public:
    AudioClip clip;
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1;
    float pitch = 1;  // a play's speed: 1.06 sounds a semitone higher (streams ignore it)
    void Play();
    void Stop();
    bool IsPlaying() const;
    bool Mute() const { return mute_; }
    void SetMute(bool mute);
    void SetVolume(float v);
    void* backendData = nullptr;  // owned by the backend

    void Start() override;
    void OnDestroy() override;

  private:
    bool mute_ = false;
};

}  // namespace platform
